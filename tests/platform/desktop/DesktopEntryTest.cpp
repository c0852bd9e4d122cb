/*
 * Sends awkward program paths through quoteExecArgument, readGroup and splitExec and expects them
 * back unchanged, then checks that malformed input is refused.
 */
#include "platform/desktop/DesktopEntry.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(DesktopEntryTest, ExecArgumentsSurviveQuotingAndReading)
{
    const QStringList paths{"/usr/bin/quillane", "/home/a b/quillane", "/o'brien/\"x\"/q", "/back\\slash/$HOME/`id`",
                            "/100%/q"};
    for (const QString &path : paths) {
        const QByteArray entry = "[Desktop Entry]\nExec=" + DesktopEntry::quoteExecArgument(path).toUtf8() + " %u\n";
        const auto keys = DesktopEntry::readGroup(entry, "Desktop Entry");
        ASSERT_TRUE(keys);
        const auto args = DesktopEntry::splitExec(keys->value("Exec"));
        ASSERT_TRUE(args) << path.toStdString();
        // The percent sign inside /100%/q must come back single, while the field code %u passes
        // through as its own argument.
        EXPECT_EQ(*args, (QStringList{path, "%u"})) << path.toStdString();
    }
    EXPECT_FALSE(DesktopEntry::splitExec("\"/unterminated"));
    EXPECT_FALSE(DesktopEntry::readGroup("Exec=/x\n", "Desktop Entry"));
    // The byte 0xff can't occur in UTF-8, and it costs the whole group, not just Name.
    EXPECT_FALSE(DesktopEntry::readGroup("[Desktop Entry]\nName=\xff\xfe\n", "Desktop Entry"));
}

} // namespace
