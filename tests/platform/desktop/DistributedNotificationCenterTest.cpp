/*
 * Checks how a dotted notification name is split into a path, an interface and a member, and which
 * names are refused.
 */
#include "platform/desktop/DistributedNotificationCenter.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(DistributedNotificationNames, MapToASignal)
{
    const auto address = DistributedNotificationCenter::signalAddress("com.quillane.newNoteRequest");
    EXPECT_EQ(address.path, "/com/quillane");
    EXPECT_EQ(address.interface, "com.quillane");
    EXPECT_EQ(address.member, "newNoteRequest");
    // The refused names have fewer than three parts, an empty part, a hyphen, a leading digit or a
    // non-ASCII letter.
    for (const char *bad : {"", "newNoteRequest", "com.newNoteRequest", "com..quillane.x", "com.quillane.new-note",
                            "com.quillane.1st", "com.quillane.x.", "com.quillané.x"})
        EXPECT_FALSE(DistributedNotificationCenter::isValidName(bad)) << bad;
}

} // namespace
