#include "app/storage/JournalKey.h"
#include "app/storage/PlacementJournal.h"
#include "tests/app/storage/SaverFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"

#include "tests/support/fakes/FakeFileSystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace quillane;
using namespace saverfixtures;

namespace {

const QString callPdf = QStringLiteral("2026-01-08 01 Telephone Attendance - Call with agent.pdf");
const QString callMd = QStringLiteral("2026-01-08 01 Telephone Attendance - Call with agent.md");

// Closes the staging folders a test made in the folder to everyone but the user, as a save makes
// them, whatever the umask the test runs under.
void closeStagingFolders(const QString &folder)
{
    for (const QString &name : hiddenEntries(folder)) {
        if (name.startsWith(FileNoteManager::stagingPrefix))
            QFile::setPermissions(QDir(folder).filePath(name),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

class FileNoteManagerTest : public SaveFolderTest
{
protected:
    SaveResult save(const FileNote &note, OutputFormat format,
                    const std::optional<ExistingNoteReplacement> &existing = std::nullopt, bool index = true)
    {
        FileNoteManager manager = makeManager(roles, fs);
        return manager.save({.note = note,
                             .outputFormat = format,
                             .documentSettings = documentSettings(),
                             .saveFolder = QUrl::fromLocalFile(folder),
                             .grantedMattersFolderPath = tmp.path(),
                             .replacement = existing,
                             .indexInSpotlight = index});
    }

    // Saves a note and returns what the amending save needs to know about it.
    ExistingNoteReplacement saved(const FileNote &note, OutputFormat format)
    {
        const SaveResult r = save(note, format);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().errorDescription().toStdString());
        return {r.ok() ? r.value() : QUrl(), format};
    }

    // A new note saved as both formats with the PDF written by `pdfWriter`.
    SaveResult saveAsBoth(SavePdfWriter pdfWriter)
    {
        FileNoteManager manager(roles, roles, roles, fs, std::move(pdfWriter));
        return manager.save({.note = makeNote(folder),
                             .outputFormat = OutputFormat::both,
                             .documentSettings = documentSettings(),
                             .saveFolder = QUrl::fromLocalFile(folder),
                             .indexInSpotlight = true});
    }

    QString path(const QString &name) const { return QDir(folder).filePath(name); }
    QStringList names() const { return folderContents(folder).keys(); }
};

TEST_F(FileNoteManagerTest, NewNoteSavedAsBothIsNumberOneWithThePdfAsPrimary)
{
    roles.accessToGive = QUrl::fromLocalFile(tmp.path());
    FileNote note = makeNote(folder);
    note.durationMinutes = 48;
    note.typedDurationMinutes = 45;
    const SaveResult r = save(note, OutputFormat::both);

    ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
    EXPECT_EQ(r.value(), QUrl::fromLocalFile(path(callPdf)));
    EXPECT_EQ(names(), (QStringList{callMd, callPdf}));
    EXPECT_TRUE(readFile(path(callPdf)).startsWith("%PDF-"));
    EXPECT_TRUE(readFile(path(callMd)).contains("Spoke to the agent."));
    EXPECT_TRUE(hiddenEntries(folder).isEmpty()) << "staging folder left behind";

    // The matters folder was opened and released around the save.
    EXPECT_EQ(roles.started, QList<QUrl>{QUrl::fromLocalFile(folder)});
    EXPECT_EQ(roles.stopped, QList<QUrl>{QUrl::fromLocalFile(tmp.path())});

    ASSERT_EQ(roles.recorded.size(), 1);
    const RecentNote &recent = roles.recorded.first();
    EXPECT_EQ(recent.fileURL, r.value());
    EXPECT_EQ(recent.outputFormat, QStringLiteral("both"));
    EXPECT_EQ(recent.noteTypeName, QStringLiteral("Telephone Attendance"));
    EXPECT_EQ(recent.matterNumber, QStringLiteral("013456"));
    EXPECT_EQ(recent.clientName, QStringLiteral("SMITH John"));
    EXPECT_EQ(recent.noteTypeID, NoteType::telephoneAttendance().id());
    EXPECT_EQ(recent.attendees, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_EQ(recent.counterparty, QStringLiteral("Jane Citizen"));
    EXPECT_EQ(recent.callDirection, CallDirection::incoming);
    EXPECT_EQ(recent.createdAt, note.createdAt);
    EXPECT_EQ(recent.durationMinutes, 48);
    EXPECT_EQ(recent.typedDurationMinutes, 45);
    EXPECT_EQ(recent.matterFolderPath, folder);
    EXPECT_TRUE(recent.bookmarkData.has_value());

    ASSERT_EQ(roles.indexed.size(), 1);
    const auto &indexed = roles.indexed.first();
    EXPECT_EQ(indexed.fileURL, r.value());
    EXPECT_EQ(indexed.fallbackTitle, QStringLiteral("013456 - SMITH John - Estate of"));
    EXPECT_EQ(indexed.noteDescription, QStringLiteral("Call with agent"));
    EXPECT_EQ(indexed.authorName, QStringLiteral("Sam Lawyer"));
    EXPECT_EQ(indexed.firmName, QStringLiteral("Lawyer & Co"));
}

TEST_F(FileNoteManagerTest, NumbersFollowTheFolderAndIndexingFollowsTheSetting)
{
    tmp.writeFile(QStringLiteral("013456 - SMITH John - Estate of/2026-01-08 04 Old.pdf"), "x");
    tmp.writeFile(QStringLiteral("013456 - SMITH John - Estate of/2026-01-07 09 Other day.pdf"), "x");
    tmp.writeFile(QStringLiteral("013456 - SMITH John - Estate of/.2026-01-08 09 hidden"), "x");

    const SaveResult r = save(makeNote(folder, QString()), OutputFormat::markdown, std::nullopt, false);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().fileName(), QStringLiteral("2026-01-08 05 Telephone Attendance.md"));
    EXPECT_TRUE(roles.indexed.isEmpty());
    ASSERT_EQ(roles.recorded.size(), 1);
    EXPECT_EQ(roles.recorded.first().outputFormat, QStringLiteral("markdown"));
}

// Amending: what the folder holds afterwards, for each change of name and format.
TEST_F(FileNoteManagerTest, AmendingReplacesTheOldFilesAndKeepsTheNumber)
{
    struct Case
    {
        const char *name;
        OutputFormat before, after;
        QString newDescription;
        QStringList expected;
    };
    const QString renamedPdf = QStringLiteral("2026-01-08 01 Telephone Attendance - Call with the agent.pdf");
    const QString renamedMd = QStringLiteral("2026-01-08 01 Telephone Attendance - Call with the agent.md");
    const QList<Case> cases = {
        {"same name in place", OutputFormat::pdf, OutputFormat::pdf, QStringLiteral("Call with agent"), {callPdf}},
        {"new description", OutputFormat::pdf, OutputFormat::pdf, QStringLiteral("Call with the agent"), {renamedPdf}},
        {"both to pdf drops the markdown",
         OutputFormat::both,
         OutputFormat::pdf,
         QStringLiteral("Call with agent"),
         {callPdf}},
        {"pdf to both adds markdown",
         OutputFormat::pdf,
         OutputFormat::both,
         QStringLiteral("Call with agent"),
         {callMd, callPdf}},
        {"both renamed",
         OutputFormat::both,
         OutputFormat::both,
         QStringLiteral("Call with the agent"),
         {renamedMd, renamedPdf}},
        {"markdown to pdf", OutputFormat::markdown, OutputFormat::pdf, QStringLiteral("Call with agent"), {callPdf}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const ExistingNoteReplacement existing = saved(makeNote(folder), c.before);
        tmp.writeFile(QStringLiteral("013456 - SMITH John - Estate of/2026-01-08 02 Unrelated.pdf"), "keep");
        const SaveResult r = save(makeNote(folder, c.newDescription, QStringLiteral("Amended body.")), c.after,
                                  existing);
        ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();

        QStringList expected = c.expected;
        expected.append(QStringLiteral("2026-01-08 02 Unrelated.pdf"));
        expected.sort();
        EXPECT_EQ(names(), expected);
        EXPECT_EQ(readFile(path(QStringLiteral("2026-01-08 02 Unrelated.pdf"))), "keep");
        for (const QString &n : c.expected)
            EXPECT_TRUE(readFile(path(n)).contains("Amended body.")) << n.toStdString();
        EXPECT_TRUE(hiddenEntries(folder).isEmpty());
    }
}

TEST_F(FileNoteManagerTest, AmendedNoteWithANewDateTakesTheNextNumberOfThatDate)
{
    tmp.writeFile(QStringLiteral("013456 - SMITH John - Estate of/2026-01-09 01 Earlier.pdf"), "x");
    const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::pdf);
    FileNote amended = makeNote(folder);
    amended.createdAt = QDateTime(QDate(2026, 1, 9), QTime(9, 0));
    const SaveResult r = save(amended, OutputFormat::pdf, existing);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().fileName(), QStringLiteral("2026-01-09 02 Telephone Attendance - Call with agent.pdf"));
    EXPECT_FALSE(QFile::exists(path(callPdf)));
}

TEST_F(FileNoteManagerTest, ATakenNameLeadsToOneRenumbering)
{
    // The amended note keeps number 1, but its new name belongs to another file.
    const ExistingNoteReplacement existing = saved(makeNote(folder, QStringLiteral("First")), OutputFormat::pdf);
    tmp.writeFile(QStringLiteral("013456 - SMITH John - Estate of/") + callPdf, "someone else's");
    tmp.writeFile(QStringLiteral("013456 - SMITH John - Estate of/2026-01-08 03 Later.pdf"), "x");

    const SaveResult r = save(makeNote(folder), OutputFormat::pdf, existing);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().fileName(), QStringLiteral("2026-01-08 04 Telephone Attendance - Call with agent.pdf"));
    EXPECT_EQ(readFile(path(callPdf)), "someone else's");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("2026-01-08 01 Telephone Attendance - First.pdf"))));
}

