#pragma once

#include "platform/core/Clock.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>

namespace quillane {

// A pending one-shot timer. Destroying the handle cancels it.
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Makes one-shot timers on the main thread's event loop. Code that waits takes one of these, so a
// test moves time by hand instead of sleeping.
class TimerFactory
{
public:
    virtual ~TimerFactory() = default;
    // Calls `fire` once after `ms` milliseconds on the thread that made the timer, unless the
    // returned handle was cancelled or destroyed first.
    virtual std::unique_ptr<OneShotTimer> singleShot(qint64 ms, std::function<void()> fire) = 0;

    // QTimer-backed, shared by everything that was not given another.
    static TimerFactory &system();
};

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
