/*
 * Checks how MattersFolderStatus::check sorts a path into not set, missing, available, read-only
 * or unreachable. It uses real files and folders where it can, and a FakeFileSystem told to fail
 * with chosen errno values for states that are hard to bring about, such as a lost mount.
 */
#include "app/storage/MattersFolderStatus.h"

#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeFileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace quillane;

namespace {

TEST(MattersFolderStatusTest, TellsWhetherTheFolderCanBeUsed)
{
    testsupport::TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Matters"));
    const QString file = dir.writeFile(QStringLiteral("file.txt"), "x");
    FakeFileSystem readOnly;
    // Only the check for writing is made to fail, so the folder is still found and counts as
    // read-only, not missing.
    readOnly.failAlways(FileOp::AccessWritable, FileError::posix(EROFS));

    EXPECT_EQ(MattersFolderStatus::check(QString()), MattersFolderStatus::notSet);
    EXPECT_EQ(MattersFolderStatus::check(dir.filePath(QStringLiteral("deleted"))), MattersFolderStatus::missing);
    // A plain file at the path exists but can't serve as the folder, so it counts as missing.
    EXPECT_EQ(MattersFolderStatus::check(file), MattersFolderStatus::missing);
    EXPECT_EQ(MattersFolderStatus::check(folder), MattersFolderStatus::available);
    EXPECT_EQ(MattersFolderStatus::check(folder, &readOnly), MattersFolderStatus::readOnly);
}

// A mount whose server is gone fails the folder at once, but that doesn't mean the folder is gone.
TEST(MattersFolderStatusTest, AMountThatDoesNotAnswerIsNotAMissingFolder)
{
    const struct
    {
        int error;
        MattersFolderStatus::Value status;
    } cases[] = {
        {ENOENT, MattersFolderStatus::missing},          {ENOTDIR, MattersFolderStatus::missing},
        {EACCES, MattersFolderStatus::missing},          {ENOTCONN, MattersFolderStatus::unreachable},
        {EIO, MattersFolderStatus::unreachable},         {ETIMEDOUT, MattersFolderStatus::unreachable},
        {EHOSTDOWN, MattersFolderStatus::unreachable},   {ESTALE, MattersFolderStatus::unreachable},
        {ENETUNREACH, MattersFolderStatus::unreachable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        // A new fake for each case, so that no failure set for one error carries over.
        FakeFileSystem fs;
        fs.failAlways(FileOp::Stat, FileError::posix(c.error));
        fs.failAlways(FileOp::AccessWritable, FileError::posix(c.error));
        EXPECT_EQ(MattersFolderStatus::check(QStringLiteral("/mnt/share/Matters"), &fs), c.status);
    }
}

} // namespace