TEST_F(FileNoteManagerTest, ANameStillTakenAfterRenumberingIsRefusedAndNothingChanges)
{
    const ExistingNoteReplacement existing = saved(makeNote(folder, QStringLiteral("First")), OutputFormat::pdf);
    tmp.writeFile(QStringLiteral("013456 - SMITH John - Estate of/") + callPdf, "someone else's");
    // Another writer takes the renumbered name between the listing and the check.
    const QString second = path(QStringLiteral("2026-01-08 02 Telephone Attendance - Call with agent.pdf"));
    bool relisted = false;
    fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
        if (call.op == FileOp::List && call.path == folder)
            relisted = true; // the numbering listing (the rescue look-up goes through listHidden first)
        if (call.op == FileOp::Stat && call.path == second && relisted) {
            QFile f(second);
            f.open(QIODevice::WriteOnly);
        }
    });
    const auto before = folderContents(folder);
    const SaveResult r = save(makeNote(folder), OutputFormat::pdf, existing);
    fs.setBeforeCall({});

    ASSERT_FALSE(r.ok());
    ASSERT_EQ(r.error().kind(), SaveError::Kind::fileWriteFailed);
    EXPECT_EQ(r.error().error()->domain, FileError::Domain::Internal);
    EXPECT_EQ(r.error().error()->code, 1);
    EXPECT_EQ(r.error().errorDescription(),
              QStringLiteral("The note couldn't be saved: An unrelated file already exists at 2026-01-08 02 "
                             "Telephone Attendance - Call with agent.pdf. Refusing to overwrite."));
    QFile::remove(second);
    EXPECT_EQ(folderContents(folder), before);
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
    EXPECT_TRUE(roles.recorded.size() == 1) << "the failed save recorded nothing";
}

TEST_F(FileNoteManagerTest, PdfFailureWritesNothingEvenForBoth)
{
    for (const std::optional<QString> &reason :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("Too long."))}) {
        const SaveResult r = saveAsBoth(failingPdfWriter(reason));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), SaveError::pdfGenerationFailed(reason));
        EXPECT_EQ(r.error().errorDescription(), reason.value_or(QStringLiteral("The PDF couldn't be created.")));
        EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    EXPECT_TRUE(roles.started.isEmpty()) << "nothing to write, so no access was opened";
}

TEST_F(FileNoteManagerTest, AWriterThatCantBeLoadedFailsTheSaveAsAPdfThatCouldNotBeMade)
{
    const testsupport::TempDir noParts;
    const SaveResult r = saveAsBoth(notePdfWriter(QStringList{noParts.path()}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), SaveError::Kind::pdfGenerationFailed);
    EXPECT_EQ(r.error().errorDescription(), QStringLiteral("The PDF couldn't be created: the PDF writer couldn't be "
                                                           "loaded (libquillane-pdf.so is not installed)."));
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(FileNoteManagerTest, NoOutputFailsWithoutTouchingTheAmendedNote)
{
    const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::pdf);
    const auto before = folderContents(folder);
    FileNoteManager manager = makeManager(roles, fs);
    const SaveResult r = FileNoteManagerProbe::writeNote(manager, std::nullopt, std::nullopt, makeNote(folder), folder,
                                                         OutputFormat::pdf, existing, false);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().errorDescription(),
              QStringLiteral("The note couldn't be saved: No note output was generated to save."));
    EXPECT_EQ(folderContents(folder), before);
}

TEST_F(FileNoteManagerTest, FailedSecondMovePutsEverythingBack)
{
    const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::both);
    const auto before = folderContents(folder);
    // Same names: the new PDF is swapped in for the old one (exchange 0) and the Markdown file
    // fails to be (exchange 1).
    fs.failNext(FileOp::Exchange, FileError::posix(EIO), 1);
    const SaveResult r = save(makeNote(folder, QStringLiteral("Call with agent"), QStringLiteral("New")),
                              OutputFormat::both, existing);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), SaveError::Kind::fileWriteFailed);
    // The system's text for EIO, "Input/output error", holds a slash, so it is not shown.
    EXPECT_EQ(r.error().errorDescription(), QStringLiteral("The note couldn't be saved."));
    EXPECT_EQ(folderContents(folder), before);
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
}

// A note saved as both is amended under a new name: its journal is put in place (move 0), the new
// PDF and Markdown file go in (moves 1 and 2), the old Markdown file is set aside (move 3) and
// setting aside the old PDF fails (move 4), so the old Markdown file has to go back (move 5), which
// fails too. The rescue (move 6 on) brings it back.
TEST_F(FileNoteManagerTest, BackupThatCannotGoBackIsRescuedUnderItsOwnNameOrAFreeOne)
{
    struct Case
    {
        const char *name;
        bool ownNameTaken;
        QString rescuedAs;
    };
    const QList<Case> cases = {
        {"own name free", false, callMd},
        {"own name and first rescue name taken", true,
         QStringLiteral("2026-01-08 01 Telephone Attendance - Call with agent (recovered) 2.md")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::both);
        const QByteArray old = readFile(path(callMd));
        fs.failNext(FileOp::Move, FileError::posix(EIO), 4);
        if (c.ownNameTaken) {
            tmp.writeFile(QStringLiteral("013456 - SMITH John - Estate of/2026-01-08 01 Telephone Attendance - Call "
                                         "with agent (recovered).md"),
                          "taken");
            // Someone takes the name while the save rolls back: putting the old file back fails.
            bool taken = false;
            fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
                if (!taken && call.op == FileOp::Move && call.path.contains(QStringLiteral("/bak-"))) {
                    taken = true;
                    QFile f(path(callMd));
                    f.open(QIODevice::WriteOnly);
                    f.write("someone else's");
                }
            });
        } else {
            fs.failNext(FileOp::Move, FileError::posix(EIO), 0);
        }
        const SaveResult r = save(makeNote(folder, QStringLiteral("Call with the agent"), QStringLiteral("New")),
                                  OutputFormat::both, existing);
        fs.setBeforeCall({});
        fs.clearFaults();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(readFile(path(c.rescuedAs)), old);
        EXPECT_TRUE(QFile::exists(path(callPdf)));
        EXPECT_TRUE(hiddenEntries(folder).isEmpty());
    }
}

