#pragma once

#include <functional>
#include <optional>

namespace quillane {

// Runs `work` on the application's main thread and waits for it: inline when already there,
// otherwise queued to the main event loop while the calling worker blocks. The intents' work
// runs on workers and comes here for the few things bound to the main thread (settings, the
// note saver's inputs, the panel). Never call it from a worker that the main thread waits for.
void runOnMainThread(const std::function<void()> &work);

template <typename T>
T onMainThread(const std::function<T()> &work)
{
    std::optional<T> result;
    runOnMainThread([&] { result.emplace(work()); });
    return std::move(*result);
}

} // namespace quillane
