#pragma once

#include "platform/core/OwnThreadRunner.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <optional>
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
// a file system that stops answering. The threads are few (see OwnThreadRunner): a request that
// a newer one of the same `key` replaces while it waits is never answered, and one that gets no
// thread is answered `whenRefused`, as for a folder that can't be reached.
template <typename Work, typename Done>
void runOnOwnThread(const OwnThreadRunner::Key &key, Work work, QObject *context, Done done,
                    std::invoke_result_t<Work &> whenRefused, OwnThreadRunner &runner = OwnThreadRunner::shared())
{
    using Value = std::invoke_result_t<Work &>;
    auto *relay = new QObject;
    relay->moveToThread(context->thread());
    QPointer<QObject> guard(context);
    auto answer = std::make_shared<std::optional<Value>>();
    runner.run(
        key, [work = std::move(work), answer]() mutable { answer->emplace(work()); },
        [relay, guard, done = std::move(done), answer,
         whenRefused = std::move(whenRefused)](OwnThreadRunner::Ending ending) mutable {
            switch (ending) {
            case OwnThreadRunner::Ending::looked:
                detail::deliverThroughRelay(relay, guard, std::move(done), std::move(**answer));
                return;
            case OwnThreadRunner::Ending::refused:
                detail::deliverThroughRelay(relay, guard, std::move(done), std::move(whenRefused));
                return;
            case OwnThreadRunner::Ending::replaced:
                relay->deleteLater();
                return;
            }
        });
}

} // namespace quillane
