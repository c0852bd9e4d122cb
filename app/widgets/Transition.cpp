/*
 * Runs a change by the clock, not by counting frames, so a late timer skips ahead and the run
 * keeps its length. start() draws progress 0 and books a single-shot timer; each tick() draws and
 * books the next, until end() draws 1 and calls back. A held timer is what marks a run as under
 * way.
 */
#include "app/widgets/Transition.h"

#include "platform/core/Clock.h"
#include "platform/core/TimerFactory.h"

#include <algorithm>

namespace quillane {

Transition::Transition(TimerFactory &timers, Clock &clock) : m_timers(timers), m_clock(clock) {}

// Destroying a run calls neither its last step nor `done`. Defined here because the header only
// declares OneShotTimer, which the unique_ptr must see whole to delete.
Transition::~Transition() = default;

void Transition::start(int durationMs, QEasingCurve curve, Step step, std::function<void()> done, bool instant)
{
    finish();
    m_step = std::move(step);
    m_done = std::move(done);
    if (instant || durationMs <= 0) {
        end();
        return;
    }
    m_durationMs = durationMs;
    m_curve = curve;
    m_startMs = m_clock.monotonicMs();
    if (m_step)
        m_step(0.0);
    m_frame = m_timers.singleShot(frameMs, [this] { tick(); });
}

void Transition::finish()
{
    if (m_frame)
        end();
}

void Transition::tick()
{
    // At 60 ms into a run of 150 this is 0.4. start() has already ended runs of zero length, so
    // the divisor is positive.
    const double t = double(m_clock.monotonicMs() - m_startMs) / m_durationMs;
    if (t >= 1.0) {
        end();
        return;
    }
    if (m_step)
        m_step(m_curve.valueForProgress(std::max(0.0, t)));
    m_frame = m_timers.singleShot(frameMs, [this] { tick(); });
}

void Transition::end()
{
    m_frame.reset();
    // Taken first: the last step or `done` may start the next run.
    const Step step = std::move(m_step);
    const std::function<void()> done = std::move(m_done);
    m_step = {};
    m_done = {};
    if (step)
        step(1.0);
    if (done)
        done();
}

} // namespace quillane
