/*
 * Checks the 30-second window in which a repeated identifier is refused, using millisecond values
 * passed in by the test, so nothing waits on a real clock.
 */
#include "app/requests/RequestDeduplicator.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(RequestDeduplicator, OnceWithinTheWindow)
{
    RequestDeduplicator dedup(30);
    const QUuid id = QUuid::createUuid();
    const qint64 t0 = 5'000'000;
    struct Step
    {
        qint64 atMs;
        bool accepted;
    };
    // At 29.9 s the refusal does not renew the entry, so at 30.0 s it has aged out.
    const Step steps[] = {{0, true}, {2'000, false}, {29'900, false}, {30'000, true}, {59'999, false}, {60'000, true}};
    for (const Step &s : steps)
        EXPECT_EQ(dedup.shouldProcess(id, t0 + s.atMs), s.accepted) << s.atMs;
}

TEST(RequestDeduplicator, IdentifiersAreIndependent)
{
    RequestDeduplicator dedup(30);
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    EXPECT_TRUE(dedup.shouldProcess(a, 0));
    EXPECT_TRUE(dedup.shouldProcess(b, 1'000));
    EXPECT_FALSE(dedup.shouldProcess(a, 1'000));
    // b was accepted at 1'000, so at 30'999 it is 29'999 ms old, one short of the window; a
    // reaches exactly 30'000 ms below.
    EXPECT_FALSE(dedup.shouldProcess(b, 30'999));
    EXPECT_TRUE(dedup.shouldProcess(a, 30'000));
}

} // namespace
