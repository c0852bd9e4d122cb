#include "platform/core/RunInBackground.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace quillane;

namespace {

// The answer belongs to the context's thread even when that is not the main thread, and a void
// work still reports that it ended.
TEST(RunInBackground, answersOnTheContextsThread)
{
    QThread owner;
    owner.start();
    auto *context = new QObject;
    context->moveToThread(&owner);

    std::atomic<QThread *> workedOn = nullptr;
    std::atomic<QThread *> answeredOn = nullptr;
    std::atomic<int> answer = 0;
    std::atomic<bool> voidDone = false;
    QMetaObject::invokeMethod(context, [&, context] {
        runInBackground(
            [&] {
                workedOn = QThread::currentThread();
                return 42;
            },
            context,
            [&](int value) {
                answeredOn = QThread::currentThread();
                answer = value;
            });
        runInBackground([] {}, context, [&] { voidDone = true; });
    });

    ASSERT_TRUE(testsupport::waitUntil([&] { return answer == 42 && voidDone; }));
    EXPECT_EQ(answeredOn.load(), &owner);
    EXPECT_NE(workedOn.load(), &owner);
    EXPECT_NE(workedOn.load(), QThread::currentThread());

    QMetaObject::invokeMethod(context, &QObject::deleteLater);
    owner.quit();
    owner.wait();
}

TEST(RunInBackground, dropsTheAnswerOfAContextThatDied)
{
    auto context = std::make_unique<QObject>();
    QSemaphore started;
    QSemaphore release;
    bool called = false;
    runInBackground(
        [&] {
            started.release();
            release.acquire();
            return 1;
        },
        context.get(), [&](int) { called = true; });

    started.acquire();
    context.reset(); // while the work still runs
    release.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(); // delivers the answer, had it been kept

    EXPECT_FALSE(called);
}

} // namespace
