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
// `maxThreadsPerRoom` threads for the folders of one room (the file system they lie on) and
// `maxThreads` in all, so that a share that holds every look takes no other disk's threads. A
// request that finds its room or all threads taken, or whose thread the system won't start, is
// refused at once: it never waits for a share to answer, nor ends the program. Thread-safe.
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
    // The room of a key's folder: folders that one share that stops answering holds share a room.
    // Asked on the requesting thread, so it must never look at anything a share holds.
    using RoomOf = std::function<QString(const QString &folder)>;

    // Every folder in one room.
    OwnThreadRunner(int maxThreads, ThreadStarter startThread);
    OwnThreadRunner(int maxThreads, int maxThreadsPerRoom, ThreadStarter startThread, RoomOf roomOf);
    OwnThreadRunner(const OwnThreadRunner &) = delete;
    OwnThreadRunner &operator=(const OwnThreadRunner &) = delete;

    // The program's runner, on detached threads. It lives as long as the program: a thread a
    // share holds may come back at any time, the program's exit included.
    static OwnThreadRunner &shared();
    // Starts `task` on a detached std::thread; false, never an exception, when the system refuses.
    static bool startDetachedThread(std::function<void()> task);
    // The room the program's runner puts a folder in: the file system an absolute folder leads to
    // (MountPoints::reachedBy: links followed on local disks only, nothing on a share looked at); a folder
    // not named by an absolute path has a room of its own.
    static QString mountRoomOf(const QString &folder);

    static constexpr int sharedMaxThreads = 64;
    static constexpr int sharedMaxThreadsPerRoom = 16;

    // Runs `look` on a thread of its own, then tells `end` that it did; or tells `end` at once why
    // it won't run.
    void run(const Key &key, std::function<void()> look, std::function<void(Ending)> end);

    // How many threads run a look now.
    int busyThreads() const;
    // How many of them look into folders of `room`.
    int busyThreadsIn(const QString &room) const;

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
    void runOnThisThread(const Key &key, const QString &room, Request request);
    // A thread of `room` is free again; the lock is held.
    void releaseThread(const QString &room);

    const int m_maxThreads;
    const int m_maxThreadsPerRoom;
    const ThreadStarter m_startThread;
    const RoomOf m_roomOf;
    mutable std::mutex m_mutex;
    int m_busyThreads = 0;
    std::unordered_map<QString, int> m_busyInRoom;
    // The keys whose look runs, each with the request that waits for it.
    std::unordered_map<Key, std::optional<Request>, KeyHash> m_running;
};

} // namespace quillane
