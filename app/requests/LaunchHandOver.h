#pragma once

#include "app/requests/LaunchRequest.h"

#include <chrono>
#include <functional>
#include <optional>

namespace quillane {

class SingleInstanceClient;

// A launch while Quillane runs: its request handed to the running instance, which serves it. Plain
// C++ over the bus, so that it works from a terminal without a display, over SSH or from a service,
// and a link reaches the panel without loading any Qt or GUI library.
class LaunchHandOver
{
public:
    // How long a launch waits for an instance that holds the lock but doesn't answer yet: one that
    // is still starting.
    static constexpr std::chrono::milliseconds kStartingInstanceWait{10000};

    // 0 when the instance took the request, 1 (with a warning) when it didn't.
    static int forward(const LaunchRequest &request, const SingleInstanceClient &client);

    // The whole of a later launch, once the lock says another process is the instance: the
    // process's exit code. `client` is not connected when there is no session bus.
    // The instance may be on its way out instead, its name gone and its lock not yet:
    // `tookTheLock`, tried while waiting, takes the lock once that process has ended, and then
    // nothing is returned: this launch is to become the instance.
    static std::optional<int> handOver(const LaunchRequest &request, const SingleInstanceClient &client,
                                       std::chrono::milliseconds wait = kStartingInstanceWait,
                                       const std::function<bool()> &tookTheLock = {});
};

} // namespace quillane
