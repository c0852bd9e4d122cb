#pragma once

#include <QEasingCurve>

#include <functional>
#include <memory>

namespace quillane {

class Clock;
class OneShotTimer;
class TimerFactory;

// A short change of a widget's look, run frame by frame on the given timers and read on the given
// clock, so that a test moves it by hand. It only ever redraws or resizes: the widgets it changes
// take the keyboard and the pointer all along.
class Transition
{
public:
    // The eased progress, 0 at the start and 1 at the end (a curve may overshoot between).
    using Step = std::function<void(double progress)>;

    static constexpr int frameMs = 16;

    Transition(TimerFactory &timers, Clock &clock);
    ~Transition();

    // Starts from 0, ending any run under way at its end first. `instant` (Reduce Motion) jumps
    // straight to 1. `done` runs once the end has been drawn.
    void start(int durationMs, QEasingCurve curve, Step step, std::function<void()> done = {}, bool instant = false);
    // Jumps to the end of the run under way, if any.
    void finish();
    bool isRunning() const { return m_frame != nullptr; }

private:
    void tick();
    void end();

    TimerFactory &m_timers;
    Clock &m_clock;
    std::unique_ptr<OneShotTimer> m_frame;
    qint64 m_startMs = 0;
    int m_durationMs = 0;
    QEasingCurve m_curve;
    Step m_step;
    std::function<void()> m_done;
};

} // namespace quillane
