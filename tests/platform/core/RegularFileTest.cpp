/*
 * Checks how RegularFile::read reports what lies under a path: the outcome, the bytes up to a
 * bound, whether they were cut, and the whole lines among them. A table covers files around the
 * bound, a missing name, a folder and a FIFO; a second test covers symbolic links with and without
 * following.
 */
#include "platform/core/RegularFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillane;

namespace {

using Outcome = RegularFile::Read::Outcome;

// What another program may have put under a name we read: only a regular file is read, never
// waited on, and never past the bound.
TEST(RegularFileTest, OnlyARegularFileIsReadAndNeverPastTheBound)
{
    testsupport::TempDir dir;
    dir.writeFile(QStringLiteral("short"), "one\ntwo\n");
    dir.writeFile(QStringLiteral("at-bound"), "one\ntwo\n");
    dir.writeFile(QStringLiteral("long"), "one\ntwo\nthree\n");
    dir.mkdir(QStringLiteral("folder"));
    const QString fifo = dir.path() + QStringLiteral("/fifo");
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case
    {
        const char *name;
        qint64 bound;
        Outcome outcome;
        QByteArray bytes;
        bool cut;
        QByteArray wholeLines;
    };
    // A file exactly as long as its bound, 8 bytes, is not cut. The long one stops after 10 bytes,
    // which is "one\ntwo\n" plus "th", and wholeLines() drops that unfinished "th".
    const Case cases[] = {
        {"short", 100, Outcome::read, "one\ntwo\n", false, "one\ntwo\n"},
        {"at-bound", 8, Outcome::read, "one\ntwo\n", false, "one\ntwo\n"},
        {"long", 10, Outcome::read, "one\ntwo\nth", true, "one\ntwo\n"},
        {"missing", 10, Outcome::missing, "", false, ""},
        {"folder", 10, Outcome::notAFile, "", false, ""},
        {"fifo", 10, Outcome::notAFile, "", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RegularFile::Read read = RegularFile::read(dir.path() + u'/' + QLatin1String(c.name), c.bound);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(read.cut, c.cut);
        EXPECT_EQ(read.wholeLines(), c.wholeLines);
        // A folder or FIFO still has a status, since something was found there; just the missing
        // name lacks one and carries an error text instead.
        EXPECT_EQ(read.status.has_value(), c.outcome != Outcome::missing);
        EXPECT_EQ(read.error.isEmpty(), c.outcome != Outcome::missing);
    }
}

// Read without following links, a link is not a file, whatever it leads to.
TEST(RegularFileTest, ALinkIsReadOnlyWhenLinksAreFollowed)
{
    testsupport::TempDir dir;
    const QString target = dir.writeFile(QStringLiteral("target"), "one\n");
    const QString link = dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(target, link));
    // Links are followed unless the third argument is false.
    EXPECT_EQ(RegularFile::read(link, 100).bytes, "one\n");
    const RegularFile::Read unfollowed = RegularFile::read(link, 100, false);
    EXPECT_EQ(unfollowed.outcome, Outcome::notAFile);
    EXPECT_TRUE(unfollowed.bytes.isEmpty());
    EXPECT_EQ(RegularFile::read(target, 100, false).bytes, "one\n");
}

} // namespace
