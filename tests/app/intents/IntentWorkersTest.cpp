#include "app/intents/IntentWorkers.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace quillane;

namespace {

// Calls that wait until the test lets them go, as calls into a share that stopped answering do.
class HeldCalls
{
public:
    ~HeldCalls() { letGo(); }
    std::function<void()> call()
    {
        return [this, gate = m_gate] {
            ++m_running;
            gate.wait();
            --m_running;
            ++m_done;
        };
    }
    void letGo()
    {
        if (!m_released.exchange(true))
            m_release.set_value();
    }
    int running() const { return m_running; }
    int done() const { return m_done; }

private:
    std::promise<void> m_release;
    std::shared_future<void> m_gate = m_release.get_future().share();
    std::atomic<bool> m_released = false;
    std::atomic<int> m_running = 0;
    std::atomic<int> m_done = 0;
};

const QString share = QStringLiteral("/mnt/share");
const QString disk = QStringLiteral("/");

TEST(IntentWorkers, CallsHeldByOneFileSystemHoldNoOtherLane)
{
    IntentWorkers workers(
        IntentWorkers::Limits{.ownThreads = 2, .threadsPerLane = 2, .placeThreads = 8, .queuedPerLane = 3});
    HeldCalls held;
    std::atomic<int> refused = 0;
    const auto refuse = [&] { ++refused; };
    // Two run, three wait their turn, and the sixth finds the queue full.
    for (int i = 0; i < 6; ++i)
        workers.start(share, held.call(), refuse);
    ASSERT_TRUE(testsupport::waitUntil([&] { return held.running() == 2; }));
    EXPECT_EQ(refused, 1) << "refused at once, not left waiting";

    std::atomic<int> answered = 0;
    workers.start(
        disk, [&] { ++answered; }, refuse);
    workers.start(
        IntentWorkers::ownLane(), [&] { ++answered; }, refuse);
    EXPECT_TRUE(testsupport::waitUntil([&] { return answered == 2; }, 2000));
    EXPECT_EQ(held.running(), 2);

    held.letGo();
    EXPECT_TRUE(workers.waitForDone(5000));
    EXPECT_EQ(held.done(), 5);
    EXPECT_EQ(refused, 1);
}

// However many calls a caller sends, and into however many file systems, the threads stay few.
TEST(IntentWorkers, TheThreadsStayBoundedAndTheOwnLaneFree)
{
    IntentWorkers workers(
        IntentWorkers::Limits{.ownThreads = 2, .threadsPerLane = 2, .placeThreads = 4, .queuedPerLane = 50});
    HeldCalls held;
    std::atomic<int> refused = 0;
    const int before = testsupport::threadsOfThisProcess();
    for (int i = 0; i < 1000; ++i)
        workers.start(QStringLiteral("/mnt/share%1").arg(i % 3), held.call(), [&] { ++refused; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return held.running() == 4; }));
    EXPECT_LE(testsupport::threadsOfThisProcess() - before, 4);
    EXPECT_EQ(refused, 1000 - 4 - 3 * 50) << "four run, each lane's queue holds 50, the rest are refused at once";

    std::atomic<bool> answered = false;
    workers.start(
        IntentWorkers::ownLane(), [&] { answered = true; }, [] {});
    EXPECT_TRUE(testsupport::waitUntil([&] { return answered.load(); }, 2000));

    held.letGo();
    EXPECT_TRUE(workers.waitForDone(10000));
}

// The service goes while a share holds a call: nothing waits for it, and the calls queued behind it
// are refused rather than run after the service has gone.
TEST(IntentWorkers, GoingLeavesTheHeldCallsBehindAndRefusesTheQueuedOnes)
{
    HeldCalls held;
    std::atomic<int> refused = 0;
    {
        IntentWorkers workers(
            IntentWorkers::Limits{.ownThreads = 1, .threadsPerLane = 1, .placeThreads = 1, .queuedPerLane = 10});
        for (int i = 0; i < 4; ++i)
            workers.start(share, held.call(), [&] { ++refused; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return held.running() == 1; }));
        EXPECT_FALSE(workers.waitForDone(50));
    }
    EXPECT_EQ(refused, 3);
    held.letGo();
    EXPECT_TRUE(testsupport::waitUntil([&] { return held.done() == 1; }));
    EXPECT_EQ(held.done(), 1);
}

} // namespace
