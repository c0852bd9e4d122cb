/*
 * Posts notifications on the real session bus and waits for them to come back to observers in this
 * process. A test posts, waits until a counter rises and only then judges the others. Where
 * something must not arrive, a second observer that does fire shows that delivery has taken place.
 */
#include "platform/desktop/DistributedNotificationSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QObject>
#include <QUuid>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

class SessionBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
    }
    // Each run listens to a name of its own: other test programs share the session bus.
    const QString name = "com.quillane.test.n" + QUuid::createUuid().toString(QUuid::Id128);
    DistributedNotificationSessionBus center;
    QObject context;
};

TEST_F(SessionBusTest, DeliversToEveryObserverUntilRemoved)
{
    int first = 0;
    int second = 0;
    const auto a = center.addObserver(name, &context, [&] { ++first; });
    const auto b = center.addObserver(name, &context, [&] { ++second; });
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);

    ASSERT_TRUE(center.post(name));
    ASSERT_TRUE(testsupport::waitUntil([&] { return first == 1 && second == 1; }));

    center.removeObserver(a);
    ASSERT_TRUE(center.post(name));
    // With second at 2 the post has gone through, so first staying at 1 is due to the removal.
    ASSERT_TRUE(testsupport::waitUntil([&] { return second == 2; }));
    EXPECT_EQ(first, 1);
}

TEST_F(SessionBusTest, AnotherNameIsNotDelivered)
{
    int count = 0;
    center.addObserver(name, &context, [&] { ++count; });
    // The first name is a prefix of this one, so matching by prefix would raise count.
    const QString other = name + "x";
    int otherCount = 0;
    center.addObserver(other, &context, [&] { ++otherCount; });
    ASSERT_TRUE(center.post(other));
    ASSERT_TRUE(testsupport::waitUntil([&] { return otherCount == 1; }));
    EXPECT_EQ(count, 0);
}

TEST_F(SessionBusTest, ObserverGoesWithItsContext)
{
    int count = 0;
    auto owner = std::make_unique<QObject>();
    center.addObserver(name, owner.get(), [&] { ++count; });
    // No token was kept for this observer: the end of its context alone must remove it.
    owner.reset();
    int probe = 0;
    center.addObserver(name, &context, [&] { ++probe; });
    ASSERT_TRUE(center.post(name));
    ASSERT_TRUE(testsupport::waitUntil([&] { return probe == 1; }));
    EXPECT_EQ(count, 0);
    // 0 is the token of a refused observer.
    EXPECT_EQ(center.addObserver("not a name", &context, [] {}), 0u);
    EXPECT_FALSE(center.post("not a name"));
}

} // namespace
