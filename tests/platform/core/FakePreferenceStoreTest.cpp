/*
 * Checks that the fake store's write count ignores setting a value already held and removing a
 * missing key, and rises by one for a real change.
 */
#include "tests/support/fakes/FakePreferenceStore.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(FakePreferenceStore, CountsOnlyWritesThatChangeSomething)
{
    FakePreferenceStore store({{QStringLiteral("a"), true}});
    store.setBool(QStringLiteral("a"), true);
    store.remove(QStringLiteral("missing"));
    EXPECT_EQ(store.writeCount(), 0);
    store.setBool(QStringLiteral("a"), false);
    EXPECT_EQ(store.writeCount(), 1);
}

} // namespace
