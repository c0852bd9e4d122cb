/*
 * Checks that the fake runs an observer for its own name only, remembers posts in order even when
 * nobody observes them, and stops calling after removal.
 */
#include "tests/support/fakes/FakeDistributedNotificationCenter.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(FakeDistributedNotificationCenter, RunsMatchingObserversAndRemembersPosts)
{
    FakeDistributedNotificationCenter center;
    QObject context;
    int count = 0;
    const auto token = center.addObserver("com.quillane.a", &context, [&] { ++count; });
    center.post("com.quillane.b");
    center.post("com.quillane.a");
    // No waiting is needed: the fake runs its observers before post returns.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(center.posted(), (QStringList{"com.quillane.b", "com.quillane.a"}));
    center.removeObserver(token);
    center.post("com.quillane.a");
    EXPECT_EQ(count, 1);
}

} // namespace
