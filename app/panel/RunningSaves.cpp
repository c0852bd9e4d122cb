#include "app/panel/RunningSaves.h"

#include "platform/core/RunInBackground.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcRunningSaves, "com.quillane.RunningSaves", QtInfoMsg)

std::unique_ptr<QThreadPool> savePool()
{
    auto pool = std::make_unique<QThreadPool>();
    pool->setObjectName(QStringLiteral("com.quillane.saves"));
    // One save runs per panel; a few more find a thread while one is held by a share.
    pool->setMaxThreadCount(4);
    return pool;
}

} // namespace

RunningSaves &RunningSaves::shared()
{
    static RunningSaves saves;
    return saves;
}

RunningSaves::RunningSaves() : m_pool(savePool()) {}

void RunningSaves::run(std::function<SaveResult()> save, QObject *context, std::function<void(const SaveResult &)> done)
{
    // Counted from here, so that the application's end waits even before the thread has started.
    begin();
    // The relay stays in the context's thread until the answer has been delivered there.
    auto *relay = new QObject;
    relay->moveToThread(context->thread());
    QPointer<QObject> guard(context);
    m_pool->start([this, save = std::move(save), done = std::move(done), relay, guard]() mutable {
        detail::deliverThroughRelay(relay, guard, std::move(done), save());
        // Only now: whoever saw the count fall finds the answer already queued.
        end();
    });
}

void RunningSaves::begin()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void RunningSaves::end()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_count > 0)
            --m_count;
    }
    m_idle.notify_all();
}

int RunningSaves::count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

bool RunningSaves::waitForRunningSaves(QDeadlineTimer deadline)
{
    std::unique_lock lock(m_mutex);
    while (m_count > 0) {
        if (deadline.isForever()) {
            m_idle.wait(lock);
            continue;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        m_idle.wait_for(lock, std::chrono::milliseconds(left));
    }
    return true;
}

bool RunningSaves::finishOrLeaveBehind(QDeadlineTimer deadline)
{
    for (;;) {
        const qint64 step = deadline.isForever() ? 20 : std::clamp<qint64>(deadline.remainingTime(), 0, 20);
        if (waitForRunningSaves(QDeadlineTimer(step)))
            return true;
        if (deadline.hasExpired())
            break;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    qCWarning(lcRunningSaves, "Leaving %d saves behind that don't end", count());
    (void)m_pool.release();
    m_pool = savePool();
    return false;
}

} // namespace quillane
