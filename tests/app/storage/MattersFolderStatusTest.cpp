#include "app/storage/MattersFolderStatus.h"

#include "tests/support/fakes/FakeFileSystem.h"
#include "tests/support/TestSupport.h"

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
    readOnly.failAlways(FileOp::AccessWritable, FileError::posix(EROFS));

    EXPECT_EQ(MattersFolderStatus::check(QString()), MattersFolderStatus::notSet);
    EXPECT_EQ(MattersFolderStatus::check(dir.filePath(QStringLiteral("deleted"))), MattersFolderStatus::missing);
    EXPECT_EQ(MattersFolderStatus::check(file), MattersFolderStatus::missing);
    EXPECT_EQ(MattersFolderStatus::check(folder), MattersFolderStatus::available);
    EXPECT_EQ(MattersFolderStatus::check(folder, &readOnly), MattersFolderStatus::readOnly);
}

} // namespace
