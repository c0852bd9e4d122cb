/*
 * Runs the note service against real folders and files: reading a duration, finding and suggesting
 * matter folders, creating a note and appending to one. The lookups are called directly with
 * values, while creating and appending go through the fixture's environment, so a test can check
 * the disk and the recent lists after a call. The append tests save a note, often change something
 * behind its back (a rename, an edit, a moved folder, an open panel) and then append by the path
 * first reported. Several refusals are checked twice, by the error and by files or records left as
 * they were. Tests that loop over cases share one fixture, so some clean up between rounds.
 */
#include "app/intents/IntentNoteService.h"

#include "tests/app/intents/IntentFixture.h"
#include "tests/support/fakes/FakeFileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <limits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace quillane;

namespace {

using Kind = QuillaneIntentError::Kind;

// Gives an empty array when the file can't be opened, so a missing file and an empty one compare
// as equal. Tests that must tell them apart also look for content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rounding goes up to a multiple of the unit: 7 at a unit of 6 gives 12, 12 stays 12, and 50 at 15
// gives 60. A unit of 0 leaves the minutes alone.
TEST(IntentDuration, RoundsUpToTheBillingUnitAndRefusesWhatIsNotADuration)
{
    // A set invalidPayload picks the failure branch, and minutes is then not looked at. Without it
    // the parse must succeed, and minutes as nullopt means success with no duration, which is what
    // blank or absent text gives.
    struct Case
    {
        std::optional<QString> text;
        int unit;
        std::optional<int> minutes;            // when it parses
        std::optional<QString> invalidPayload; // when it fails
    };
    // The limit of 10080 applies twice, in different ways. A typed 10081 is refused, but 10079 at
    // a unit of 7000, which would round up to 14000, is accepted and capped at 10080. The largest
    // int as the unit also has to end at the cap: adding the unit to 7 in plain int arithmetic
    // would overflow.
    const Case cases[] = {
        {QStringLiteral("7"), 6, 12, {}},
        {QStringLiteral("12"), 6, 12, {}},
        {QStringLiteral("1"), 6, 6, {}},
        {QStringLiteral("7"), 0, 7, {}},
        {QStringLiteral("50"), 15, 60, {}},
        {QStringLiteral("1:15"), 0, 75, {}},
        {QStringLiteral("10079"), 7000, 10080, {}},
        {QStringLiteral("7"), std::numeric_limits<int>::max(), 10080, {}},
        {QStringLiteral("   "), 6, std::nullopt, {}},
        {std::nullopt, 6, std::nullopt, {}},
        {QStringLiteral("0"), 6, {}, QStringLiteral("0")},
        {QStringLiteral("10081"), 6, {}, QStringLiteral("10081")},
        {QStringLiteral(" fortnight \n"), 6, {}, QStringLiteral("fortnight")},
        {QStringLiteral("1e300"), 6, {}, QStringLiteral("1e300")},
        {QStringLiteral("NaN"), 6, {}, QStringLiteral("NaN")},
        {QStringLiteral("\u0663\u0660"), 6, {}, QStringLiteral("\u0663\u0660")}, // Arabic-Indic 30
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        const auto parsed = IntentNoteService::parseDuration(c.text, c.unit);
        if (c.invalidPayload) {
            ASSERT_FALSE(parsed);
            // The error carries the text without its surrounding white space, as " fortnight \n"
            // shows, since it is quoted back to the user.
            EXPECT_EQ(parsed.error(), QuillaneIntentError::invalidDuration(*c.invalidPayload));
        } else {
            ASSERT_TRUE(parsed);
            // Compares an optional with an optional, so this one line covers both a number of
            // minutes and the absence of a duration.
            EXPECT_EQ(parsed.value(), c.minutes);
        }
    }
    EXPECT_EQ(
        IntentNoteService::parseDuration(QStringLiteral(" fortnight "), 6).error().errorDescription(),
        QStringLiteral("\u201Cfortnight\u201D isn't a duration Quillane understands. Try 45, 90 min, 1.5h or 1:15."));
}

// Shares the search helpers of the lookup tests. These tests call the service's static functions
// with folders and candidates spelled out, and need no environment.
class MatterLookup : public ::testing::Test
{
protected:
    IntentFixture f;

