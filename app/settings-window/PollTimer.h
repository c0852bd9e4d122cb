#pragma once

#include <functional>
#include <memory>

namespace quillane {

// A repeating timer on the main thread. Panes poll outside state through it while they are on
// screen; tests hand in timers they fire by hand.
class PollTimer
{
public:
    virtual ~PollTimer() = default;
    // Starts (or restarts) ticking every `intervalMs`.
    virtual void start(int intervalMs, std::function<void()> tick) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using PollTimerFactory = std::function<std::unique_ptr<PollTimer>()>;

// Timers on the Qt event loop.
PollTimerFactory qtPollTimers();

} // namespace quillane