TEST_F(FileNoteManagerTest, BackupThatCannotBeRescuedIsKeptAndRescuedByTheNextSave)
{
    const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::both);
    const QByteArray old = readFile(path(callMd));
    fs.failNext(FileOp::Move, FileError::posix(EIO), 4); // setting aside the old PDF
    fs.failNext(FileOp::Move, FileError::posix(EIO), 0); // putting the old Markdown file back
    fs.failNext(FileOp::Move, FileError::posix(EIO), 0); // rescuing it
    const SaveResult r = save(makeNote(folder, QStringLiteral("Call with the agent"), QStringLiteral("New")),
                              OutputFormat::both, existing);
    ASSERT_FALSE(r.ok());
    const QStringList hidden = hiddenEntries(folder);
    ASSERT_EQ(hidden.size(), 1) << "the staging folder holds the only copy and must stay";
    EXPECT_TRUE(hidden.first().startsWith(FileNoteManager::stagingPrefix));
    EXPECT_EQ(names(), QStringList{callPdf});

    const SaveResult next = save(makeNote(folder, QStringLiteral("Another")), OutputFormat::pdf);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(readFile(path(callMd)), old) << "rescued under its own name, which is free";
    EXPECT_EQ(next.value().fileName(), QStringLiteral("2026-01-08 02 Telephone Attendance - Another.pdf"));
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
}

TEST_F(FileNoteManagerTest, OnlyNumberedRegularFilesAreReplaced)
{
    const QString other = tmp.mkdir(QStringLiteral("elsewhere"));
    tmp.writeFile(QStringLiteral("elsewhere/contract.pdf"), "precious");
    tmp.writeFile(QStringLiteral("elsewhere/2026-01-08 01 Linked.pdf"), "target of link");
    QFile::link(QDir(other).filePath(QStringLiteral("2026-01-08 01 Linked.pdf")),
                path(QStringLiteral("2026-01-08 03 Link.pdf")));
    tmp.mkdir(QStringLiteral("013456 - SMITH John - Estate of/2026-01-08 05 Folder.pdf"));

    struct Case
    {
        const char *name;
        QString target;
    };
    const QList<Case> cases = {
        {"file without a note number", QDir(other).filePath(QStringLiteral("contract.pdf"))},
        {"link", path(QStringLiteral("2026-01-08 03 Link.pdf"))},
        {"folder", path(QStringLiteral("2026-01-08 05 Folder.pdf"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SaveResult r = save(makeNote(folder, QStringLiteral("Amended %1").arg(QLatin1String(c.name))),
                                  OutputFormat::pdf,
                                  ExistingNoteReplacement{QUrl::fromLocalFile(c.target), OutputFormat::pdf});
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(QFileInfo::exists(c.target));
    }
    EXPECT_EQ(readFile(QDir(other).filePath(QStringLiteral("contract.pdf"))), "precious");
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("2026-01-08 03 Link.pdf"))).isSymLink());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("2026-01-08 05 Folder.pdf"))).isDir());
}

TEST_F(FileNoteManagerTest, UnreadableCanonicalPathsNeverMatch)
{
    // Both files of a note saved as both are replaced in place while no canonical path can be
    // read: each must replace its own old file, not the other one.
    const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::both);
    fs.failAlways(FileOp::CanonicalPath, FileError::posix(EIO));
    const SaveResult r = save(makeNote(folder, QStringLiteral("Call with agent"), QStringLiteral("New body.")),
                              OutputFormat::both, existing);
    ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
    EXPECT_EQ(names(), (QStringList{callMd, callPdf}));
    EXPECT_TRUE(readFile(path(callMd)).contains("New body."));
}

TEST_F(FileNoteManagerTest, AmendedNoteReachedThroughALinkedFolderIsReplacedNotDuplicated)
{
    const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::pdf);
    const QString alias = tmp.filePath(QStringLiteral("alias"));
    ASSERT_TRUE(QFile::link(folder, alias));
    const ExistingNoteReplacement viaAlias{QUrl::fromLocalFile(QDir(alias).filePath(callPdf)), OutputFormat::pdf};
    const SaveResult r = save(makeNote(folder, QStringLiteral("Call with agent"), QStringLiteral("New body.")),
                              OutputFormat::pdf, viaAlias);
    ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
    EXPECT_EQ(names(), QStringList{callPdf});
    EXPECT_TRUE(readFile(path(callPdf)).contains("New body."));
    Q_UNUSED(existing);
}

TEST_F(FileNoteManagerTest, ReplacementTargetsFollowTheFormat)
{
    const QUrl primary = QUrl::fromLocalFile(QStringLiteral("/m/2026-01-08 01 A.pdf"));
    EXPECT_EQ(FileNoteManager::replacementTargets({primary, OutputFormat::pdf}), QSet<QUrl>{primary});
    EXPECT_EQ(FileNoteManager::replacementTargets({primary, OutputFormat::both}),
              (QSet<QUrl>{primary, QUrl::fromLocalFile(QStringLiteral("/m/2026-01-08 01 A.md"))}));
    EXPECT_EQ(ExistingNoteReplacement::formatFromStoredText(QStringLiteral("markdown")), OutputFormat::markdown);
    EXPECT_EQ(ExistingNoteReplacement::formatFromStoredText(QStringLiteral("BOTH")), OutputFormat::pdf);
}

// Names of up to 255 bytes are allowed, so an amended note's name may be that long: nothing the
// saver names for its own use may grow past it.
TEST_F(FileNoteManagerTest, NotesWithTheLongestNamesCanBeAmended)
{
    const QString longDescription = QString(300, QChar(u'\u00E9')); // two bytes each: cut to fit
    struct Case
    {
        const char *name;
        QString newDescription;
    };
    const QList<Case> cases = {
        {"same name, replaced in place", longDescription},
        {"new name, old one set aside", QString(300, QLatin1Char('x'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const ExistingNoteReplacement existing = saved(makeNote(folder, longDescription), OutputFormat::both);
        ASSERT_GT(existing.primaryFileURL.fileName().toUtf8().size(), 214);
        const SaveResult r = save(makeNote(folder, c.newDescription, QStringLiteral("Amended body.")),
                                  OutputFormat::both, existing);
        ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
        EXPECT_EQ(names().size(), 2);
        for (const QString &n : names())
            EXPECT_TRUE(readFile(path(n)).contains("Amended body."));
        EXPECT_TRUE(hiddenEntries(folder).isEmpty());
    }
}

// The same-name replacement must never leave the folder without the note: it is one swap, with
// no moment when the old file is gone and the new one not yet there.
TEST_F(FileNoteManagerTest, SameNameIsReplacedInOneSwap)
{
    const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::pdf);
    bool noteAlwaysThere = true;
    fs.setBeforeCall(
        [&](const FakeFileSystem::Call &) { noteAlwaysThere = noteAlwaysThere && QFile::exists(path(callPdf)); });
    fs.resetTrace();
    const SaveResult r = save(makeNote(folder, QStringLiteral("Call with agent"), QStringLiteral("New")),
                              OutputFormat::pdf, existing);
    fs.setBeforeCall({});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(noteAlwaysThere);
    int swaps = 0;
    for (const auto &call : fs.calls())
        swaps += call.op == FileOp::Exchange;
    EXPECT_EQ(swaps, 1);
    EXPECT_TRUE(readFile(path(callPdf)).contains("New"));
}

// An amendment built from the note as it was: replaced while every file of the note still is
// what it was, refused untouched when either file was rewritten, edited, removed or swapped for
// a copy with the same size and time.
TEST_F(FileNoteManagerTest, AmendmentReplacesOnlyANoteStillAsItWas)
{
    struct Case
    {
        const char *name;
        std::function<void()> change; // what happens to the note after the amendment began
        bool replaced;
    };
    auto rewrite = [this](const QString &name, const QByteArray &bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const QList<Case> cases = {
        {"unchanged", [] {}, true},
        {"pdf rewritten", [&] { rewrite(callPdf, "%PDF-1.7 edited elsewhere"); }, false},
        {"markdown twin edited", [&] { rewrite(callMd, "Edited in a text editor."); }, false},
        {"markdown twin removed", [&] { ASSERT_TRUE(QFile::remove(path(callMd))); }, false},
        {"pdf swapped for a copy of the same size and time",
         [&] {
             const QString copy = path(QStringLiteral(".copy"));
             ASSERT_TRUE(QFile::copy(path(callPdf), copy));
             QFile original(path(callPdf));
             ASSERT_TRUE(original.open(QIODevice::ReadOnly));
             const QDateTime time = original.fileTime(QFileDevice::FileModificationTime);
             original.close();
             QFile c(copy);
             ASSERT_TRUE(c.open(QIODevice::ReadWrite));
             ASSERT_TRUE(c.setFileTime(time, QFileDevice::FileModificationTime));
             c.close();
             ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path(callPdf)).constData()), 0);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::both);
        existing.expectedFiles = NoteFilesStamp::read(standardizedPath(existing.primaryFileURL), OutputFormat::both);
        c.change();
        const QMap<QString, QByteArray> before = folderContents(folder);
        roles.recorded.clear();

        const SaveResult r = save(makeNote(folder, QStringLiteral("Call with agent"), QStringLiteral("Amended body.")),
                                  OutputFormat::both, existing);
        if (c.replaced) {
            ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
            EXPECT_TRUE(readFile(path(callMd)).contains("Amended body."));
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), SaveError::noteChanged());
        EXPECT_EQ(folderContents(folder), before);
        EXPECT_TRUE(hiddenEntries(folder).isEmpty());
        EXPECT_TRUE(roles.recorded.isEmpty());
    }
}

