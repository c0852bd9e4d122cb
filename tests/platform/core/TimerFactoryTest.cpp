/*
 * Tests one-shot timers from the system factory, which need the real event loop, and from the fake
 * factory, which fire when a test advances the fake clock. In both, the returned handle owns the
 * timer, so resetting or cancelling it stops the callback.
 */
#include "platform/core/TimerFactory.h"

#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(TimerFactory, aSystemTimerMayBeDroppedFromItsOwnCallback)
{
    std::unique_ptr<OneShotTimer> timer;
    int fired = 0;
    timer = TimerFactory::system().singleShot(0, [&] {
        ++fired;
        timer.reset(); // as a toast does when its timer closes it
    });
    // Even a delay of 0 fires no earlier than the next turn of the event loop, so the timer is
    // still pending here.
    EXPECT_TRUE(timer->isActive());
    ASSERT_TRUE(testsupport::waitUntil([&] { return fired == 1; }));
    EXPECT_EQ(timer, nullptr);

    int cancelled = 0;
    auto dropped = TimerFactory::system().singleShot(0, [&] { ++cancelled; });
    dropped->cancel();
    EXPECT_FALSE(dropped->isActive());
    // Armed after the cancelled timer with the same delay, so waiting for it gives the event loop
    // a chance to run a callback that should not come.
    auto sentinel = TimerFactory::system().singleShot(0, [&] { ++fired; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return fired == 2; }));
    EXPECT_EQ(cancelled, 0);
}

TEST(FakeTimerFactory, firesInDueOrderAsTheClockMoves)
{
    FakeClock clock;
    FakeTimerFactory timers(clock);
    QList<QString> fired;
    auto late = timers.singleShot(4500, [&] { fired.append(QStringLiteral("late")); });
    auto early = timers.singleShot(2000, [&] {
        fired.append(QStringLiteral("early"));
        EXPECT_EQ(clock.monotonicMs(), 1'000'000 + 2000); // the clock reads the due time
    });
    auto dropped = timers.singleShot(1000, [&] { fired.append(QStringLiteral("dropped")); });
    dropped.reset();
    // Three were armed, but dropping a handle takes its timer out of the count.
    EXPECT_EQ(timers.pendingCount(), 2);

    timers.advanceMs(1999);
    EXPECT_TRUE(fired.isEmpty());
    timers.advanceMs(1);
    EXPECT_EQ(fired, QList<QString>{QStringLiteral("early")});
    EXPECT_FALSE(early->isActive());
    timers.advanceSeconds(10);
    EXPECT_EQ(fired, (QList<QString>{QStringLiteral("early"), QStringLiteral("late")}));
    EXPECT_EQ(timers.pendingCount(), 0);

    // A timer armed by a firing one, due within the same advance, fires too.
    std::unique_ptr<OneShotTimer> chained;
    // The first fires at 100 ms and arms another for 100 ms later, which lands exactly on the end
    // of the 200 ms advance.
    auto first = timers.singleShot(
        100, [&] { chained = timers.singleShot(100, [&] { fired.append(QStringLiteral("chained")); }); });
    timers.advanceMs(200);
    EXPECT_EQ(fired.last(), QStringLiteral("chained"));
}

TEST(FakeTimerFactory, handlesOutliveTheFactory)
{
    FakeClock clock;
    std::unique_ptr<OneShotTimer> handle;
    {
        FakeTimerFactory timers(clock);
        handle = timers.singleShot(10, [] {});
    }
    // The handle must not reach into the destroyed factory: it reports itself inactive, and
    // cancelling it does nothing harmful.
    EXPECT_FALSE(handle->isActive());
    handle->cancel();
}

} // namespace