    // Reduces results to their last path component and keeps their order, so a comparison with a
    // list of names checks the ranking as well as the matches.
    QList<QString> names(const QList<MatterSearchResult> &results)
    {
        QList<QString> out;
        for (const auto &r : results)
            out.append(QFileInfo(r.url.toLocalFile()).fileName());
        return out;
    }
    // Leaving out the root means the fixture's matters folder. As nullopt is also how a caller
    // says there is no matters folder, useRoot set to false is needed to pass that on to the
    // service.
    QList<MatterSearchResult> search(const QString &query, const QList<QUrl> &candidates = {},
                                     std::optional<QUrl> root = std::nullopt, bool useRoot = true)
    {
        if (useRoot && !root)
            root = QUrl::fromLocalFile(f.matters());
        // The limit of 50 is far above the number of folders these tests make, so it doesn't cut a
        // result short; the limit is tested by a direct call.
        return IntentNoteService::searchMatters(query, root, candidates, ParsingPattern::PatternType::legal, 50);
    }
};

// Words may stand in any order, but each must be found: "smith 999" finds nothing although "smith"
// alone would match. A blank query finds nothing rather than listing everything.
TEST_F(MatterLookup, FindsFoldersHoldingEveryWordIgnoringCaseAndDiacritics)
{
    f.makeMatter();
    f.makeMatter(QStringLiteral("013457 - JONES Zo\u00EB - Conveyance"));
    f.makeMatter(QStringLiteral("013458 - BROWN Ann - Lease"));
    struct Case
    {
        QString query;
        QStringList found;
    };
    // Case and accents are ignored on both sides. The plain "zoe" finds a folder spelled with a
    // diaeresis, and a query with an accented capital E finds the plain "Lease". The query "0134"
    // matches all three folders, which come back in the order of their names.
    const Case cases[] = {
        {QStringLiteral("smith estate"), {IntentFixture::smith}},
        {QStringLiteral("ESTATE smith"), {IntentFixture::smith}},
        {QStringLiteral("smith 999"), {}},
        {QStringLiteral("   "), {}},
        {QStringLiteral(""), {}},
        {QStringLiteral("zoe"), {QStringLiteral("013457 - JONES Zo\u00EB - Conveyance")}},
        {QStringLiteral("L\u00C9ASE"), {QStringLiteral("013458 - BROWN Ann - Lease")}},
        {QStringLiteral("0134"),
         {IntentFixture::smith, QStringLiteral("013457 - JONES Zo\u00EB - Conveyance"),
          QStringLiteral("013458 - BROWN Ann - Lease")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(names(search(c.query)), c.found);
    }
    EXPECT_EQ(search(QStringLiteral("0134")).size(), 3);
    // The same query that found three folders is cut to two by a limit of 2.
    EXPECT_EQ(IntentNoteService::searchMatters(QStringLiteral("0134"), QUrl::fromLocalFile(f.matters()), {},
                                               ParsingPattern::PatternType::legal, 2)
                  .size(),
              2);
}

// Results from the matters folder come first, even though the candidate from elsewhere heads its
// list.
TEST_F(MatterLookup, CandidatesFollowTheMattersFolderOnceAndCountWithoutOne)
{
    const QString inRoot = f.makeMatter();
    const QString elsewhere = f.dir.mkdir(QStringLiteral("Elsewhere/020000 - SMITH Mary - Lease"));
    // The second candidate is the folder already found under the root, spelled with a trailing
    // "/.". It must be recognised as the same folder, or it would be listed twice.
    const QList<QUrl> candidates{QUrl::fromLocalFile(elsewhere), QUrl::fromLocalFile(inRoot + QStringLiteral("/."))};
    EXPECT_EQ(names(search(QStringLiteral("smith"), candidates)),
              (QStringList{IntentFixture::smith, QStringLiteral("020000 - SMITH Mary - Lease")}));
    // With no matters folder the candidates are still searched, and the result's client name is
    // read from the folder's name: "020000 - SMITH Mary - Lease" gives "SMITH Mary".
    const auto withoutRoot = search(QStringLiteral("smith"), {QUrl::fromLocalFile(elsewhere)}, std::nullopt, false);
    ASSERT_EQ(withoutRoot.size(), 1);
    EXPECT_EQ(withoutRoot.first().clientName, QStringLiteral("SMITH Mary"));
}

// The note files named here are never created, only the two matter folders are, so the suggestions
// can't depend on the files being there.
TEST_F(MatterLookup, SuggestsRecentFoldersThenTheMattersOfRecentNotes)
{
    const QString smith = f.makeMatter();
    const QString jones = f.makeMatter(QStringLiteral("013457 - JONES Ann - Lease"));
    RecentNote inSubfolder;
    inSubfolder.fileURL = QUrl::fromLocalFile(smith + QStringLiteral("/Correspondence/2026-01-08 01 File Note.pdf"));
    RecentNote inJones;
    inJones.fileURL = QUrl::fromLocalFile(jones + QStringLiteral("/2026-01-08 01 File Note.pdf"));
    RecentNote gone;
    gone.fileURL = QUrl::fromLocalFile(f.matters() + QStringLiteral("/Deleted/x.pdf"));

    const QList<QUrl> suggested = IntentNoteService::suggestedMatterFolders(
        {QUrl::fromLocalFile(jones), QUrl::fromLocalFile(f.matters() + QStringLiteral("/Nowhere"))},
        {inSubfolder, gone, inJones}, MatterContextResolver::Configuration());
    // Jones leads because it is a recent folder. Smith follows, found by going up from the
    // "Correspondence" its note lies in. "Nowhere" and "Deleted" don't exist and are dropped, and
    // the second note in Jones adds no duplicate.
    EXPECT_EQ(suggested, (QList<QUrl>{QUrl::fromLocalFile(jones), QUrl::fromLocalFile(smith)}));

    // Notes an earlier version recorded in the "Correspondence" of a matter whose name reads as none,
    // whether matter folders are found by their names or chosen by hand.
    const QString practice = f.makeMatter(QStringLiteral("Practice Management"));
    RecentNote inPractice;
    inPractice.fileURL = QUrl::fromLocalFile(practice + QStringLiteral("/Correspondence/2026-01-08 01 File Note.pdf"));
    MatterContextResolver::Configuration manual;
    manual.folderDetectionMethod = FolderDetectionMethod::manual;
    // Both configurations have to go up from "Correspondence" to the folder above it, even though
    // "Practice Management" has no number or client to recognise it by. The order of the notes is
    // kept.
    for (const auto &configuration : {MatterContextResolver::Configuration(), manual})
        EXPECT_EQ(IntentNoteService::suggestedMatterFolders({}, {inPractice, inSubfolder}, configuration),
                  (QList<QUrl>{QUrl::fromLocalFile(practice), QUrl::fromLocalFile(smith)}));
}

// Adds one matter with a "Correspondence" folder to the fixture. The members depend on each other
// in the order they are declared: the fixture makes the matter, and the matter's path gives the
// subfolder's.
class NoteService : public ::testing::Test
{
protected:
    IntentFixture f;
    QString matter = f.makeMatter();
    QString correspondence = matter + QStringLiteral("/Correspondence");

    // Files the note under the matter unless a folder is given, and takes a fresh environment for
    // each call, so settings changed by a test beforehand are in force.
    Result<IntentNoteService::CreatedNote, QuillaneIntentError> create(const QString &text,
                                                                       std::optional<QString> description = {},
                                                                       std::optional<QString> duration = {},
                                                                       std::optional<QString> folder = {})
    {
        return IntentNoteService::createNote(
            {QUrl::fromLocalFile(folder.value_or(matter)), std::nullopt, text, description, duration}, f.environment());
    }
};

TEST_F(NoteService, CreatesTheNoteAsThePanelWouldAndRemembersTheMatter)
{
    // The padded text and description check the trimming. The folder passed is the subfolder, not
    // the matter, so the checks can tell where the note is filed from which folder is remembered.
    const auto created = create(QStringLiteral("  Rang Jane\n"), QStringLiteral(" Call with agent "),
                                QStringLiteral("7"), correspondence);
    ASSERT_TRUE(created) << created.error().errorDescription().toStdString();
    const RecentNote &note = created.value().note;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(f.files(correspondence), QStringList{today + QStringLiteral(" 01 File Note - Call with agent.pdf")});
    EXPECT_EQ(note.bodyText, QStringLiteral("Rang Jane"));
    EXPECT_EQ(note.noteDescription, QStringLiteral("Call with agent"));
    // The 7 minutes asked for become 12, rounded by the unit in the settings, which this test
    // leaves at its default.
    EXPECT_EQ(note.durationMinutes, 12);
    EXPECT_EQ(note.id, f.recent.load().first().id); // the saver's own record
    // The matter itself is remembered, though the caller named its "Correspondence" folder. The
    // context's save folder below is still the subfolder.
    EXPECT_EQ(RecentMatterFolders::load(f.store), QList<QUrl>{QUrl::fromLocalFile(matter)});
    EXPECT_EQ(created.value().context.saveURL.toLocalFile(), correspondence);
}

// Each case spoils one thing: text and description both blank, a duration that can't be read, a
// file given where a folder belongs, and a folder that doesn't exist.
TEST_F(NoteService, RefusesBeforeWritingAnything)
{
    const QString file = f.dir.writeFile(QStringLiteral("Matters/a-file.txt"), "x");
    struct Case
    {
        QString text;
        std::optional<QString> description;
        std::optional<QString> duration;
        QString folder;
        QuillaneIntentError error;
    };
    const Case cases[] = {
        {QStringLiteral(" \n "), QStringLiteral("  "), {}, matter, QuillaneIntentError::of(Kind::emptyText)},
        {QStringLiteral("Rang"),
         {},
         QStringLiteral(" fortnight "),
         matter,
         QuillaneIntentError::invalidDuration("fortnight")},
        {QStringLiteral("Rang"), {}, {}, file, QuillaneIntentError::of(Kind::matterFolderMissing)},
        {QStringLiteral("Rang"),
         {},
         {},
         matter + QStringLiteral("/Gone"),
         QuillaneIntentError::of(Kind::matterFolderMissing)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.errorDescription().toStdString());
        const auto created = create(c.text, c.description, c.duration, c.folder);
        ASSERT_FALSE(created);
        EXPECT_EQ(created.error(), c.error);
    }
    // These checks come after the loop and cover all the cases together: had one of them written a
    // file or recorded a note or folder before failing, it would still be here.
    EXPECT_TRUE(f.files(correspondence).isEmpty());
    EXPECT_TRUE(f.recent.load().isEmpty());
    EXPECT_TRUE(RecentMatterFolders::load(f.store).isEmpty());
}

// Blank text is refused only when the description is blank too. Here the text trims away to
// nothing and the note is still made, with the description kept apart from the empty body.
TEST_F(NoteService, ADescriptionAloneMakesANoteWithAnEmptyBody)
{
    const auto created = create(QStringLiteral(" \n"), QStringLiteral("Call with agent"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created.value().note.bodyText, QString());
    EXPECT_EQ(created.value().note.noteDescription, QStringLiteral("Call with agent"));
}

// Works on notes saved through the base class, so the file and its record both come from the real
// saver before an append touches them.
class Append : public NoteService
{
protected:
    // The default description fixes the file name's ending, "File Note - Call with agent", which
    // tests rely on when they look for a renamed or replaced file.
    RecentNote saved(const QString &body, const QString &description = QStringLiteral("Call with agent"))
    {
        const auto created = create(body, description);
        EXPECT_TRUE(created);
        return created.value().note;
    }
    // Renamed in the file manager, keeping its date and number.
    QString renamedInPlace(const RecentNote &note)
    {
        const QString renamed = correspondence + u'/' + QDate::currentDate().toString(Qt::ISODate)
                                + QStringLiteral(" 01 File Note - Renamed.pdf");
        EXPECT_TRUE(QFile::rename(note.fileURL.toLocalFile(), renamed));
        return renamed;
    }
    // Takes a note by its path, the way the service identifies it, and uses a fresh environment
    // over the same settings and recent list.
    Result<RecentNote, QuillaneIntentError> append(const QString &text, const QString &path)
    {
        return IntentNoteService::appendText(text, path, f.environment());
    }
};

TEST_F(Append, JoinsTheTextAfterOneBlankLineAndKeepsTheNoteItsNumber)
{
    struct Case
    {
        QString body;
        QString added;
        QString joined;
    };
    // The join strips line ends after the old body and white space around the new text, then puts
    // one blank line between them. The leading spaces of "  Indented" belong to the note and stay.
    const Case cases[] = {
        {QStringLiteral("First line\n\n"), QStringLiteral(" Second "), QStringLiteral("First line\n\nSecond")},
        {QStringLiteral("  Indented"), QStringLiteral("More"), QStringLiteral("  Indented\n\nMore")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // The body is stored as the intent trimmed it; set the record's body as the case needs.
        const RecentNote note = saved(QStringLiteral("x"));
        RecentNote record = f.recent.load().first();
        record.bodyText = c.body;
        // Recorded again under the same file, so the append starts from the case's body instead of
        // the "x" the note was saved with.
        f.recent.record(record);
        const auto appended = append(c.added, note.fileURL.path());
        ASSERT_TRUE(appended) << appended.error().errorDescription().toStdString();
        EXPECT_EQ(appended.value().bodyText, c.joined);
        EXPECT_EQ(appended.value().fileURL, note.fileURL); // same date, number and name
        // An append gives the note a new record with a new id, while its file keeps its name. The
        // next check finds that new record at the head of the list.
        EXPECT_NE(appended.value().id, note.id);
        EXPECT_EQ(f.recent.load().first().id, appended.value().id);
        // File and record both go, so the next case starts with an empty folder and an empty list.
        QFile::remove(note.fileURL.toLocalFile());
        f.recent.clear();
    }
}

// With nothing in the old body there is nothing to separate, so the result is "Added" alone,
// without a blank line before it.
TEST_F(Append, ABlankBodyIsReplacedAndTheMarkdownSaysAmended)
{
    f.settings.setOutputFormat(OutputFormat::markdown);
    const RecentNote note = saved(QString());
    const auto appended = append(QStringLiteral("\nAdded\n"), note.fileURL.path());
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended.value().bodyText, QStringLiteral("Added"));
    QFile file(note.fileURL.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString markdown = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(markdown.contains(QStringLiteral("Added")));
    // The first letter is left out so that the check holds for "Amended" and "amended" alike.
    EXPECT_TRUE(markdown.contains(QStringLiteral("mended"))) << markdown.toStdString();
}

// A note an earlier version recorded, with no matter folder, in the "Correspondence" of a matter
// whose name reads as none: the amended note is filed for that matter, not for its subfolder.
TEST_F(Append, FilesANoteOfAnEarlierVersionForItsMatterFolder)
{
    f.settings.setOutputFormat(OutputFormat::markdown);
    const QString practice = f.makeMatter(QStringLiteral("Practice Management"));
    const auto created = IntentNoteService::createNote(
        {QUrl::fromLocalFile(practice), std::nullopt, QStringLiteral("Body"), std::nullopt, std::nullopt},
        f.environment());
    ASSERT_TRUE(created);
    RecentNote earlier = f.recent.load().first();
    // The service was given the matter and chose its "Correspondence" by itself. The test depends
    // on that: a note lying directly in the matter would not show whether the subfolder is
    // mistaken for it.
    ASSERT_EQ(QFileInfo(earlier.fileURL.toLocalFile()).path(), practice + QStringLiteral("/Correspondence"));
    // Clearing the path gives the record the shape described above. The append then has to work
    // out the matter from where the file lies.
    earlier.matterFolderPath.reset();
    f.recent.record(earlier);

    const auto appended = append(QStringLiteral("More"), earlier.fileURL.path());
    ASSERT_TRUE(appended) << appended.error().errorDescription().toStdString();
    EXPECT_EQ(appended.value().matterFolderPath, practice);
    EXPECT_EQ(appended.value().fileURL, earlier.fileURL) << "left where it lies";
    QFile file(appended.value().fileURL.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString markdown = QString::fromUtf8(file.readAll());
    // The Markdown names the folder it is filed for, so a wrong guess would show here as
    // "Correspondence", which the next check rules out for the whole text.
    EXPECT_TRUE(markdown.contains(QStringLiteral("folder: \"Practice Management\"\n"))) << markdown.toStdString();
    EXPECT_FALSE(markdown.contains(QStringLiteral("Correspondence"))) << markdown.toStdString();
}

TEST_F(Append, RefusesWhatItCannotAppendTo)
{
    const RecentNote note = saved(QStringLiteral("Body"));
    // Leads to the very file that was saved, but by a detour through "..", so it differs from the
    // recorded path only in spelling.
    const QString dotted = correspondence + QStringLiteral("/../Correspondence/") + note.fileURL.fileName();
    struct Case
    {
        QString text;
        QString path;
        QuillaneIntentError error;
    };
    // A path has to match as recorded: the detour and the trailing slash are both refused,
    // although a file system would resolve the first to the note. The last path has no record at
    // all. Blank text is refused even with a good path.
    const Case cases[] = {
        {QStringLiteral(" \n\t"), note.fileURL.path(), QuillaneIntentError::of(Kind::emptyText)},
        {QStringLiteral("More"), dotted, QuillaneIntentError::of(Kind::noteNotFound)},
        {QStringLiteral("More"), note.fileURL.path() + u'/', QuillaneIntentError::of(Kind::noteNotFound)},
        {QStringLiteral("More"), matter + QStringLiteral("/other.pdf"), QuillaneIntentError::of(Kind::noteNotFound)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto appended = append(c.text, c.path);
        ASSERT_FALSE(appended);
        EXPECT_EQ(appended.error(), c.error);
    }
    EXPECT_EQ(f.recent.load().first().bodyText, QStringLiteral("Body"));
}

// The append is asked for by the old path, at which no file is left after the rename. The note is
// still found, and the amended one goes back under the name its description gives it.
TEST_F(Append, FollowsAMovedNoteAndFailsForADeletedOne)
{
    const RecentNote note = saved(QStringLiteral("Body"));
    const QString renamed = renamedInPlace(note);
    const auto appended = append(QStringLiteral("More"), note.fileURL.path());
    ASSERT_TRUE(appended) << appended.error().errorDescription().toStdString();
    EXPECT_EQ(appended.value().bodyText, QStringLiteral("Body\n\nMore"));
    EXPECT_TRUE(QFileInfo::exists(appended.value().fileURL.toLocalFile()));
    EXPECT_FALSE(QFileInfo::exists(renamed)); // replaced by the amended note under its proper name

    // With the file deleted there is nothing left to follow, and the record that remains in the
    // list must not be enough for an append to succeed.
    ASSERT_TRUE(QFile::remove(appended.value().fileURL.toLocalFile()));
    const auto again = append(QStringLiteral("More"), appended.value().fileURL.path());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), QuillaneIntentError::of(Kind::noteNotFound));
}

TEST_F(Append, RefusesToOverwriteAFileChangedSinceItWasSaved)
{
    const RecentNote note = saved(QStringLiteral("Body"));
    QFile file(note.fileURL.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray before = file.readAll();
    // Only the modification time changes, one hour back, while the bytes stay the same. The
    // refusal therefore rests on the time recorded at the save, not on a difference in content.
    // The file has to be open for its time to be set.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();

    const auto appended = append(QStringLiteral("More"), note.fileURL.path());
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error().kind(), Kind::saveFailed);
    EXPECT_TRUE(appended.error().errorDescription().contains(QStringLiteral("changed outside Quillane")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The refused append left the file as it was byte for byte, and the record still holds the old
    // body.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(f.recent.load().first().bodyText, QStringLiteral("Body"));
}

// A colleague on the same machine: uid and gid 41234, in no other group.
constexpr int colleagueId = 41234;

// The colleague's program: the moment a staging folder appears in `folder`, the folder is renamed to
// `away` and a link to `theirs` takes its name. Runs as the colleague, touches nothing of the test's
// process (which may run other threads), and ends once done: 0 when it swapped the folder.
[[noreturn]] void swapSaveFolderForLink(const char *folder, const char *away, const char *theirs, const char *prefix,
                                        int readyFd)
{
    // The order matters: groups and gid can be changed only while the process is still root, so
    // the uid goes last. Setting the real, effective and saved ids together leaves no way back to
    // root. The process leaves by _exit, which skips the exit handlers and buffered output copied
    // from the test.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(colleagueId, colleagueId, colleagueId) != 0
        || ::setresuid(colleagueId, colleagueId, colleagueId) != 0)
        ::_exit(2);
    const int events = ::inotify_init1(IN_CLOEXEC);
    // The watch is in place before the byte is sent. The test starts its save after reading that
    // byte, so the staging folder can't appear unseen.
    if (events < 0 || ::inotify_add_watch(events, folder, IN_CREATE) < 0 || ::write(readyFd, "r", 1) != 1)
        ::_exit(3);
    // The kernel fills this with inotify_event structures, which the loop reads in place, so the
    // buffer needs their alignment.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(events, buffer, sizeof buffer);
        if (n <= 0)
            ::_exit(4);
        // One read can return several events of different lengths. Each is a fixed header followed
        // by len bytes of name, so the next one starts after both.
        for (const char *at = buffer; at < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            at += sizeof(inotify_event) + event->len;
            // Only a folder whose name starts with the staging prefix counts. The rename has to
            // come first, since the link can be made only once the name is free. The exit status
            // is 0 when both worked and 5 otherwise.
            if ((event->mask & IN_ISDIR) && event->len && std::strncmp(event->name, prefix, std::strlen(prefix)) == 0)
                ::_exit(::rename(folder, away) == 0 && ::symlink(theirs, folder) == 0 ? 0 : 5);
        }
    }
}

// A colleague who may write a shared matter folder renames its "Correspondence" away the moment a
// save's staging folder appears, and puts a link to a folder of their own, holding notes under the
// names the save is about to give, in its place. The save goes on in the folder it holds: it reports
// and records the note where it stands, by the files it placed, and an append to it lands there,
// never in the colleague's folder.
TEST_F(Append, AColleagueSwappingTheSaveFolderForALinkGetsNoneOfTheUsersNote)
{
    // Changing owners and becoming another user both need root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: no second user to swap the save folder";
    // The colleague needs search permission on the folders above the matter to reach it at all.
    ASSERT_EQ(::chmod(QFile::encodeName(f.dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(f.matters()).constData(), 0755), 0);
    f.settings.setOutputFormat(OutputFormat::both);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString stem = today + QStringLiteral(" 01 File Note - Call with agent");
    const QByteArray prefix = FileNoteManager::stagingPrefix.toUtf8();
    struct Case
    {
        const char *name;
        QString matter;
        mode_t mode;
    };
    // The second mode adds the set-group-ID bit, with which new entries take the folder's group
    // instead of the saver's. The save has to hold up in both kinds of shared folder.
    const Case cases[] = {
        {"a 0775 matter folder", QStringLiteral("013457 - JONES Ann - Lease"), 0775},
        {"a 2775 matter folder", QStringLiteral("013458 - BROWN Ann - Lease"), 02775},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.recent.clear();
        const QString shared = f.makeMatter(c.matter);
        const QString folder = shared + QStringLiteral("/Correspondence");
        // Renaming "Correspondence" takes write permission on the folder it lies in, which the
        // colleague gets through the group.
        for (const QString &p : {shared, folder}) {
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 0, colleagueId), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), c.mode), 0);
        }
        const QString away = shared + QStringLiteral("/Correspondence (moved)");
        const QString theirs = f.dir.mkdir(QStringLiteral("Colleague ") + c.matter);
        QMap<QString, QByteArray> theirNotes;
        // Their files carry exactly the names the save will use, so a save that followed the link
        // would run into them and the byte comparison at the end would show it.
        for (const QString &ext : {QStringLiteral(".pdf"), QStringLiteral(".md")}) {
            const QString path = f.dir.writeFile(QStringLiteral("Colleague ") + c.matter + u'/' + stem + ext,
                                                 "THE COLLEAGUE'S NOTE " + ext.toUtf8());
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), colleagueId, colleagueId), 0);
            theirNotes.insert(path, readAll(path));
        }
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), colleagueId, colleagueId), 0);

        // Encoded before the fork. The child of a process with several threads should keep to
        // calls that are safe in a signal handler, which rules out allocating, so it is given
        // plain char pointers.
        const QByteArray folderName = QFile::encodeName(folder), awayName = QFile::encodeName(away),
                         theirsName = QFile::encodeName(theirs);
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t colleague = ::fork();
        ASSERT_GE(colleague, 0);
        if (colleague == 0)
            swapSaveFolderForLink(folderName.constData(), awayName.constData(), theirsName.constData(),
                                  prefix.constData(), ready[1]);
        ::close(ready[1]);
        // The test has closed its own writing end, so if the child ends before it is ready, the
        // read returns 0 and watching becomes false instead of the test hanging.
        char r = 0;
        const bool watching = ::read(ready[0], &r, 1) == 1;
        ::close(ready[0]);

        // The save goes on only once the colleague has swapped the folder, as it does whenever the
        // colleague is the quicker: on a busy machine the save could otherwise be done first.
        FakeFileSystem fs;
        bool waited = false;
        fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
            // Only the first Move waits. It finds waited false and sets it, and later Moves find
            // it true and return at once. Other operations stop at the first condition and leave
            // the flag alone.
            if (call.op != FileOp::Move || std::exchange(waited, true))
                return;
            // The result isn't needed here: a swap that never came shows in the child's exit
            // status.
            testsupport::waitUntil([&] { return QFileInfo(folder).isSymLink(); }, 10000);
        });
        IntentEnvironment environment = f.environment();
        // Replaces just the saver, so that this save runs through the file system with the hook.
        // The append further down uses the fixture's usual environment.
        environment.makeFileNoteManager = [this, &fs] {
            return std::make_unique<FileNoteManager>(f.bookmarks, f.recent, f.indexer, fs);
        };
        const auto created = IntentNoteService::createNote({QUrl::fromLocalFile(folder), std::nullopt,
                                                            QStringLiteral("Rang Jane"),
                                                            QStringLiteral("Call with agent"), std::nullopt},
                                                           environment);
        ::kill(colleague, SIGKILL); // when it never saw a staging folder
        // A child that has already ended keeps its exit status until it is waited for, so the
        // signal doesn't spoil a 0. One that was really killed fails WIFEXITED below. Collecting
        // it before the first assertion means a failed check leaves no process behind.
        int status = 0;
        ::waitpid(colleague, &status, 0);
        ASSERT_TRUE(watching) << "the colleague's program did not start";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the colleague's program did not swap";
        ASSERT_TRUE(created) << created.error().errorDescription().toStdString();

        // Reported where it stands, and named there.
        const QString placed = away + u'/' + stem + QStringLiteral(".pdf");
        EXPECT_EQ(created.value().note.fileURL, QUrl::fromLocalFile(placed));
        EXPECT_TRUE(readAll(placed).startsWith("%PDF"));
        EXPECT_TRUE(readAll(away + u'/' + stem + QStringLiteral(".md")).contains("Rang Jane"));
        // Given the context of the save and the file's actual place, this yields a context whose
        // save folder is the renamed one.
        const auto named = FileNoteManager::placedContext(created.value().context, created.value().note.fileURL);
        ASSERT_TRUE(named);
        EXPECT_EQ(named->saveURL, QUrl::fromLocalFile(away));

        // Recorded by the files the save placed, and found there by Edit Note.
        const RecentNote recorded = f.recent.load().first();
        EXPECT_EQ(recorded.fileURL, QUrl::fromLocalFile(placed));
        // The stamp kept with the record must equal one read now from the renamed folder, for the
        // PDF and the Markdown together. Otherwise the next append would take the note for one
        // changed from outside.
        EXPECT_EQ(f.recent.recordedFiles(recorded.fileURL), NoteFilesStamp::read(placed, OutputFormat::both));
        EXPECT_EQ(RecentNotesManager::resolveBookmark(recorded), QUrl::fromLocalFile(placed));

        // The next append amends the user's note where it stands; the colleague's files are as they were.
        const auto appended = append(QStringLiteral("Then wrote."), recorded.fileURL.path());
        ASSERT_TRUE(appended) << appended.error().errorDescription().toStdString();
        EXPECT_EQ(appended.value().fileURL, QUrl::fromLocalFile(placed));
        EXPECT_TRUE(readAll(away + u'/' + stem + QStringLiteral(".md")).contains("Then wrote."));
        for (auto it = theirNotes.cbegin(); it != theirNotes.cend(); ++it)
            EXPECT_EQ(readAll(it.key()), it.value()) << it.key().toStdString();
        // Hidden entries are counted too, so the two are the colleague's own PDF and Markdown, and
        // no staging folder was left among them.
        EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    }
}

