/*
 * Checks how a failed save becomes an error kind and the text the user reads. Some tests build
 * SaveError and FileError values directly and compare their texts, codes and equality. Another
 * passes errors to FileNoteManager::classifyFolderError with a FakeFileSystem told how to answer,
 * and the rest run whole saves through a fixture. In the fixture's table of cases the folder, the
 * fake file system and the recording roles are shared, so each case must restore the folder and
 * clear earlier faults before arranging its own.
 */
#include "tests/app/storage/SaverFixtures.h"
#include "tests/support/TestSupport.h"

#include "tests/support/fakes/FakeFileSystem.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace quillane;
using namespace saverfixtures;

namespace {

// Texts are compared whole, so a change of wording in SaveError has to be made here as well. The
// table is kept by hand: a new kind of error goes unchecked until it gets a row.
TEST(SaveError, TextsOfEveryCase)
{
    struct Case
    {
        SaveError error;
        QString description;
        QString suggestion;
    };
    // The two pdfGenerationFailed rows show that a text passed in replaces the description and
    // leaves the suggestion alone. The ENOSPC row expects the system's English wording, so it
    // depends on the language that wording comes in.
    const QList<Case> cases = {
        {SaveError::pdfGenerationFailed(), QStringLiteral("The PDF couldn't be created."),
         QStringLiteral(
             "Try saving again, or save as Markdown. Very long notes or unusual formatting can cause this.")},
        {SaveError::pdfGenerationFailed(QStringLiteral("The note is too long.")),
         QStringLiteral("The note is too long."),
         QStringLiteral(
             "Try saving again, or save as Markdown. Very long notes or unusual formatting can cause this.")},
        {SaveError::fileWriteFailed(FileError::posix(ENOSPC)),
         QStringLiteral("The note couldn't be saved: No space left on device"),
         QStringLiteral("Check that the folder is available and has free space, then save again.")},
        // A description naming a path is not shown.
        {SaveError::fileWriteFailed(FileError::internal(9, QStringLiteral("Can't write /home/sam/Clients/x.pdf"))),
         QStringLiteral("The note couldn't be saved."),
         QStringLiteral("Check that the folder is available and has free space, then save again.")},
        {SaveError::invalidContext(), QStringLiteral("There's no folder to save this note in."),
         QStringLiteral("Choose a folder for the note, then save again.")},
        {SaveError::folderMissing(), QStringLiteral("The save folder is no longer there."),
         QStringLiteral("It may have been moved, renamed or deleted, or its drive disconnected. Save to another "
                        "folder, or reconnect the drive and try again.")},
        {SaveError::folderUnreadable(),
         QStringLiteral("The save folder couldn't be read, so the note number can't be worked out."),
         QStringLiteral("If it's on a network drive, check the connection, then save again.")},
        {SaveError::readOnlyFolder(), QStringLiteral("The save folder is read-only."),
         QStringLiteral("You don't have permission to add files there, or the drive is read-only. Save to another "
                        "folder.")},
        {SaveError::permissionDenied(), QStringLiteral("The system didn't let Quillane save in this folder."),
         QStringLiteral("Folders on network drives, or protected by the system's security settings, can refuse new "
                        "files. Save to another folder, or ask for access to this one.")},
        {SaveError::folderBusy(), QStringLiteral("The save folder is busy: another save into it hasn't finished."),
         QStringLiteral("If it's on a network drive, check the connection. Wait a moment, then save again.")},
        {SaveError::noteChanged(), QStringLiteral("The note was changed on disk after it was opened here."),
         QStringLiteral("Replacing it would undo that change. Save this text as a new note, or replace the changed "
                        "note with it.")},
    };
    for (const Case &c : cases) {
        // The rows have no name of their own; their descriptions all differ, so the description
        // tells which row failed.
        SCOPED_TRACE(c.description.toStdString());
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_EQ(c.error.recoverySuggestion(), c.suggestion);
    }
}

TEST(SaveError, KeepsThePdfWritersOwnError)
{
    // The writer's error reaches the save as itself, not only as its text.
    const SaveError fromWriter = SaveError::pdfGenerationFailed(PDFGenerationError::contextCreationFailed);
    // The kind is the same as for an error built from a text; pdfError() is what tells the two
    // apart.
    EXPECT_EQ(fromWriter.kind(), SaveError::Kind::pdfGenerationFailed);
    EXPECT_EQ(fromWriter.pdfError(), PDFGenerationError::contextCreationFailed);
    // The writer's wording is "could not", while SaveError's own default is "couldn't", so this
    // text can only pass if it came from the writer's error.
    EXPECT_EQ(fromWriter.errorDescription(), QStringLiteral("The PDF could not be created."));
    EXPECT_FALSE(SaveError::pdfGenerationFailed(QStringLiteral("Too long.")).pdfError().has_value());
    // Kind and description agree on both sides, so equality must also take in the stored writer's
    // error. A comparison of kind and text alone would fail here.
    EXPECT_NE(fromWriter, SaveError::pdfGenerationFailed(QStringLiteral("The PDF could not be created.")));
}

// The search follows the chain of underlying errors. A permission error with no POSIX error
// beneath it counts as EACCES, but one that has a cause gives the cause's code, as EPERM does
// below.
TEST(SaveError, PosixCodeIsFoundBeneathWrappingErrors)
{
    const FileError eio = FileError::posix(EIO);
    // The 7 is an internal number, not an errno, and must not come back as one. The search has to
    // go past it to the inner permission error, which answers EACCES.
    FileError wrapped = FileError::internal(7, QStringLiteral("outer"));
    wrapped.underlying = std::make_shared<const FileError>(
        FileError::permission(FileError::readNoPermission, QStringLiteral("inner")));

    struct Case
    {
        const char *name;
        std::optional<FileError> error;
        // Empty means that no POSIX code was found, as for an internal error without a cause.
        std::optional<int> code;
    };
    const QList<Case> cases = {
        {"none", std::nullopt, std::nullopt},
        {"posix", eio, EIO},
        {"no write permission alone", FileError::permission(FileError::writeNoPermission, QStringLiteral("x")), EACCES},
        {"no write permission over EPERM",
         FileError::permission(FileError::writeNoPermission, QStringLiteral("x"), FileError::posix(EPERM)), EPERM},
        {"no read permission two levels down", wrapped, EACCES},
        {"internal without cause", FileError::internal(1, QStringLiteral("x")), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileNoteManager::posixCode(c.error), c.code);
    }
}

// The folder check, each test forced through the file system's answers.
TEST(SaveError, FolderCheckDecidesInOrder)
{
    testsupport::TempDir tmp;
    // This folder really exists, so the existence check passes and the fake's answers decide the
    // rows that use it.
    const QString folder = tmp.mkdir(QStringLiteral("Matter"));
    // ENOSPC says nothing about permission or a missing folder. When a row passes it and still
    // expects a folder error, that kind can only come from what the check learned about the
    // folder.
    const FileError enospc = FileError::posix(ENOSPC);

    struct Case
    {
        const char *name;
        // Left empty when a row needs no fault. Calling an empty std::function throws, hence the
        // test before the call.
        std::function<void(FakeFileSystem &)> arrange;
        std::optional<FileError> error;
        QString folder;
        SaveError::Kind expected;
    };
    // The write test outranks the error passed in: with ENOSPC passed, EACCES or EROFS from the
    // test gives readOnlyFolder and EPERM gives permissionDenied, while EIO settles nothing and
    // the ENOSPC goes through as fileWriteFailed. EACCES in the passed error, with a folder that
    // tests writable, gives permissionDenied rather than readOnlyFolder.
    const QList<Case> cases = {
        {"missing folder", {}, enospc, tmp.filePath(QStringLiteral("Gone")), SaveError::Kind::folderMissing},
        {"a file, not a folder",
         {},
         enospc,
         tmp.writeFile(QStringLiteral("file"), "x"),
         SaveError::Kind::folderMissing},
        {"read-only volume", [](FakeFileSystem &fs) { fs.failAlways(FileOp::VolumeReadOnly, FileError::posix(EROFS)); },
         enospc, folder, SaveError::Kind::readOnlyFolder},
        {"write test EACCES",
         [](FakeFileSystem &fs) { fs.failAlways(FileOp::AccessWritable, FileError::posix(EACCES)); }, enospc, folder,
         SaveError::Kind::readOnlyFolder},
        {"write test EROFS", [](FakeFileSystem &fs) { fs.failAlways(FileOp::AccessWritable, FileError::posix(EROFS)); },
         enospc, folder, SaveError::Kind::readOnlyFolder},
        {"write test EPERM", [](FakeFileSystem &fs) { fs.failAlways(FileOp::AccessWritable, FileError::posix(EPERM)); },
         enospc, folder, SaveError::Kind::permissionDenied},
        {"write test other errno passes on",
         [](FakeFileSystem &fs) { fs.failAlways(FileOp::AccessWritable, FileError::posix(EIO)); }, enospc, folder,
         SaveError::Kind::fileWriteFailed},
        {"unreadable volume flag is passed over",
         [](FakeFileSystem &fs) { fs.failAlways(FileOp::VolumeReadOnly, FileError::posix(EIO)); }, enospc, folder,
         SaveError::Kind::fileWriteFailed},
        {"no write permission without cause",
         {},
         FileError::permission(FileError::writeNoPermission, QStringLiteral("You can't save here.")),
         folder,
         SaveError::Kind::permissionDenied},
        {"EACCES in the error", {}, FileError::posix(EACCES), folder, SaveError::Kind::permissionDenied},
        {"other error stays", {}, enospc, folder, SaveError::Kind::fileWriteFailed},
        {"no error: unreadable", {}, std::nullopt, folder, SaveError::Kind::folderUnreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fault set with failAlways stays in force, so a fake shared between rows would carry
        // one row's answers into the next.
        FakeFileSystem fs;
        if (c.arrange)
            c.arrange(fs);
        const SaveError e = FileNoteManager::classifyFolderError(c.error, c.folder, fs);
        EXPECT_EQ(e.kind(), c.expected);
        if (c.expected == SaveError::Kind::fileWriteFailed) {
            // The original error must come back, not the one met while checking: in the EIO rows
            // this is still ENOSPC.
            EXPECT_EQ(e.error(), c.error);
        }
    }
}

// Whole saves into folders that can't take the note.
class SaveIntoBadFolder : public SaveFolderTest
{
protected:
    // Faults arranged on fs beforehand apply to this save. The manager is new for each call, so
    // nothing it holds passes from one case to the next; only roles and fs do.
    SaveResult save()
    {
        FileNoteManager manager = makeManager(roles, fs);
        return manager.save({.note = makeNote(folder),
                             .outputFormat = OutputFormat::both,
                             .documentSettings = documentSettings(),
                             .saveFolder = QUrl::fromLocalFile(folder)});
    }
};

TEST_F(SaveIntoBadFolder, EachFolderProblemGetsItsError)
{
    struct Case
    {
        const char *name;
        // Takes the folder's path too, so that a row can change the real disk as well as the
        // fake's answers.
        std::function<void(FakeFileSystem &, const QString &)> arrange;
        SaveError::Kind expected;
        QString description;
    };
    const QList<Case> cases = {
        {"missing before the save", [](FakeFileSystem &, const QString &f) { QDir(f).removeRecursively(); },
         SaveError::Kind::folderMissing, QStringLiteral("The save folder is no longer there.")},
        {"deleted while saving",
         [](FakeFileSystem &fs, const QString &f) {
             // The folder stands when the save begins and goes just before the staging folder is
             // made, so a check at the start alone would not catch it. The path is captured by
             // value because the hook runs after this function has returned.
             fs.setBeforeCall([f](const FakeFileSystem::Call &call) {
                 if (call.op == FileOp::MakePrivateDirectory)
                     QDir(f).removeRecursively();
             });
         },
         SaveError::Kind::folderMissing, QStringLiteral("The save folder is no longer there.")},
        {"read-only volume",
         [](FakeFileSystem &fs, const QString &) {
             // The folder on disk is writable, so both answers are forced: the refused directory
             // makes the save fail, and the volume flag tells the folder check why.
             fs.failAlways(FileOp::VolumeReadOnly, FileError::posix(EROFS));
             fs.failAlways(FileOp::MakePrivateDirectory, FileError::posix(EROFS));
         },
         SaveError::Kind::readOnlyFolder, QStringLiteral("The save folder is read-only.")},
        {"no write permission",
         [](FakeFileSystem &fs, const QString &) {
             // The write test decides the kind here. EACCES from making the directory alone would
             // give permissionDenied, as the folder check's own table shows.
             fs.failAlways(FileOp::AccessWritable, FileError::posix(EACCES));
             fs.failAlways(FileOp::MakePrivateDirectory, FileError::posix(EACCES));
         },
         SaveError::Kind::readOnlyFolder, QStringLiteral("The save folder is read-only.")},
        {"refused by the system",
         [](FakeFileSystem &fs, const QString &) {
             // The write test is left alone, so the folder looks writable and the refusal is known
             // only from the EPERM of the failed call.
             fs.failAlways(FileOp::MakePrivateDirectory, FileError::posix(EPERM));
         },
         SaveError::Kind::permissionDenied, QStringLiteral("The system didn't let Quillane save in this folder.")},
        {"full disk",
         [](FakeFileSystem &fs, const QString &) { fs.failNext(FileOp::WriteFile, FileError::posix(ENOSPC), 1); },
         SaveError::Kind::fileWriteFailed, QStringLiteral("The note couldn't be saved: No space left on device")},
        {"unlistable folder",
         [](FakeFileSystem &fs, const QString &) { fs.failAlways(FileOp::List, FileError::posix(EIO)); },
         SaveError::Kind::folderUnreadable,
         QStringLiteral("The save folder couldn't be read, so the note number can't be worked out.")},
        {"unlistable and read-only stays unreadable",
         [](FakeFileSystem &fs, const QString &) {
             // A listing that fails with EIO keeps its own error even on a read-only volume, since
             // the note number can't be worked out without the listing.
             fs.failAlways(FileOp::List, FileError::posix(EIO));
             fs.failAlways(FileOp::VolumeReadOnly, FileError::posix(EROFS));
         },
         SaveError::Kind::folderUnreadable,
         QStringLiteral("The save folder couldn't be read, so the note number can't be worked out.")},
        {"unlistable for want of permission",
         [](FakeFileSystem &fs, const QString &) {
             // A listing refused for permission is not reported as unreadable, unlike the EIO rows
             // above. The write test answers EPERM, because EACCES there stands for a read-only
             // folder.
             fs.failAlways(FileOp::List, FileError::posix(EACCES));
             fs.failAlways(FileOp::AccessWritable, FileError::posix(EPERM));
         },
         SaveError::Kind::permissionDenied, QStringLiteral("The system didn't let Quillane save in this folder.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two of the rows delete the folder. mkpath also succeeds when the folder is already
        // there, so it can run for every row.
        QDir().mkpath(folder);
        fs.clearFaults();
        fs.setBeforeCall({});
        c.arrange(fs, folder);
        const SaveResult r = save();
        // One row's hook deletes the folder, so it is dropped as soon as the save returns.
        fs.setBeforeCall({});
        // Stops the test if a save succeeds, because the checks below read r.error(), which needs
        // a failed result.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind(), c.expected);
        EXPECT_EQ(r.error().errorDescription(), c.description);
        // Where the folder was deleted there is nothing to look into. Elsewhere a failed save must
        // leave neither a visible file nor a hidden staging folder.
        if (QFileInfo::exists(folder)) {
            EXPECT_TRUE(folderContents(folder).isEmpty());
            EXPECT_TRUE(hiddenEntries(folder).isEmpty());
        }
    }
    // Checked once after the loop: roles is shared by all the rows, so a record made by any failed
    // save would show here.
    EXPECT_TRUE(roles.recorded.isEmpty());
}

// Only a file URL names a folder: another URL's path must not be taken for a local folder.
TEST_F(SaveIntoBadFolder, AURLThatIsNotAFileIsNoFolder)
{
    // The fixture's save() builds a file URL from the folder, so this test makes its own manager
    // and request.
    FileNoteManager manager = makeManager(roles, fs);
    // The URL's path is exactly the existing folder's path. Code that took the path without
    // looking at the scheme would find the folder and save into it.
    const SaveResult r = manager.save({.note = makeNote(folder),
                                       .outputFormat = OutputFormat::pdf,
                                       .documentSettings = documentSettings(),
                                       .saveFolder = QUrl(QStringLiteral("https://example.com") + folder)});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), SaveError::Kind::folderMissing);
    // Hidden entries are counted so that a staging folder would be noticed; "." and ".." are left
    // out because they are in every folder.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(roles.started.isEmpty());
}

// No fault is arranged here, so the permission bits on disk decide the outcome.
TEST_F(SaveIntoBadFolder, RealFolderWithoutWritePermissionIsReadOnly)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user; covered by the injected case";
    // Reading and entering stay allowed, so the folder can still be listed for the note number and
    // only writing is refused.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const SaveResult r = save();
    // Restored before the assertions, since a failed ASSERT leaves the function at once and the
    // folder's contents could not be removed while it is unwritable.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), SaveError::Kind::readOnlyFolder);
}

} // namespace
