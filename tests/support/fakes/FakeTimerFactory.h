#pragma once

#include "platform/core/TimerFactory.h"
#include "tests/support/fakes/FakeClock.h"

#include <functional>
#include <map>
#include <memory>

namespace quillane {

// Timers that fire when a test advances its FakeClock through them. Main thread only.
class FakeTimerFactory final : public TimerFactory
{
public:
    explicit FakeTimerFactory(FakeClock &clock) : m_clock(clock) {}
    ~FakeTimerFactory() override;

    std::unique_ptr<OneShotTimer> singleShot(qint64 ms, std::function<void()> fire) override;

    // Moves the clock forward and fires, in order of their due time, the timers that fall due.
    void advanceMs(qint64 ms);
    void advanceSeconds(double s) { advanceMs(qint64(s * 1000.0)); }
    // Timers armed and not yet fired or cancelled.
    int pendingCount() const { return int(m_pending.size()); }

private:
    class Handle;
    struct Entry
    {
        qint64 dueMs;
        std::function<void()> fire;
    };

    FakeClock &m_clock;
    std::map<quint64, Entry> m_pending; // by arming order, so equal due times fire in that order
    std::map<quint64, Handle *> m_handles;
    quint64 m_nextId = 1;
};

} // namespace quillane