// An editor saves a file of the note (writes a file beside it, then renames it over the note) at
// any one step of an amendment begun from the note as it was: whenever it lands, the edit stands
// under its name afterwards. Landing before the amendment replaced that file, the amendment is
// refused as a note changed meanwhile and the note's other files are as they were (the file the
// edit replaced may come back beside it as a recovered copy, never in its place); landing after,
// the amendment stands, and the edit, being later, over it. On a volume that swaps files and on
// one that can't, and for a note given a new name, whose old files are moved aside.
TEST_F(FileNoteManagerTest, AnEditorsSaveAtAnyStepOfAnAmendmentIsKept)
{
    struct Case
    {
        const char *name;
        QString edited; // the note's file the editor saves
        QString description;
        bool canSwap;
    };
    const QString sameDescription = QStringLiteral("Call with agent");
    const QList<Case> cases = {
        {"the Markdown twin", callMd, sameDescription, true},
        {"the PDF", callPdf, sameDescription, true},
        {"the Markdown twin, on a volume that can't swap", callMd, sameDescription, false},
        {"the Markdown twin of a note given a new name", callMd, QStringLiteral("Renamed"), true},
    };
    const QByteArray edit = "Edited in a text editor.";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Saves the note, then amends it with the editor's save landing before call `editAt` of the
        // amendment reaches the volume, or the next one should that call fail (never, for -1); the
        // amendment's count of calls.
        QMap<QString, QByteArray> before;
        const auto amend = [&](int editAt) -> std::pair<SaveResult, int> {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::both);
            existing.expectedFiles = NoteFilesStamp::read(standardizedPath(existing.primaryFileURL),
                                                          OutputFormat::both);
            before = folderContents(folder);
            roles.recorded.clear();
            if (!c.canSwap)
                fs.failAlways(FileOp::Exchange, FileError::posix(EINVAL));
            fs.resetTrace();
            bool editorSaved = editAt < 0;
            fs.setBeforeCall([&](const FakeFileSystem::Call &) {
                if (editorSaved || fs.callCount() - 1 < editAt)
                    return;
                editorSaved = true;
                const QString beside = path(QStringLiteral(".editor-save"));
                QFile file(beside);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(edit);
                file.close();
                ASSERT_EQ(
                    ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path(c.edited)).constData()), 0);
            });
            const SaveResult r = save(makeNote(folder, c.description, QStringLiteral("Amended body.")),
                                      OutputFormat::both, existing);
            fs.setBeforeCall({});
            fs.clearFaults();
            return {r, fs.callCount()};
        };
        const auto [unedited, steps] = amend(-1);
        ASSERT_TRUE(unedited.ok()) << unedited.error().errorDescription().toStdString();

        int refused = 0;
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE(step);
            const SaveResult r = amend(step).first;
            const QMap<QString, QByteArray> after = folderContents(folder);
            EXPECT_EQ(after.value(c.edited).toStdString(), edit.toStdString()) << "the edit stands under its name";
            EXPECT_TRUE(hiddenEntries(folder).isEmpty());
            if (r.ok()) {
                for (const QString &name : NoteFilesStamp::notePaths(r.value().toLocalFile(), OutputFormat::both)) {
                    if (QFileInfo(name).fileName() != c.edited) {
                        EXPECT_TRUE(readFile(name).contains("Amended body."));
                    }
                }
                continue;
            }
            ++refused;
            EXPECT_EQ(r.error(), SaveError::noteChanged());
            EXPECT_TRUE(roles.recorded.isEmpty());
            QMap<QString, QByteArray> expected = before;
            expected.insert(c.edited, edit);
            QMap<QString, QByteArray> kept = after;
            for (auto it = kept.begin(); it != kept.end();) {
                if (!it.key().contains(QStringLiteral("(recovered)"))) {
                    ++it;
                    continue;
                }
                EXPECT_EQ(it.value(), before.value(c.edited)) << "only the file the edit replaced comes back";
                it = kept.erase(it);
            }
            EXPECT_EQ(kept, expected);
        }
        // The edit landed both before and after the amendment's replacements.
        EXPECT_GT(refused, 0);
        EXPECT_LT(refused, steps);
    }
}

// Before a save moves its files in, the recorder learns what they will be there and all it will
// record and index, so that a save cut short in the middle can later be recorded as it would have
// been, and told from an edit made elsewhere. New notes too: one cut short after its first move was
// never recorded.
TEST_F(FileNoteManagerTest, EverySaveAnnouncesWhatItWillRecordBeforeMovingItsFilesIn)
{
    struct Case
    {
        const char *name;
        bool amend;
        OutputFormat format;
        bool index;
    };
    const Case cases[] = {
        {"an amendment", true, OutputFormat::both, true},
        {"a new note", false, OutputFormat::both, true},
        {"a new note of one file, not indexed", false, OutputFormat::markdown, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        std::optional<ExistingNoteReplacement> existing;
        if (c.amend)
            existing = saved(makeNote(folder), c.format);
        roles.pending.clear();
        roles.recorded.clear();
        std::optional<NoteFilesStamp> atFirstMove;
        fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
            // The journal's own move into place comes first and changes nothing in the folder.
            if (!atFirstMove && (call.op == FileOp::Exchange || call.op == FileOp::Move)
                && !call.path.contains(PlacementJournal::fileName)) {
                atFirstMove = NoteFilesStamp::read(QStringList{path(callPdf), path(callMd)});
                EXPECT_EQ(roles.pending.size(), 1) << "announced before the first move";
            }
        });
        const SaveResult r = save(makeNote(folder, QStringLiteral("Call with agent"), QStringLiteral("New")), c.format,
                                  existing, c.index);
        fs.setBeforeCall({});
        ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
        ASSERT_EQ(roles.pending.size(), 1);
        const PendingSave &pending = roles.pending.first();
        EXPECT_EQ(pending.amendedURL, existing ? std::optional<QUrl>(existing->primaryFileURL) : std::nullopt);
        EXPECT_EQ(pending.note.fileURL, r.value());
        EXPECT_EQ(pending.note.bodyText, QStringLiteral("New"));
        EXPECT_TRUE(pending.files.standsAt(NoteFilesStamp::notePaths(r.value().toLocalFile(), c.format)));
        for (const NoteFilesStamp::File &file : pending.files.files())
            EXPECT_FALSE(file.contentDigest.isEmpty()) << "named by the bytes, which a remount keeps";
        EXPECT_TRUE(pending.stagingPath.startsWith(folder + QStringLiteral("/.quillane-staging-")));
        ASSERT_TRUE(atFirstMove);
        EXPECT_NE(*atFirstMove, NoteFilesStamp::read(QStringList{path(callPdf), path(callMd)}))
            << "told while the new files were still staged";
        // What the save itself then recorded and indexed, announced.
        ASSERT_EQ(roles.recorded.size(), 1);
        RecentNote recorded = roles.recorded.first();
        EXPECT_TRUE(recorded.bookmarkData);
        recorded.bookmarkData.reset();
        EXPECT_EQ(pending.note, recorded);
        const std::optional<PendingSave::Indexing> indexing =
            c.index ? std::optional(PendingSave::Indexing{QStringLiteral("013456 - SMITH John - Estate of"),
                                                          QStringLiteral("Sam Lawyer"), QStringLiteral("Lawyer & Co")})
                    : std::nullopt;
        EXPECT_EQ(pending.indexing, indexing);
    }
}