// The folder a note was saved in, moved away after the save and a link put under its name: an
// append would write into wherever the link leads, so it is refused unless that still lies in the
// matter. A matter folder that is itself a link, as a firm may keep its matters, is followed.
TEST_F(Append, RefusesANoteWhoseFolderNoLongerLiesInTheMatter)
{
    const QString elsewhere = f.dir.mkdir(QStringLiteral("Elsewhere"));
    // saveFolder prepares the place and returns the folder to save in, and meanwhile runs between
    // the save and the append. Both are functions because the changes to the disk must happen in
    // their own round, not when the list is built.
    struct Case
    {
        const char *name;
        std::function<QString()> saveFolder;
        std::function<void(const QString &saveFolder)> meanwhile;
        bool refused;
    };
    const QList<Case> cases = {
        {"its folder moved out of the matters folder, a link in its place", [this] { return correspondence; },
         [&elsewhere](const QString &folder) {
             // The recorded path still leads to the note, through the link, so a check that the
             // file exists would pass. What differs is that the folder now really lies outside the
             // matter.
             ASSERT_TRUE(QDir().rename(folder, elsewhere + QStringLiteral("/Moved")));
             ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/Moved"), folder));
         },
         true},
        {"its folder moved within the matter, a link in its place", [this] { return correspondence; },
         [this](const QString &folder) {
             // The same swap, but the link leads to another folder of the same matter, so the
             // append is allowed.
             ASSERT_TRUE(QDir().rename(folder, matter + QStringLiteral("/Moved")));
             ASSERT_TRUE(QFile::link(matter + QStringLiteral("/Moved"), folder));
         },
         false},
        {"a matter folder that is a link to a folder elsewhere",
         [this, &elsewhere] {
             // The real folder lies outside the matters folder and is reached through a link
             // bearing the matter's name. The note lies in the matter once the matter's own link
             // is followed too, so nothing is refused.
             const QString real = f.dir.mkdir(QStringLiteral("Elsewhere/013457 - JONES Ann - Lease/Correspondence"));
             const QString linked = f.matters() + QStringLiteral("/013457 - JONES Ann - Lease");
             EXPECT_TRUE(QFile::link(QFileInfo(real).path(), linked));
             return linked + QStringLiteral("/Correspondence");
         },
         [](const QString &) {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.recent.clear();
        const QString folder = c.saveFolder();
        const auto created = create(QStringLiteral("Body"), QStringLiteral("Call with agent"), {}, folder);
        ASSERT_TRUE(created) << created.error().errorDescription().toStdString();
        const QString notePath = created.value().note.fileURL.toLocalFile();
        c.meanwhile(folder);
        // Read after the change and through the link, so the later comparison shows only what the
        // append did.
        const QByteArray before = readAll(notePath);

        const auto appended = append(QStringLiteral("More"), created.value().note.fileURL.path());
        if (c.refused) {
            ASSERT_FALSE(appended);
            EXPECT_EQ(appended.error().kind(), Kind::saveFailed);
            EXPECT_TRUE(appended.error().errorDescription().contains(QStringLiteral("no longer in its matter")))
                << appended.error().errorDescription().toStdString();
            EXPECT_EQ(readAll(notePath), before);
            EXPECT_EQ(f.recent.load().first().bodyText, QStringLiteral("Body"));
        } else {
            ASSERT_TRUE(appended) << appended.error().errorDescription().toStdString();
            EXPECT_EQ(appended.value().bodyText, QStringLiteral("Body\n\nMore"));
        }
        QFile::remove(folder); // the link
        // In the last case the save folder is a real one, which a plain file removal leaves in
        // place, so it is cleared here. Where the link has just been removed, this finds nothing
        // to do.
        QDir(folder).removeRecursively();
        // Put back for the next case, whose save folder may be this one.
        ASSERT_TRUE(QDir().mkpath(correspondence));
    }
}

// Whatever would make the append replace text it never saw refuses it and leaves both files as
// they are: an edit of the Markdown twin alone, or the note open for editing in the panel.
TEST_F(Append, RefusesANoteWhoseTextItCannotSee)
{
    struct Case
    {
        const char *name;
        std::function<void(const RecentNote &)> meanwhile;
        QuillaneIntentError::Kind kind;
        QString says;
    };
    const Case cases[] = {
        {"markdown twin edited",
         [](const RecentNote &note) {
             // With both formats on, the note's URL names the PDF, and the Markdown twin lies
             // beside it under the same stem. The PDF stays as it was, so a check of that file
             // alone would miss this edit.
             QFile md(note.fileURL.toLocalFile().replace(QStringLiteral(".pdf"), QStringLiteral(".md")));
             ASSERT_TRUE(md.open(QIODevice::Append));
             md.write("\nAdded in a text editor.\n");
         },
         Kind::saveFailed, QStringLiteral("changed outside Quillane")},
        {"open in the panel",
         [this](const RecentNote &note) {
             // The panel must be visible and be editing this very note. The environment hands out
             // this same fake, so the service sees the change.
             f.presenter.panelVisible = true;
             f.presenter.editing = note.id;
         },
         Kind::noteOpenInPanel, QStringLiteral("open for editing in Quillane")},
    };
    // Set before the first save, so that each note has a twin to edit and to compare.
    f.settings.setOutputFormat(OutputFormat::both);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RecentNote note = saved(QStringLiteral("Body"));
        c.meanwhile(note);
        const QString pdf = note.fileURL.toLocalFile();
        const QString md = QString(pdf).replace(QStringLiteral(".pdf"), QStringLiteral(".md"));
        // Taken after the change, so the edited twin is compared with its edited text: the refusal
        // must keep that edit.
        const QByteArray pdfBefore = readAll(pdf);
        const QByteArray mdBefore = readAll(md);

        const auto appended = append(QStringLiteral("More"), note.fileURL.path());
        ASSERT_FALSE(appended);
        EXPECT_EQ(appended.error().kind(), c.kind);
        EXPECT_TRUE(appended.error().errorDescription().contains(c.says))
            << appended.error().errorDescription().toStdString();
        EXPECT_EQ(readAll(pdf), pdfBefore);
        EXPECT_EQ(readAll(md), mdBefore);
        // Hides the panel again, so that a later case isn't refused because of this one.
        f.presenter.panelVisible = false;
    }
}

TEST_F(Append, WithoutTheSaversRecordReturnsWhatWasSaved)
{
    const RecentNote note = saved(QStringLiteral("Body"));
    renamedInPlace(note); // the save then moves it back under its own name, a record of its own
    IntentEnvironment environment = f.environment();
    // A saver that records elsewhere, so the note can't be found in the list afterwards.
    struct Nowhere final : RecentNotesRecording
    {
        void record(const RecentNote &) override {}
    };
    auto nowhere = std::make_shared<Nowhere>();
    // The lambda keeps its own share of the recorder. The saver is given only a reference, so the
    // recorder must live as long as the environment can still make savers.
    environment.makeFileNoteManager = [this, nowhere] {
        return std::make_unique<FileNoteManager>(f.bookmarks, *nowhere, f.indexer);
    };
    const auto appended = IntentNoteService::appendText(QStringLiteral("More"), note.fileURL.path(), environment);
    // The list has no record of this save, so the returned note has to come from the save itself.
    // It must still carry the joined body and the note's own path.
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended.value().bodyText, QStringLiteral("Body\n\nMore"));
    EXPECT_EQ(appended.value().fileURL, note.fileURL);
}

