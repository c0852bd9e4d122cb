#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace quillane {

// Runs looks that may never end (a folder on a share that stops answering) on threads of their
// own, which no one waits for, and keeps them few: one look per key at a time, where a request
// that comes while its key's look runs waits for it, and a newer one takes its place; at most
// `maxThreads` threads in all. A request that finds them all taken, or whose thread the system
// won't start, is refused at once: it never waits for a share to answer, nor ends the program.
// Thread-safe.
class OwnThreadRunner
{
public:
    // What a look is for and the folder it looks at. Requests with the same key are
    // interchangeable: the newest stands for those it replaced, which get no answer. A key without
    // a purpose is shared with no other request.
    struct Key
    {
        QString purpose;
        QString folder;

        friend bool operator==(const Key &, const Key &) = default;
    };

    // How a request ended, told on the thread it ended on.
    enum class Ending {
        looked,   // the look ran
        replaced, // a newer request of its key took its place before it ran
        refused,  // no thread could be had for it
    };

    // Starts `task` on a new thread; false when there is none to be had.
    using ThreadStarter = std::function<bool(std::function<void()> task)>;

    OwnThreadRunner(int maxThreads, ThreadStarter startThread);
    OwnThreadRunner(const OwnThreadRunner &) = delete;
    OwnThreadRunner &operator=(const OwnThreadRunner &) = delete;

    // The program's runner, on detached threads. It lives as long as the program: a thread a
    // share holds may come back at any time, the program's exit included.
    static OwnThreadRunner &shared();
    // Starts `task` on a detached std::thread; false, never an exception, when the system refuses.
    static bool startDetachedThread(std::function<void()> task);

    static constexpr int sharedMaxThreads = 16;

    // Runs `look` on a thread of its own, then tells `end` that it did; or tells `end` at once why
    // it won't run.
    void run(const Key &key, std::function<void()> look, std::function<void(Ending)> end);

    // How many threads run a look now.
    int busyThreads() const;

private:
    struct Request
    {
        std::function<void()> look;
        std::function<void(Ending)> end;
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const;
    };

    // Runs `request` and then, on the same thread, whatever waited for its key meanwhile.
    void runOnThisThread(const Key &key, Request request);

    const int m_maxThreads;
    const ThreadStarter m_startThread;
    mutable std::mutex m_mutex;
    int m_busyThreads = 0;
    // The keys whose look runs, each with the request that waits for it.
    std::unordered_map<Key, std::optional<Request>, KeyHash> m_running;
};

} // namespace quillane