// A volume that can't swap: the old file goes aside and the new one in, as two steps.
TEST_F(FileNoteManagerTest, VolumeThatCannotSwapStillReplaces)
{
    const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::both);
    fs.failAlways(FileOp::Exchange, FileError::posix(EINVAL));
    const SaveResult r = save(makeNote(folder, QStringLiteral("Call with agent"), QStringLiteral("New")),
                              OutputFormat::both, existing);
    ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
    EXPECT_EQ(names(), (QStringList{callMd, callPdf}));
    EXPECT_TRUE(readFile(path(callMd)).contains("New"));
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
}

// Seals a journal for the staging folder `stagingName` of `folder` with the user's key, and puts it
// there.
void plantSealedJournal(const QString &folder, const QString &stagingName, PlacementJournal journal)
{
    journal.digest = JournalKey::load()->digest(folder, stagingName, journal.signedBytes());
    const QString path = QDir(folder).filePath(stagingName + u'/' + PlacementJournal::fileName);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(journal.toJson());
}

// What a save that died leaves behind, as start-up finds it: the notes it had set aside come back
// under their own names where those are free; a save whose files all stand leaves nothing to bring
// back, whatever its folder is named; a folder without a journal is no save's that can be told, and
// stays as it is.
TEST_F(FileNoteManagerTest, StartUpRescuesWhatDeadSavesSetAside)
{
    const QString other = tmp.mkdir(QStringLiteral("Other matter"));
    const QString stem = QStringLiteral("2026-01-08 01 Telephone Attendance - Call with agent");
    const QString dir = QStringLiteral("013456 - SMITH John - Estate of/");
    const QString staged = QStringLiteral("0B2D6A5E-6A4E-4C1B-9F0C-3D2A1B0C9E8F.pdf");
    // Died after setting the note aside, its new file still staged; the note's own name is free.
    tmp.writeFile(dir + QStringLiteral(".quillane-staging-a1b2c3/bak-d4e5f6/") + stem + QStringLiteral(".pdf"),
                  "old pdf");
    tmp.writeFile(dir + QStringLiteral(".quillane-staging-a1b2c3/") + staged, "staged");
    plantSealedJournal(
        folder, QStringLiteral(".quillane-staging-a1b2c3"),
        {.placements = {{staged, QStringLiteral("2026-01-08 01 New.pdf"), NoteFilesStamp::File::ofBytes("staged")}}});
    // An older save's form of a set-aside file, whose own name is taken now.
    tmp.writeFile(dir + stem + QStringLiteral(".md"), "someone else's");
    tmp.writeFile(dir + QStringLiteral(".quillane-staging-g7h8i9/") + stem
                      + QStringLiteral(".md.bak.0B2D6A5E-6A4E-4C1B-9F0C-3D2A1B0C9E8F"),
                  "old md");
    plantSealedJournal(folder, QStringLiteral(".quillane-staging-g7h8i9"), {});
    // Finished, and died while tidying up: what it holds was replaced. Earlier versions marked such
    // a folder finished by its name.
    tmp.writeFile(dir + QStringLiteral("2026-01-08 02 Replacing.pdf"), "replacing");
    tmp.writeFile(dir + QStringLiteral(".quillane-staging-j1k2l3/bak-m4n5o6/2026-01-08 02 Replaced.pdf"), "gone");
    plantSealedJournal(folder, QStringLiteral(".quillane-staging-j1k2l3"),
                       {.placements = {{staged, QStringLiteral("2026-01-08 02 Replacing.pdf"),
                                        NoteFilesStamp::File::ofBytes("replacing")}},
                        .replaced = {{path(QStringLiteral("2026-01-08 02 Replaced.pdf")), {}}}});
    ASSERT_TRUE(QDir().rename(path(QStringLiteral(".quillane-staging-j1k2l3")),
                              path(QStringLiteral(".quillane-staging-j1k2l3.done"))));
    tmp.writeFile(QStringLiteral("Other matter/.quillane-staging-p7q8r9/bak-s1t2u3/2026-01-08 05 Elsewhere.pdf"),
                  "other");
    plantSealedJournal(other, QStringLiteral(".quillane-staging-p7q8r9"), {});
    // No journal.
    tmp.writeFile(dir + QStringLiteral(".quillane-staging-v4w5x6/bak-y7z8a9/2026-01-08 07 Kept.pdf"), "kept");
    closeStagingFolders(folder);
    closeStagingFolders(other);

    FileNoteManager::rescueUnfinishedSaves(
        {QUrl::fromLocalFile(folder), QUrl::fromLocalFile(folder + QStringLiteral("/")), QUrl::fromLocalFile(other),
         QUrl::fromLocalFile(tmp.filePath(QStringLiteral("missing"))), QUrl(QStringLiteral("https://example.com/x"))},
        fs, std::chrono::milliseconds(0));

    EXPECT_EQ(folderContents(folder),
              (QMap<QString, QByteArray>{{stem + QStringLiteral(".pdf"), "old pdf"},
                                         {stem + QStringLiteral(".md"), "someone else's"},
                                         {stem + QStringLiteral(" (recovered).md"), "old md"},
                                         {QStringLiteral("2026-01-08 02 Replacing.pdf"), "replacing"}}));
    EXPECT_EQ(hiddenEntries(folder), QStringList{QStringLiteral(".quillane-staging-v4w5x6")});
    EXPECT_EQ(readFile(path(QStringLiteral(".quillane-staging-v4w5x6/bak-y7z8a9/2026-01-08 07 Kept.pdf"))), "kept");
    EXPECT_EQ(folderContents(other),
              (QMap<QString, QByteArray>{{QStringLiteral("2026-01-08 05 Elsewhere.pdf"), "other"}}));
    EXPECT_TRUE(hiddenEntries(other).isEmpty());
}

// A save that died between the two files of a note left its PDF in place and its Markdown file
// staged. Should a step of finishing it fail, nothing is lost: the staging folder stays, and the
// next rescue finishes the note.
TEST_F(FileNoteManagerTest, AHalfPlacedNoteThatCannotBeFinishedYetIsFinishedLater)
{
    const QString staging = QStringLiteral("013456 - SMITH John - Estate of/.quillane-staging-a1b2c3/");
    const QString placedPdf = tmp.writeFile(QStringLiteral("013456 - SMITH John - Estate of/") + callPdf, "new pdf");
    const QString stagedMd = tmp.writeFile(staging + QStringLiteral("0B2D6A5E.md"), "new md");
    const auto stampOf = [](const QString &file) { return NoteFilesStamp::read(QStringList{file}).files().first(); };
    PlacementJournal journal;
    journal.placements = {{QStringLiteral("C4F1A9E2.pdf"), callPdf, stampOf(placedPdf)},
                          {QStringLiteral("0B2D6A5E.md"), callMd, stampOf(stagedMd)}};
    journal.digest = JournalKey::load()->digest(folder, QStringLiteral(".quillane-staging-a1b2c3"),
                                                journal.signedBytes());
    tmp.writeFile(staging + PlacementJournal::fileName, journal.toJson());
    closeStagingFolders(folder);

    fs.failNext(FileOp::Move, FileError::posix(EIO));
    FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, fs, std::chrono::milliseconds(0));
    EXPECT_EQ(names(), QStringList{callPdf});
    EXPECT_EQ(hiddenEntries(folder), QStringList{QStringLiteral(".quillane-staging-a1b2c3")});

    FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, fs, std::chrono::milliseconds(0));
    EXPECT_EQ(folderContents(folder), (QMap<QString, QByteArray>{{callPdf, "new pdf"}, {callMd, "new md"}}));
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
}

