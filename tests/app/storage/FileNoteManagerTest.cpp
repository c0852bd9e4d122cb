#include "app/storage/PlacementJournal.h"
#include "tests/app/storage/SaverFixtures.h"
#include "tests/support/TestSupport.h"

#include "tests/support/fakes/FakeFileSystem.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

using namespace quillane;
using namespace saverfixtures;

namespace {

const QString callPdf = QStringLiteral("2026-01-08 01 Telephone Attendance - Call with agent.pdf");
const QString callMd = QStringLiteral("2026-01-08 01 Telephone Attendance - Call with agent.md");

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

// Before an amendment moves its files in, the recorder learns what they will be there, so that a
// save cut short in the middle can later be told from an edit made elsewhere.
TEST_F(FileNoteManagerTest, AmendmentAnnouncesItsFilesBeforeMovingThemIn)
{
    const ExistingNoteReplacement existing = saved(makeNote(folder), OutputFormat::both);
    std::optional<NoteFilesStamp> atFirstMove;
    fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
        if (!atFirstMove && call.op == FileOp::Exchange)
            atFirstMove = NoteFilesStamp::read(path(callPdf), OutputFormat::both);
    });
    const SaveResult r = save(makeNote(folder, QStringLiteral("Call with agent"), QStringLiteral("New")),
                              OutputFormat::both, existing);
    fs.setBeforeCall({});
    ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
    ASSERT_EQ(roles.pending.size(), 1);
    const auto &pending = roles.pending.first();
    EXPECT_EQ(pending.amendedURL, existing.primaryFileURL);
    EXPECT_EQ(pending.note.fileURL, r.value());
    EXPECT_EQ(pending.note.bodyText, QStringLiteral("New"));
    EXPECT_EQ(pending.files, NoteFilesStamp::read(path(callPdf), OutputFormat::both));
    ASSERT_TRUE(atFirstMove);
    EXPECT_NE(*atFirstMove, pending.files); // told while the old files still stood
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

// What a save that died leaves behind, as start-up finds it: the notes it had set aside come back
// under their own names where those are free; a save that had finished leaves nothing to bring back.
TEST_F(FileNoteManagerTest, StartUpRescuesWhatDeadSavesSetAside)
{
    const QString other = tmp.mkdir(QStringLiteral("Other matter"));
    const QString stem = QStringLiteral("2026-01-08 01 Telephone Attendance - Call with agent");
    const QString dir = QStringLiteral("013456 - SMITH John - Estate of/");
    // Died after setting the note aside; its own name is free.
    tmp.writeFile(dir + QStringLiteral(".quillane-staging-a1b2c3/bak-d4e5f6/") + stem + QStringLiteral(".pdf"),
                  "old pdf");
    tmp.writeFile(dir + QStringLiteral(".quillane-staging-a1b2c3/0B2D6A5E-6A4E-4C1B-9F0C-3D2A1B0C9E8F.pdf"), "staged");
    // An older save's form of a set-aside file, whose own name is taken now.
    tmp.writeFile(dir + stem + QStringLiteral(".md"), "someone else's");
    tmp.writeFile(dir + QStringLiteral(".quillane-staging-g7h8i9/") + stem
                      + QStringLiteral(".md.bak.0B2D6A5E-6A4E-4C1B-9F0C-3D2A1B0C9E8F"),
                  "old md");
    // Finished, and died while tidying up: what it holds was replaced.
    tmp.writeFile(dir + QStringLiteral(".quillane-staging-j1k2l3.done/bak-m4n5o6/2026-01-08 02 Replaced.pdf"), "gone");
    tmp.writeFile(QStringLiteral("Other matter/.quillane-staging-p7q8r9/bak-s1t2u3/2026-01-08 05 Elsewhere.pdf"),
                  "other");

    FileNoteManager::rescueUnfinishedSaves(
        {QUrl::fromLocalFile(folder), QUrl::fromLocalFile(folder + QStringLiteral("/")), QUrl::fromLocalFile(other),
         QUrl::fromLocalFile(tmp.filePath(QStringLiteral("missing"))), QUrl(QStringLiteral("https://example.com/x"))},
        fs, std::chrono::milliseconds(0));

    EXPECT_EQ(folderContents(folder),
              (QMap<QString, QByteArray>{{stem + QStringLiteral(".pdf"), "old pdf"},
                                         {stem + QStringLiteral(".md"), "someone else's"},
                                         {stem + QStringLiteral(" (recovered).md"), "old md"}}));
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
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
    tmp.writeFile(staging + PlacementJournal::fileName, journal.toJson());

    fs.failNext(FileOp::Move, FileError::posix(EIO));
    FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, fs, std::chrono::milliseconds(0));
    EXPECT_EQ(names(), QStringList{callPdf});
    EXPECT_EQ(hiddenEntries(folder), QStringList{QStringLiteral(".quillane-staging-a1b2c3")});

    FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, fs, std::chrono::milliseconds(0));
    EXPECT_EQ(folderContents(folder), (QMap<QString, QByteArray>{{callPdf, "new pdf"}, {callMd, "new md"}}));
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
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
