/*
 * Repeats a tick by arming a fresh one-shot timer once the previous tick has returned, so a slow
 * tick pushes back the next one.
 */
#include "app/settings-window/PollTimer.h"

namespace quillane {

PollTimer::PollTimer(TimerFactory &timers, qint64 intervalMs, std::function<void()> tick)
    : m_timers(timers), m_intervalMs(intervalMs), m_tick(std::move(tick))
{
    arm();
}

PollTimer::~PollTimer()
{
    *m_alive = false;
}

void PollTimer::arm()
{
    m_next = m_timers.singleShot(m_intervalMs, [this, alive = m_alive] {
        if (!*alive)
            return;
        m_tick();
        if (*alive)
            arm();
    });
}

} // namespace quillane
