#include "platform/core/QuitSignals.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

using namespace quillane;

namespace {

std::atomic<int> caughtByOldHandler{0};
extern "C" void oldHandler(int)
{
    ++caughtByOldHandler;
}

sighandler_t currentHandler(int number)
{
    struct sigaction now = {};
    ::sigaction(number, nullptr, &now);
    return now.sa_handler;
}

// The signals arrive as Qt signals, in order, once the event loop runs; none of them ends the
// process while the object lives, and the handlers it found come back when it goes.
TEST(QuitSignalsTest, DeliversEachSignalThroughTheEventLoopAndGivesTheOldHandlersBack)
{
    ASSERT_NE(::signal(SIGHUP, oldHandler), SIG_ERR);
    const sighandler_t termBefore = currentHandler(SIGTERM);
    {
        QuitSignals quitSignals({SIGTERM, SIGHUP});
        ASSERT_TRUE(quitSignals.isActive());
        QList<int> received;
        QObject::connect(&quitSignals, &QuitSignals::received, [&](int number) { received.append(number); });

        // Raised before the loop turns: held until it does, not lost and not acted on at once.
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        EXPECT_TRUE(received.isEmpty());
        ASSERT_TRUE(testsupport::waitUntil([&] { return received.size() == 2; }));
        EXPECT_EQ(received, (QList<int>{SIGTERM, SIGHUP}));
        EXPECT_EQ(caughtByOldHandler, 0);

        // Only one owner at a time: a second one takes nothing over.
        QuitSignals second({SIGTERM});
        EXPECT_FALSE(second.isActive());
        ::raise(SIGTERM);
        ASSERT_TRUE(testsupport::waitUntil([&] { return received.size() == 3; }));
    }
    EXPECT_EQ(currentHandler(SIGTERM), termBefore);
    ::raise(SIGHUP);
    EXPECT_EQ(caughtByOldHandler, 1);
    ::signal(SIGHUP, SIG_DFL);
}

// Started under nohup: hanging up was meant not to end the program, and still doesn't.
TEST(QuitSignalsTest, LeavesAnIgnoredSignalIgnored)
{
    ASSERT_NE(::signal(SIGHUP, SIG_IGN), SIG_ERR);
    {
        QuitSignals quitSignals({SIGHUP});
        EXPECT_EQ(currentHandler(SIGHUP), SIG_IGN);
    }
    EXPECT_EQ(currentHandler(SIGHUP), SIG_IGN);
    ::signal(SIGHUP, SIG_DFL);
}

} // namespace