// Gives the folder a default ACL that lets the owner, the group, everyone else and a colleague (4321)
// read and write what is made in it, as setfacl -d would, written as the kernel stores it.
bool setDefaultAclForAll(const QString &folder)
{
    struct Entry
    {
        quint16 tag, permissions;
        quint32 id;
    };
    constexpr quint32 undefined = 0xFFFFFFFF;
    const Entry entries[] = {{0x01, 7, undefined},  // the owner
                             {0x02, 7, 4321},       // a colleague
                             {0x04, 7, undefined},  // the group
                             {0x10, 7, undefined},  // the mask
                             {0x20, 7, undefined}}; // everyone else
    QByteArray acl;
    const quint32 version = 2;
    acl.append(reinterpret_cast<const char *>(&version), sizeof version);
    for (const Entry &e : entries) {
        acl.append(reinterpret_cast<const char *>(&e.tag), sizeof e.tag);
        acl.append(reinterpret_cast<const char *>(&e.permissions), sizeof e.permissions);
        acl.append(reinterpret_cast<const char *>(&e.id), sizeof e.id);
    }
    return ::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_default", acl.constData(),
                      size_t(acl.size()), 0)
           == 0;
}

// The folders a firm shares: set-group-ID folders, whose bit every folder made in them takes on, and
// shares and disks that show bits and an owner of their own on every folder, whatever it was made
// with. Each takes a note, its amendment and the rescue of a save cut short between its two files,
// and keeps no staging folder after any of them.
TEST(SharedSaveFolder, TakesNotesAmendmentsAndRescues)
{
    struct Case
    {
        const char *name;
        mode_t mode;              // of a folder on the local disk
        QStringList shareOptions; // else a share shown so
        bool defaultAcl = false;  // the local folder passes a default ACL on: everyone may write
    };
    const Case cases[] = {
        {"a local folder 0775", 0775, {}},
        {"a set-group-ID folder 2775", 02775, {}},
        {"a set-group-ID folder 2755", 02755, {}},
        {"a set-group-ID folder with the sticky bit 3775", 03775, {}},
        {"a set-group-ID folder with a default ACL for all and a colleague", 02775, {}, true},
        {"a share showing every folder 0755, owned by another", 0, {"--shown-mode", "0755", "--shown-owner", "4321"}},
        {"a share showing every folder 0777", 0, {"--shown-mode", "0777"}},
        {"a share showing every folder 2775, owned by root", 0, {"--shown-mode", "2775", "--shown-owner", "0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir tmp;
        std::unique_ptr<testsupport::UnansweringShare> share;
        QString folder;
        if (c.shareOptions.isEmpty()) {
            folder = tmp.mkdir(QStringLiteral("Matter/Correspondence"));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
            if (c.defaultAcl) {
                ASSERT_TRUE(setDefaultAclForAll(folder)) << std::strerror(errno);
            }
        } else {
            share = std::make_unique<testsupport::UnansweringShare>(QStringList{QStringLiteral("--writable")}
                                                                    + c.shareOptions);
            if (!share->skipReason().isEmpty()) {
                std::printf("skipped %s: %s\n", c.name, qPrintable(share->skipReason()));
                continue;
            }
            ASSERT_TRUE(QDir(share->server()).mkpath(QStringLiteral("Matter/Correspondence")));
            folder = share->mountPoint() + QStringLiteral("/Matter/Correspondence");
        }
        RecordingRoles roles;
        FileNoteManager manager = makeManager(roles);
        const auto save = [&](const FileNote &note, const std::optional<ExistingNoteReplacement> &existing) {
            return manager.save({.note = note,
                                 .outputFormat = OutputFormat::both,
                                 .documentSettings = documentSettings(),
                                 .saveFolder = QUrl::fromLocalFile(folder),
                                 .replacement = existing});
        };
        const SaveResult first = save(makeNote(folder), std::nullopt);
        ASSERT_TRUE(first.ok()) << first.error().errorDescription().toStdString();
        const SaveResult amended = save(
            makeNote(folder, QStringLiteral("Call with agent"), QStringLiteral("Agent rang back.")),
            ExistingNoteReplacement{first.value(), OutputFormat::both});
        ASSERT_TRUE(amended.ok()) << amended.error().errorDescription().toStdString();
        EXPECT_TRUE(readFile(QDir(folder).filePath(callMd)).contains("Agent rang back."));
        EXPECT_TRUE(hiddenEntries(folder).isEmpty()) << hiddenEntries(folder).join(u',').toStdString();

        // Cut short with its PDF in place and its Markdown file still staged.
        const QString staging = QStringLiteral(".quillane-staging-a1b2c3");
        const QString second = QStringLiteral("2026-01-08 02 Telephone Attendance - Second call");
        ASSERT_TRUE(QDir(folder).mkdir(staging));
        const QString placedPdf = QDir(folder).filePath(second + QStringLiteral(".pdf"));
        const QString stagedMd = QDir(folder).filePath(staging + QStringLiteral("/0B2D6A5E.md"));
        for (const QString &file : {placedPdf, stagedMd}) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.endsWith(QStringLiteral(".md")) ? "new md" : "new pdf");
        }
        PlacementJournal journal;
        journal.placements = {
            {QStringLiteral("C4F1A9E2.pdf"), second + QStringLiteral(".pdf"), NoteFilesStamp::File::ofBytes("new pdf")},
            {QStringLiteral("0B2D6A5E.md"), second + QStringLiteral(".md"), NoteFilesStamp::File::ofBytes("new md")}};
        journal.digest = JournalKey::load()->digest(folder, staging, journal.signedBytes());
        QFile written(QDir(folder).filePath(staging + u'/' + PlacementJournal::fileName));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(journal.toJson());
        written.close();
        closeStagingFolders(folder);
        FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, FileSystem::real(),
                                               std::chrono::milliseconds(0));
        EXPECT_EQ(readFile(QDir(folder).filePath(second + QStringLiteral(".md"))), "new md");
        EXPECT_TRUE(hiddenEntries(folder).isEmpty()) << hiddenEntries(folder).join(u',').toStdString();
    }
}

TEST_F(FileNoteManagerTest, StartUpLeavesAFolderAnotherSaveHoldsAlone)
{
    tmp.writeFile(
        QStringLiteral("013456 - SMITH John - Estate of/.quillane-staging-a1b2c3/bak-d4e5f6/2026-01-08 01 A.pdf"),
        "live");
    const int held = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, fs, std::chrono::milliseconds(0));
    ::close(held);
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(hiddenEntries(folder), QStringList{QStringLiteral(".quillane-staging-a1b2c3")});
}

// A folder held by another save (a stopped process, a hung network volume) fails the save after
// the wait, with texts that say so, and changes nothing.
TEST_F(FileNoteManagerTest, AFolderHeldTooLongFailsTheSaveAsBusy)
{
    EXPECT_EQ(FileNoteManager::folderLockTimeout, std::chrono::seconds(10));
    const int held = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    FileNoteManager manager = makeManager(roles, fs);
    manager.setFolderLockTimeout(std::chrono::milliseconds(30));
    const SaveResult r = manager.save({.note = makeNote(folder),
                                       .outputFormat = OutputFormat::both,
                                       .documentSettings = documentSettings(),
                                       .saveFolder = QUrl::fromLocalFile(folder)});
    ::close(held);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), SaveError::Kind::folderBusy);
    EXPECT_EQ(r.error().errorDescription(),
              QStringLiteral("The save folder is busy: another save into it hasn't finished."));
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(roles.recorded.isEmpty());

    manager.setFolderLockTimeout(std::chrono::milliseconds(0));
    EXPECT_TRUE(manager
                    .save({.note = makeNote(folder),
                           .outputFormat = OutputFormat::pdf,
                           .documentSettings = documentSettings(),
                           .saveFolder = QUrl::fromLocalFile(folder)})
                    .ok())
        << "free again";
}

// An amended note moved into another folder keeps its number only where no note there holds it.
TEST_F(FileNoteManagerTest, AmendedIntoAnotherFolderTheNumberIsKeptOnlyWhereFree)
{
    struct Case
    {
        const char *name;
        QStringList destinationHolds;
        QString expected;
    };
    const QList<Case> cases = {
        {"number free there",
         {QStringLiteral("2026-01-08 02 Other.pdf")},
         QStringLiteral("2026-01-08 01 Telephone Attendance - Call with agent.pdf")},
        {"number held there",
         {QStringLiteral("2026-01-08 01 Letter.pdf"), QStringLiteral("2026-01-08 02 Other.pdf")},
         QStringLiteral("2026-01-08 03 Telephone Attendance - Call with agent.pdf")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString destination = tmp.mkdir(QStringLiteral("Correspondence %1").arg(QLatin1String(c.name)));
        for (const QString &n : c.destinationHolds)
            tmp.writeFile(QFileInfo(destination).fileName() + QLatin1Char('/') + n, "x");
        const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::pdf);
        FileNoteManager manager = makeManager(roles, fs);
        const SaveResult r = manager.save({.note = makeNote(destination),
                                           .outputFormat = OutputFormat::pdf,
                                           .documentSettings = documentSettings(),
                                           .saveFolder = QUrl::fromLocalFile(destination),
                                           .replacement = existing});
        ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
        EXPECT_EQ(r.value().fileName(), c.expected);
        EXPECT_TRUE(names().isEmpty()) << "the old file leaves its folder";
    }
}

