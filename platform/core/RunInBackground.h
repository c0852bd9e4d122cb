#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <thread>
#include <type_traits>
#include <utility>

namespace quillane {

namespace detail {

// Hands `result` to `done` on the thread the relay lives in, then lets the relay go; `done` is
// skipped when the context `guard` watches is gone by then.
template <typename Done, typename Result>
void deliverThroughRelay(QObject *relay, QPointer<QObject> guard, Done done, Result result)
{
    QMetaObject::invokeMethod(
        relay,
        [relay, guard, done = std::move(done), result = std::move(result)]() mutable {
            relay->deleteLater();
            if (guard)
                done(std::move(result));
        },
        Qt::QueuedConnection);
}

} // namespace detail

// Runs `work` on the shared thread pool and hands its result to `done` on the thread `context`
// lives in, through that thread's event loop. `done` is never called once `context` has been
// deleted, so it may use the context freely. Call it on the context's thread. A `work` that
// returns nothing is followed by a `done` that takes nothing.
template <typename Work, typename Done>
void runInBackground(Work work, QObject *context, Done done)
{
    // The relay stays in the context's thread until the answer has been delivered there: posting to
    // the relay never touches a context that may be going away on its own thread meanwhile.
    auto *relay = new QObject;
    relay->moveToThread(context->thread());
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([work = std::move(work), done = std::move(done), relay, guard]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work &>>) {
            work();
            QMetaObject::invokeMethod(
                relay,
                [relay, guard, done = std::move(done)]() mutable {
                    relay->deleteLater();
                    if (guard)
                        done();
                },
                Qt::QueuedConnection);
        } else {
            detail::deliverThroughRelay(relay, guard, std::move(done), work());
        }
    });
}

// As runInBackground, for work that returns a result, on a thread of its own that the quit does
// not wait for as it waits for the pool's: for work that may never end, such as reading a file on
// a file system that stops answering.
template <typename Work, typename Done>
void runOnOwnThread(Work work, QObject *context, Done done)
{
    auto *relay = new QObject;
    relay->moveToThread(context->thread());
    QPointer<QObject> guard(context);
    std::thread([work = std::move(work), done = std::move(done), relay, guard]() mutable {
        detail::deliverThroughRelay(relay, guard, std::move(done), work());
    }).detach();
}

} // namespace quillane
