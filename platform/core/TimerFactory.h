#pragma once

#include "platform/core/Clock.h"

#include <QtGlobal>

#include <functional>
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

} // namespace quillane
