#include "platform/core/OwnThreadRunner.h"

#include <QHash>
#include <QLoggingCategory>

#include <system_error>
#include <thread>
#include <utility>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcOwnThreads, "com.quillane.OwnThreads", QtInfoMsg)
}

OwnThreadRunner::OwnThreadRunner(int maxThreads, ThreadStarter startThread)
    : m_maxThreads(maxThreads), m_startThread(std::move(startThread))
{
}

OwnThreadRunner &OwnThreadRunner::shared()
{
    // Never destroyed: a look a share held may end after the program's statics are gone.
    static auto *runner = new OwnThreadRunner(sharedMaxThreads, &OwnThreadRunner::startDetachedThread);
    return *runner;
}

bool OwnThreadRunner::startDetachedThread(std::function<void()> task)
{
    try {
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
    enum class Step { wait, refuse, start };
    Step step = Step::start;
    std::optional<Request> replaced;
    int busy = 0;
    {
        const std::lock_guard lock(m_mutex);
        const auto running = sharesKey ? m_running.find(key) : m_running.end();
        if (running != m_running.end()) {
            replaced = std::exchange(running->second, std::move(request));
            step = Step::wait;
        } else if (m_busyThreads >= m_maxThreads) {
            busy = m_busyThreads;
            step = Step::refuse;
        } else {
            ++m_busyThreads;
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
        qCWarning(lcOwnThreads, "No thread for a look (%s): %d are held already",
                  sharesKey ? qUtf8Printable(key.purpose) : "one of its own", busy);
        request.end(Ending::refused);
        return;
    case Step::start:
        break;
    }
    if (m_startThread([this, key, request] { runOnThisThread(key, request); }))
        return;
    // The request that came to wait for this one meanwhile has no thread either.
    std::optional<Request> waiting;
    {
        const std::lock_guard lock(m_mutex);
        --m_busyThreads;
        if (const auto running = sharesKey ? m_running.find(key) : m_running.end(); running != m_running.end()) {
            waiting = std::move(running->second);
            m_running.erase(running);
        }
    }
    request.end(Ending::refused);
    if (waiting)
        waiting->end(Ending::refused);
}

void OwnThreadRunner::runOnThisThread(const Key &key, Request request)
{
    for (;;) {
        request.look();
        std::optional<Request> next;
        {
            const std::lock_guard lock(m_mutex);
            if (const auto running = key.purpose.isEmpty() ? m_running.end() : m_running.find(key);
                running != m_running.end() && running->second) {
                next = std::exchange(running->second, std::nullopt);
            } else {
                if (running != m_running.end())
                    m_running.erase(running);
                --m_busyThreads;
            }
        }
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

} // namespace quillane
