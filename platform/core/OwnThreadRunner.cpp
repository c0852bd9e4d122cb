/*
 * Runs tasks that may block forever on threads nobody waits for, and limits how many are held at
 * once, in all and per room. `run` decides under the lock whether a request starts, waits behind
 * its key's running look or is refused; `runOnThisThread` then runs looks until none waits for the
 * key. The counts and the table of running keys change only under `m_mutex`, while looks, endings
 * and the thread starter are called with it released.
 */
#include "platform/core/OwnThreadRunner.h"

#include "platform/core/Logging.h"
#include "platform/core/MountPoints.h"

#include <QDir>
#include <QHash>
#include <QLoggingCategory>

#include <system_error>
#include <thread>
#include <utility>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcOwnThreads, "com.quillane.OwnThreads", QtInfoMsg)
}

// With no `RoomOf`, each folder falls into the room with the empty name, whose limit equals the
// total.
OwnThreadRunner::OwnThreadRunner(int maxThreads, ThreadStarter startThread)
    : OwnThreadRunner(maxThreads, maxThreads, std::move(startThread), {})
{
}

OwnThreadRunner::OwnThreadRunner(int maxThreads, int maxThreadsPerRoom, ThreadStarter startThread, RoomOf roomOf)
    : m_maxThreads(maxThreads)
    , m_maxThreadsPerRoom(maxThreadsPerRoom)
    , m_startThread(std::move(startThread))
    , m_roomOf(std::move(roomOf))
{
}

OwnThreadRunner &OwnThreadRunner::shared()
{
    // Never destroyed: a look a share held may end after the program's statics are gone.
    static auto *runner = new OwnThreadRunner(sharedMaxThreads, sharedMaxThreadsPerRoom,
                                              &OwnThreadRunner::startDetachedThread, &OwnThreadRunner::mountRoomOf);
    return *runner;
}

QString OwnThreadRunner::mountRoomOf(const QString &folder)
{
    // Such folders share the empty-named room, so together they hold at most 16 of the program's
    // 64 threads.
    if (!folder.startsWith(QLatin1Char('/')))
        return QString();
    return MountPoints::reachedBy(QDir::cleanPath(folder));
}

bool OwnThreadRunner::startDetachedThread(std::function<void()> task)
{
    try {
        // The constructor throws `std::system_error` when no thread can be started.
        std::thread(std::move(task)).detach();
        return true;
    } catch (const std::system_error &error) {
        qCWarning(lcOwnThreads, "The system gave no thread: %s", error.what());
        return false;
    }
}

size_t OwnThreadRunner::KeyHash::operator()(const Key &key) const
{
    return qHashMulti(0, key.purpose, key.folder);
}

void OwnThreadRunner::run(const Key &key, std::function<void()> look, std::function<void(Ending)> end)
{
    Request request{std::move(look), std::move(end)};
    const bool sharesKey = !key.purpose.isEmpty();
    // Asked before the lock is taken, so reading the mount table and links holds up no other
    // request.
    const QString room = m_roomOf ? m_roomOf(key.folder) : QString();
    enum class Step { wait, refuse, start };
    Step step = Step::start;
    std::optional<Request> replaced;
    int busy = 0;
    {
        const std::lock_guard lock(m_mutex);
        const auto running = sharesKey ? m_running.find(key) : m_running.end();
        // A waiting request takes no count of its own: the thread already running its key will run
        // it.
        if (running != m_running.end()) {
            replaced = std::exchange(running->second, std::move(request));
            step = Step::wait;
        } else if (int &inRoom = m_busyInRoom[room]; m_busyThreads >= m_maxThreads || inRoom >= m_maxThreadsPerRoom) {
            // Copied because `inRoom` refers into the entry erased next. It can be 0 when other
            // rooms hold all threads; the lookup has then just created the entry.
            busy = inRoom;
            if (inRoom == 0)
                m_busyInRoom.erase(room);
            step = Step::refuse;
        } else {
            // Counted before the thread exists, so requests arriving at the same time can't pass
            // the limit together.
            ++m_busyThreads;
            ++inRoom;
            if (sharesKey)
                m_running.emplace(key, std::nullopt);
        }
    }
    // Told outside the lock: what an ending does may ask for another look.
    switch (step) {
    case Step::wait:
        if (replaced)
            replaced->end(Ending::replaced);
        return;
    case Step::refuse:
        qCWarning(lcOwnThreads, "No thread for a look (%s) into %s: %d are held there already",
                  sharesKey ? qUtf8Printable(key.purpose) : "one of its own",
                  qUtf8Printable(logging::privatePath(room)), busy);
        request.end(Ending::refused);
        return;
    case Step::start:
        break;
    }
    // The task gets a copy of `request`, so its `end` is still here to call if the start fails.
    if (m_startThread([this, key, room, request] { runOnThisThread(key, room, request); }))
        return;
    // The request that came to wait for this one meanwhile has no thread either.
    std::optional<Request> waiting;
    {
        const std::lock_guard lock(m_mutex);
        releaseThread(room);
        if (const auto running = sharesKey ? m_running.find(key) : m_running.end(); running != m_running.end()) {
            waiting = std::move(running->second);
            m_running.erase(running);
        }
    }
    request.end(Ending::refused);
    if (waiting)
        waiting->end(Ending::refused);
}

void OwnThreadRunner::releaseThread(const QString &room)
{
    --m_busyThreads;
    // Rooms come and go with the shares a user mounts: an empty one is not kept.
    if (const auto inRoom = m_busyInRoom.find(room); inRoom != m_busyInRoom.end() && --inRoom->second <= 0)
        m_busyInRoom.erase(inRoom);
}

void OwnThreadRunner::runOnThisThread(const Key &key, const QString &room, Request request)
{
    for (;;) {
        request.look();
        std::optional<Request> next;
        {
            const std::lock_guard lock(m_mutex);
            if (const auto running = key.purpose.isEmpty() ? m_running.end() : m_running.find(key);
                running != m_running.end() && running->second) {
                // The key stays in the table with nothing waiting, and the thread stays counted in
                // its first request's room.
                next = std::exchange(running->second, std::nullopt);
            } else {
                // Erased under the same lock that found nothing waiting: a later request finds no
                // key and starts its own thread, so none is left behind.
                if (running != m_running.end())
                    m_running.erase(running);
                releaseThread(room);
            }
        }
        // Told before the next look runs, since that one may never return.
        request.end(Ending::looked);
        if (!next)
            return;
        request = std::move(*next);
    }
}

int OwnThreadRunner::busyThreads() const
{
    const std::lock_guard lock(m_mutex);
    return m_busyThreads;
}

int OwnThreadRunner::busyThreadsIn(const QString &room) const
{
    const std::lock_guard lock(m_mutex);
    // `find`, unlike `[]`, adds no entry for a room that holds no thread.
    const auto inRoom = m_busyInRoom.find(room);
    return inRoom == m_busyInRoom.end() ? 0 : inRoom->second;
}

} // namespace quillane