// A staging folder planted in a shared matter folder: what a colleague who may write the folder can
// put there, and what the rescue must then never do with the user's files.

const QString plantedName = QStringLiteral(".quillane-staging-planted");
const QString plantedFile = QStringLiteral("2026-01-08 05 Planted.md");

NoteFilesStamp::File stampOf(const QString &file)
{
    return NoteFilesStamp::read(QStringList{file}).files().first();
}

QString writtenAt(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(contents);
    return path;
}

// How a planted journal carries a digest.
enum class Seal {
    none,
    colleaguesKey,        // made with a key of the colleague's own
    forAnotherStaging,    // the user's, copied from another staging folder of this save folder
    forAnotherSaveFolder, // the user's, copied from a staging folder of another save folder
    usersKey,             // as if the colleague had the user's key: only the rules on names are left
};

// A scratch home that is the user's for as long as it lives (HOME and the data folder, where the
// journal key is made first): private files a colleague would want out of it, a letter of the
// user's own, and a matter folder shared with colleagues. That folder holds the user's note, a file
// a colleague put there and a link a colleague made back into the home.
class ScratchHome
{
public:
    ScratchHome() : m_savedHome(qgetenv("HOME")), m_savedData(qgetenv("XDG_DATA_HOME")), m_savedUmask(::umask(022))
    {
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
        key = JournalKey::load();
        colleaguesKey = JournalKey::load(m_colleague.filePath(QStringLiteral("journal.key")));
        writtenAt(home + QStringLiteral("/Private/bank.txt"), "Account 12345678, sort code 00-00-00");
        writtenAt(home + QStringLiteral("/Private/will.txt"), "I leave everything to the cat.");
        writtenAt(home + QStringLiteral("/letter.txt"), "The user's own letter.");
        writtenAt(folder + u'/' + callPdf, "The user's note, PDF.");
        writtenAt(folder + u'/' + callMd, "The user's note, Markdown.");
        writtenAt(folder + u'/' + plantedFile, "A colleague's file.");
        QFile::link(home, folder + QStringLiteral("/home"));
        QDir().mkpath(otherFolder);
    }
    ~ScratchHome()
    {
        qputenv("HOME", m_savedHome);
        qputenv("XDG_DATA_HOME", m_savedData);
        ::umask(m_savedUmask);
    }
    ScratchHome(const ScratchHome &) = delete;
    ScratchHome &operator=(const ScratchHome &) = delete;

    QString planted(const QString &name = QString()) const
    {
        return folder + u'/' + plantedName + (name.isEmpty() ? QString() : u'/' + name);
    }

    void plantJournal(PlacementJournal journal, Seal seal) const
    {
        const QByteArray bytes = journal.signedBytes();
        switch (seal) {
        case Seal::none:
            break;
        case Seal::colleaguesKey:
            journal.digest = colleaguesKey->digest(folder, plantedName, bytes);
            break;
        case Seal::forAnotherStaging:
            journal.digest = key->digest(folder, QStringLiteral(".quillane-staging-a1b2c3"), bytes);
            break;
        case Seal::forAnotherSaveFolder:
            journal.digest = key->digest(otherFolder, plantedName, bytes);
            break;
        case Seal::usersKey:
            journal.digest = key->digest(folder, plantedName, bytes);
            break;
        }
        writtenAt(planted(PlacementJournal::fileName), journal.toJson());
    }

private:
    testsupport::TempDir m_dir;
    testsupport::TempDir m_colleague;
    QByteArray m_savedHome, m_savedData;
    // What is planted is made as on a machine of the usual umask (022): closed to others' changes.
    mode_t m_savedUmask;

public:
    const QString home = m_dir.path();
    const QString folder = home + QStringLiteral("/Shared/013456 - SMITH John - Estate of");
    const QString otherFolder = home + QStringLiteral("/Shared/013457 - JONES Ann - Purchase");
    std::optional<JournalKey> key, colleaguesKey;
};

// Everything under `root`, links not followed: each folder, each link with its target, each file by
// a digest of its contents (a large one by what stat says of it), anything else by its kind.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st
        {};
        QByteArray what = "missing";
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            if (S_ISLNK(st.st_mode))
                what = "link to " + QFile::encodeName(QFile::symLinkTarget(path));
            else if (S_ISDIR(st.st_mode))
                what = "folder";
            else if (S_ISREG(st.st_mode) && st.st_size > 1024 * 1024)
                what = "large file " + QByteArray::number(qint64(st.st_ino)) + ' '
                       + QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec))
                       + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec));
            else if (S_ISREG(st.st_mode))
                what = "file " + QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex();
            else
                what = "special";
        }
        tree.insert(QDir(root).relativeFilePath(path), what);
    }
    return tree;
}

// The two roads to the rescue: at start, and before a save into the folder.
enum class Road { startUp, save };

// Meets the folder on the road and gives the files of the note a save made there.
QStringList meet(Road road, const QString &folder)
{
    if (road == Road::startUp) {
        FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, FileSystem::real(),
                                               std::chrono::milliseconds(0));
        return {};
    }
    RecordingRoles roles;
    FileNoteManager manager = makeManager(roles);
    const SaveResult r = manager.save({.note = makeNote(folder, QStringLiteral("Fresh"), QStringLiteral("Fresh.")),
                                       .outputFormat = OutputFormat::both,
                                       .documentSettings = documentSettings(),
                                       .saveFolder = QUrl::fromLocalFile(folder)});
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().errorDescription().toStdString());
    if (!r.ok())
        return {};
    const QString pdf = r.value().toLocalFile();
    return {pdf, pdf.chopped(3) + QStringLiteral("md")};
}

// What a planted staging folder may lead to: the rescue leaves it as it is, or (when the user's own
// key proves it) finishes or undoes it and it goes; a save adds its note. Nothing else in the home
// changes, and the user's note least of all.
struct Planting
{
    const char *name;
    std::function<void(const ScratchHome &)> plant;
    bool left; // proved foreign, or not a folder of the user's: left as it is
};

void checkPlantings(const QList<Planting> &plantings)
{
    for (const Planting &p : plantings) {
        for (const Road road : {Road::startUp, Road::save}) {
            SCOPED_TRACE(std::string(p.name) + (road == Road::startUp ? ", at start" : ", before a save"));
            const ScratchHome h;
            ASSERT_TRUE(h.key && h.colleaguesKey);
            p.plant(h);
            const auto before = treeOf(h.home);

            const QStringList saved = meet(road, h.folder);

            const auto after = treeOf(h.home);
            QMap<QString, QByteArray> expected = before;
            if (!p.left) {
                const QString staging = QDir(h.home).relativeFilePath(h.planted());
                for (auto it = expected.begin(); it != expected.end();) {
                    const bool inStaging = it.key() == staging || it.key().startsWith(staging + u'/');
                    it = inStaging ? expected.erase(it) : std::next(it);
                }
            }
            for (const QString &file : saved) {
                const QString relative = QDir(h.home).relativeFilePath(file);
                EXPECT_TRUE(after.contains(relative)) << relative.toStdString();
                expected.insert(relative, after.value(relative));
            }
            QStringList keys = expected.keys() + after.keys();
            keys.removeDuplicates();
            for (const QString &key : std::as_const(keys)) {
                EXPECT_EQ(after.value(key, "gone"), expected.value(key, "not there before"))
                    << "changed: " << key.toStdString();
            }
            EXPECT_EQ(readFile(h.folder + u'/' + callMd), "The user's note, Markdown.");
        }
    }
}