// An append reads the body, adds to it and saves it again. If two overlapped, the later save would
// drop the text of the earlier one, so they have to run one after the other even when called from
// two threads.
TEST_F(Append, AppendsAtTheSameTimeKeepEveryText)
{
    const RecentNote note = saved(QStringLiteral("Body"));
    const QString path = note.fileURL.path();
    const IntentEnvironment environment = f.environment();
    constexpr int rounds = 20;
    std::atomic<int> finished = 0;
    std::atomic<int> failures = 0;
    // Declared after the counters, the path and the environment, which its tasks use by reference.
    // It is destroyed first and waits for its tasks, so none of them can outlive what it uses.
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    for (int i = 0; i < rounds; ++i) {
        for (const QString &who : {QStringLiteral("A"), QStringLiteral("B")}) {
            // who and i are copied because the loops move on before the task runs.
            pool.start([&, who, i] {
                if (!IntentNoteService::appendText(who + QString::number(i), path, environment))
                    ++failures;
                // Counted whether or not the append succeeded, so a failure shows as a failure
                // below and not as a wait that runs out.
                ++finished;
            });
        }
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished == 2 * rounds; }, 120000));
    EXPECT_EQ(failures, 0);
    const QString body = f.recent.load().first().bodyText;
    for (int i = 0; i < rounds; ++i) {
        // A text is followed by a line end unless it is the last one. Looking for "A1" alone would
        // also be satisfied by "A10", so the check asks for the line end or the end of the body.
        EXPECT_TRUE(body.contains(QStringLiteral("A%1\n").arg(i)) || body.endsWith(QStringLiteral("A%1").arg(i))) << i;
        EXPECT_TRUE(body.contains(QStringLiteral("B%1\n").arg(i)) || body.endsWith(QStringLiteral("B%1").arg(i))) << i;
    }
    // All 40 appends amended the same note, leaving one file and no second number.
    EXPECT_EQ(f.files(correspondence).size(), 1);
}

} // namespace
