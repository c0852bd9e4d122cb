#pragma once

#include <QtGlobal>

#include <algorithm>
#include <thread>
#include <vector>

namespace quillane {

// Shares work over a long list out among a few threads, each taking one slice of the indexes;
// the calling thread takes the first slice and returns when every slice is done. A short list
// stays on the calling thread: starting a thread costs more than a few hundred small items.
class ParallelSlices
{
public:
    ParallelSlices() = delete;

    static constexpr qsizetype maxThreads = 4;

    // Calls `work(from, to)` once per slice of [0, count); slices never overlap, so each call may
    // write its own items of a shared, presized list without locking.
    template <typename Work>
    static void run(qsizetype count, qsizetype minItemsPerThread, const Work &work)
    {
        const qsizetype threads = std::clamp<qsizetype>(
            std::min<qsizetype>(count / std::max<qsizetype>(minItemsPerThread, 1),
                                qsizetype(std::thread::hardware_concurrency())),
            1, maxThreads);
        const qsizetype slice = (count + threads - 1) / threads;
        std::vector<std::thread> helpers;
        for (qsizetype t = 1; t < threads; ++t)
            helpers.emplace_back([&work, t, slice, count] { work(t * slice, std::min(count, (t + 1) * slice)); });
        work(0, std::min(count, slice));
        for (std::thread &helper : helpers)
            helper.join();
    }
};

} // namespace quillane