// A colleague's staging folder that would take the user's private files into the shared folder,
// remove a file of the user's from the home, or put the colleague's text in the user's note.
TEST(PlantedStagingFolder, TakesRemovesAndChangesNothingOfTheUsers)
{
    const auto replacedOutside = [](QString (*where)(const ScratchHome &), Seal seal) {
        return [where, seal](const ScratchHome &h) {
            PlacementJournal journal;
            journal.placements = {{QStringLiteral("A1.md"), plantedFile, stampOf(h.folder + u'/' + plantedFile)}};
            journal.replaced = {{where(h), stampOf(h.home + QStringLiteral("/letter.txt"))}};
            h.plantJournal(journal, seal);
        };
    };
    const auto directly = [](const ScratchHome &h) { return h.home + QStringLiteral("/letter.txt"); };
    const auto upwards = [](const ScratchHome &h) { return h.folder + QStringLiteral("/../../letter.txt"); };
    const auto throughLink = [](const ScratchHome &h) { return h.folder + QStringLiteral("/home/letter.txt"); };
    const auto overwriteNote = [](Seal seal) {
        return [seal](const ScratchHome &h) {
            const QString staged = writtenAt(h.planted(QStringLiteral("B2.md")), "The colleague's text.");
            PlacementJournal journal;
            journal.placements = {{QStringLiteral("A1.md"), plantedFile, stampOf(h.folder + u'/' + plantedFile)},
                                  {QStringLiteral("B2.md"), callMd, stampOf(staged)}};
            journal.replaced = {{h.folder + u'/' + callMd, stampOf(h.folder + u'/' + callMd)}};
            h.plantJournal(journal, seal);
        };
    };
    checkPlantings({
        {"a backup folder that is a link to a private folder",
         [](const ScratchHome &h) {
             QDir().mkpath(h.planted());
             QFile::link(h.home + QStringLiteral("/Private"), h.planted(QStringLiteral("bak-1")));
         },
         true},
        {"a file in the home replaced, without a digest", replacedOutside(directly, Seal::none), true},
        {"a file in the home replaced, under the user's key", replacedOutside(directly, Seal::usersKey), false},
        {"a file replaced through '..', without a digest", replacedOutside(upwards, Seal::none), true},
        {"a file replaced through '..', under the user's key", replacedOutside(upwards, Seal::usersKey), false},
        {"a file replaced through a linked folder, without a digest", replacedOutside(throughLink, Seal::none), true},
        {"a file replaced through a linked folder, under the user's key", replacedOutside(throughLink, Seal::usersKey),
         false},
        {"the user's note overwritten, without a digest", overwriteNote(Seal::none), true},
        {"the user's note overwritten, under a colleague's key", overwriteNote(Seal::colleaguesKey), true},
        {"the user's note overwritten, with a digest of another staging folder", overwriteNote(Seal::forAnotherStaging),
         true},
        {"the user's note overwritten, with a digest of another save folder", overwriteNote(Seal::forAnotherSaveFolder),
         true},
    });
}

// Damaged journals and folders that only look like staging folders: nothing hangs, nothing is read
// without bound, and nothing outside the staging folder changes.
TEST(PlantedStagingFolder, DamagedJournalsAndStrangeFoldersChangeNothingElse)
{
    // A journal under the user's own key that, were it the user's save, would finish by removing
    // the note it replaces.
    const auto sealedRemovingTheNote = [](const ScratchHome &h) {
        PlacementJournal journal;
        journal.placements = {{QStringLiteral("A1.md"), plantedFile, stampOf(h.folder + u'/' + plantedFile)}};
        journal.replaced = {{h.folder + u'/' + callMd, stampOf(h.folder + u'/' + callMd)}};
        h.plantJournal(journal, Seal::usersKey);
    };
    QList<Planting> plantings = {
        {"a journal of 100 MB",
         [](const ScratchHome &h) {
             QFile f(writtenAt(h.planted(PlacementJournal::fileName), "{"));
             ASSERT_TRUE(f.resize(100 * 1024 * 1024));
         },
         true},
        {"a journal that is not JSON",
         [](const ScratchHome &h) { writtenAt(h.planted(PlacementJournal::fileName), "{\"placements\":[{\"sta"); },
         true},
        {"a folder in the journal's place",
         [](const ScratchHome &h) { QDir().mkpath(h.planted(PlacementJournal::fileName)); }, true},
        {"a link to /dev/zero in the journal's place",
         [](const ScratchHome &h) {
             QDir().mkpath(h.planted());
             QFile::link(QStringLiteral("/dev/zero"), h.planted(PlacementJournal::fileName));
         },
         true},
        {"a FIFO in the journal's place",
         [](const ScratchHome &h) {
             QDir().mkpath(h.planted());
             ASSERT_EQ(::mkfifo(QFile::encodeName(h.planted(PlacementJournal::fileName)).constData(), 0600), 0);
         },
         true},
        {"a staging folder that is a link to a private folder",
         [](const ScratchHome &h) { QFile::link(h.home + QStringLiteral("/Private"), h.planted()); }, true},
        {"a staging folder others may change, under the user's key",
         [&sealedRemovingTheNote](const ScratchHome &h) {
             sealedRemovingTheNote(h);
             ASSERT_TRUE(QFile::setPermissions(h.planted(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                                | QFileDevice::WriteOther | QFileDevice::ExeOther));
         },
         true},
        {"a staged file that is a link to the user's letter, under the user's key",
         [](const ScratchHome &h) {
             QDir().mkpath(h.planted());
             QFile::link(h.home + QStringLiteral("/letter.txt"), h.planted(QStringLiteral("B2.md")));
             PlacementJournal journal;
             journal.placements = {{QStringLiteral("A1.md"), plantedFile, stampOf(h.folder + u'/' + plantedFile)},
                                   {QStringLiteral("B2.md"), QStringLiteral("2026-01-08 06 Letter.md"),
                                    stampOf(h.home + QStringLiteral("/letter.txt"))}};
             h.plantJournal(journal, Seal::usersKey);
         },
         true},
        {"stamps one nanosecond off, under the user's key",
         [](const ScratchHome &h) {
             PlacementJournal journal;
             NoteFilesStamp::File standing = stampOf(h.folder + u'/' + plantedFile);
             ++standing.modifiedNs;
             journal.placements = {{QStringLiteral("A1.md"), plantedFile, standing}};
             journal.replaced = {{h.folder + u'/' + callMd, stampOf(h.folder + u'/' + callMd)}};
             h.plantJournal(journal, Seal::usersKey);
         },
         true},
        {"names of '..' in a placement, under the user's key",
         [](const ScratchHome &h) {
             PlacementJournal journal;
             journal.placements = {{QStringLiteral(".."), QStringLiteral(".."), stampOf(h.folder)}};
             journal.replaced = {{h.folder + u'/' + callMd, stampOf(h.folder + u'/' + callMd)}};
             h.plantJournal(journal, Seal::usersKey);
         },
         true},
    };
    if (::geteuid() == 0) {
        plantings.append({"another user's staging folder, under the user's key",
                          [&sealedRemovingTheNote](const ScratchHome &h) {
                              sealedRemovingTheNote(h);
                              ASSERT_EQ(::lchown(QFile::encodeName(h.planted()).constData(), 65534, 65534), 0);
                          },
                          true});
    }
    checkPlantings(plantings);
}

TEST(RecoveredFileName, CountsFromTwoAndKeepsTheExtension)
{
    // Cut at whole characters so that the name fits in 255 bytes.
    const QString longest = QString(125, QChar(u'\u00E9')) + QStringLiteral("abc"); // 253 bytes
    const QString cut = FileNoteManager::recoveredFileName(12, false, QStringLiteral("pdf"), longest);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\u00E9 (recovered) 12.pdf"))) << cut.toStdString();

    EXPECT_EQ(
        FileNoteManager::recoveredFileName(1, true, QStringLiteral("pdf"), QStringLiteral("2026-01-08 03 Advice Note")),
        QStringLiteral("2026-01-08 03 Advice Note (recovered).pdf"));
    EXPECT_EQ(FileNoteManager::recoveredFileName(2, false, QStringLiteral("pdf"),
                                                 QStringLiteral("2026-01-08 03 Advice Note")),
              QStringLiteral("2026-01-08 03 Advice Note (recovered) 2.pdf"));
    EXPECT_EQ(FileNoteManager::recoveredFileName(3, false, QString(), QStringLiteral("notes")),
              QStringLiteral("notes (recovered) 3"));
}

} // namespace
