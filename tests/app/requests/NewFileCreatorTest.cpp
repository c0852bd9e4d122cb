/*
 * Creates files through NewFileCreator in temporary folders and checks the name chosen, the bytes
 * written and the errors given back. The first tests call it with its default file system. Those
 * on the NewFileCreatorFaults fixture pass a FakeFileSystem instead, which makes a write fail,
 * runs code just before a call and records the calls made.
 */
#include "app/requests/NewFileCreator.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeFileSystem.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using namespace quillane;

namespace {

// QDir::System brings in entries such as sockets and broken links, so an unexpected leftover of
// that sort would show too. Sorting by name gives the list a fixed order to compare.
QStringList entries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

TEST(NewFileCreator, PicksTheFirstFreeName)
{
    struct Case
    {
        const char *name;
        NewFileType kind;
        QStringList existing; // a trailing "/" makes a folder
        QString expected;
    };
    // The plain name comes first and numbers start at 1. With "Untitled.md" and "Untitled 1.md"
    // taken the result is "Untitled 2.md", but with only "Untitled 1.md" taken the plain name is
    // still free.
    const Case cases[] = {
        {"empty folder", NewFileType::textFile, {}, "Untitled.txt"},
        {"two taken", NewFileType::markdownFile, {"Untitled.md", "Untitled 1.md"}, "Untitled 2.md"},
        {"only the second taken", NewFileType::markdownFile, {"Untitled 1.md"}, "Untitled.md"},
        {"a folder takes the name", NewFileType::richTextFile, {"Untitled.rtf/"}, "Untitled 1.rtf"},
        {"other kinds don't count", NewFileType::textFile, {"Untitled.md", "Untitled.rtf"}, "Untitled.txt"},
    };
    for (const Case &c : cases) {
        // Each row gets its own folder, or files from an earlier row would count as taken names.
        testsupport::TempDir dir;
        const QString folder = dir.mkdir("Clients");
        // Both arms are cast to void because only the entry on disk matters here, not what the
        // helpers return.
        for (const QString &e : c.existing)
            e.endsWith('/') ? (void)dir.mkdir("Clients/" + e) : (void)dir.writeFile("Clients/" + e, "keep");
        const auto created = NewFileCreator::create(c.kind, QUrl::fromLocalFile(folder));
        ASSERT_TRUE(created.ok()) << c.name << ": " << qPrintable(created.error().description());
        EXPECT_EQ(created.value(), QUrl::fromLocalFile(folder + "/" + c.expected)) << c.name;
        // Nothing that was there is touched.
        for (const QString &e : c.existing) {
            if (!e.endsWith('/')) {
                QFile f(folder + "/" + e);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), "keep") << c.name;
            }
        }
    }
}

TEST(NewFileCreator, ContentsByKind)
{
    testsupport::TempDir dir;
    for (NewFileType kind : NewFileType::allCases()) {
        const auto created = NewFileCreator::create(kind, QUrl::fromLocalFile(dir.path()));
        ASSERT_TRUE(created.ok());
        QFile f(created.value().toLocalFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // An RTF reader expects at least an opening group with a header, so rich text can't start
        // as an empty file the way the other kinds do.
        EXPECT_EQ(f.readAll(), kind == NewFileType::richTextFile ? QByteArray("{\\rtf1\\ansi\\deff0 }") : QByteArray());
    }
    // "{\rtf1" is 6 bytes, "\ansi" 5, "\deff0" 6 and " }" 2, which makes 19. A terminating NUL or
    // an added line break would change the count.
    EXPECT_EQ(NewFileCreator::contents(NewFileType::richTextFile).size(), 19);
}

TEST(NewFileCreator, MissingFolderNamesIt)
{
    testsupport::TempDir dir;
    // The folder is never made. The error carries only its last path component, "Clients", not the
    // whole path.
    const auto created = NewFileCreator::create(NewFileType::textFile, QUrl::fromLocalFile(dir.path() + "/Clients"));
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(), NewFileCreator::CreationError::folderMissing("Clients"));
    EXPECT_EQ(created.error().description(), "Couldn't create the file: Clients no longer exists.");
    // The toast shows a name that would break its line or turn it around with those characters written out.
    EXPECT_EQ(NewFileCreator::CreationError::folderMissing(QStringLiteral("Cli\u2028ents\u202E")).description(),
              "Couldn't create the file: Cli\\u2028ents\\u202e no longer exists.");
    // A file is not a folder either.
    const QString notFolder = dir.writeFile("Clients.txt", "");
    EXPECT_EQ(NewFileCreator::create(NewFileType::textFile, QUrl::fromLocalFile(notFolder)).error().kind,
              NewFileCreator::CreationError::Kind::folderMissing);
    // Neither failed call left anything behind: no new file, and no "Clients" folder made to fill
    // the gap.
    EXPECT_TRUE(entries(dir.path()) == QStringList{"Clients.txt"});
}

// Steps of the real file system made to fail, in a folder named Clients.
class NewFileCreatorFaults : public ::testing::Test
{
protected:
    // Must be declared before folder, whose initializer calls dir.mkdir; members are initialized
    // in the order of their declaration.
    testsupport::TempDir dir;
    QString folder = dir.mkdir("Clients");
    FakeFileSystem fs;

    Result<QUrl, NewFileCreator::CreationError> create(NewFileType kind)
    {
        return NewFileCreator::create(kind, QUrl::fromLocalFile(folder), fs);
    }
};

TEST_F(NewFileCreatorFaults, WriteFailureNamesFolderAndReason)
{
    // Unlike EEXIST, EACCES says nothing about the name being taken, so it is reported with the
    // system's own reason.
    fs.failAlways(FileOp::WriteFile, FileError::posix(EACCES));
    const auto created = create(NewFileType::textFile);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(),
              NewFileCreator::CreationError::writeFailed("Clients", FileError::posix(EACCES).description));
    EXPECT_EQ(created.error().description(),
              "Couldn't create a file in Clients. " + FileError::posix(EACCES).description);
    EXPECT_TRUE(entries(folder).isEmpty());
}

TEST_F(NewFileCreatorFaults, NameTakenBetweenLookAndWriteMovesOn)
{
    // Another program creates the file after the existence test.
    fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
        // The hook runs once the name has passed the existence test and just before the write, so
        // only a write that refuses an existing file can notice the clash. The next try, "Untitled
        // 1.txt", doesn't match the condition and goes through.
        if (call.op == FileOp::WriteFile && call.path.endsWith("/Untitled.txt"))
            QFile(call.path).open(QIODevice::WriteOnly);
    });
    const auto created = create(NewFileType::textFile);
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(created.value().fileName(), "Untitled 1.txt");
}

TEST_F(NewFileCreatorFaults, GivesUpAfterTenThousandNames)
{
    // Every name reads as taken without making ten thousand files.
    fs.failAlways(FileOp::WriteFile, FileError::posix(EEXIST));
    const auto created = create(NewFileType::markdownFile);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error().kind, NewFileCreator::CreationError::Kind::writeFailed);
    int writes = 0;
    // The record may hold other operations as well, so only the writes are counted, each
    // comparison adding 1 or 0.
    for (const auto &call : fs.calls())
        writes += call.op == FileOp::WriteFile;
    EXPECT_EQ(writes, NewFileCreator::maxNamesTried);
    // The plain name is the first try, so numbers 1 to 9999 make up the rest of the ten thousand.
    // The last recorded call being that write also shows that nothing follows it.
    EXPECT_EQ(fs.calls().last().path, folder + "/Untitled 9999.md");
}

} // namespace
