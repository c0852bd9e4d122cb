#pragma once

#include "app/panel/PanelTimer.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <memory>

namespace quillane {

// Timers that run on a hand-moved clock: advanceMs fires every wait that ends within the step,
// in the order they end, so a test walks through debounces without sleeping.
class FakePanelTimers
{
public:
    class Timer final : public PanelTimer
    {
    public:
        explicit Timer(FakePanelTimers &owner) : m_owner(owner) { m_owner.m_timers.append(this); }
        ~Timer() override { m_owner.m_timers.removeAll(this); }
        void start(int milliseconds) override { m_due = m_owner.m_nowMs + milliseconds; m_active = true; }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }

    private:
        friend class FakePanelTimers;
        FakePanelTimers &m_owner;
        qint64 m_due = 0;
        bool m_active = false;
    };

    PanelTimerFactory factory()
    {
        return [this] { return std::make_unique<Timer>(*this); };
    }

    void advanceMs(qint64 ms)
    {
        const qint64 target = m_nowMs + ms;
        for (;;) {
            Timer *next = nullptr;
            for (Timer *t : m_timers) {
                if (t->m_active && t->m_due <= target && (!next || t->m_due < next->m_due))
                    next = t;
            }
            if (!next)
                break;
            m_nowMs = next->m_due;
            next->m_active = false;
            next->fire();
        }
        m_nowMs = target;
    }

private:
    qint64 m_nowMs = 0;
    QList<Timer *> m_timers;
};

} // namespace quillane
