#pragma once

#include "platform/core/TimerFactory.h"

#include <functional>
#include <memory>

namespace quillane {

// Calls `tick` every `intervalMs` on the main thread for as long as it lives. Panes poll outside
// state with one while they are on screen; tests drive it through a FakeTimerFactory.
class PollTimer
{
public:
    PollTimer(TimerFactory &timers, qint64 intervalMs, std::function<void()> tick);
    ~PollTimer();
    PollTimer(const PollTimer &) = delete;
    PollTimer &operator=(const PollTimer &) = delete;

private:
    void arm();

    TimerFactory &m_timers;
    qint64 m_intervalMs;
    std::function<void()> m_tick;
    std::unique_ptr<OneShotTimer> m_next;
    // The tick may end the timer's life (a pane torn down by what it polled).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quillane
