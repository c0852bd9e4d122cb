/*
 * Runs a manager of recently saved notes through recording, loading, moving, removing and settling
 * saves that were cut short. The list lies as JSON under one preference key and announced but
 * unfinished saves under a second, so two managers built on one store can stand for two runs of
 * the application. The usual path is to announce a save with its files' stamp, put the files in
 * place, settle, then compare the list, the recorded stamp and what is still announced. Tests on
 * the fixture share an in-memory store; the others bring a settings file, a fake file system or a
 * store that pauses, to control size and timing. The threaded tests depend on their order:
 * prepare, arm the pause, start the threads, release, join, and only then look.
 */
#include "app/storage/RecentNotesManager.h"

#include "LogCapture.h"
#include "Vellumcraft/JsonCoding.h"
#include "platform/core/Bookmark.h"
#include "platform/core/PathBound.h"
#include "platform/core/PreferenceFileStore.h"
#include "tests/app/storage/RecentNoteFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeFileSystem.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <QTimeZone>

#include <atomic>
#include <future>
#include <thread>
#include <unistd.h>

using namespace quillane;

namespace {

using recentnotefixture::note;

// Keeps order and duplicates, so comparing the result with a list checks the sequence as well as
// the contents.
QStringList paths(const QList<RecentNote> &notes)
{
    QStringList out;
    for (const RecentNote &n : notes)
        out.append(n.fileURL.path());
    return out;
}

class RecentNotesTest : public ::testing::Test
{
protected:
    // A missing key or a value that is no JSON array comes out as an empty array, so a test fails
    // on the size it expects instead of on a bad access.
    QJsonArray storedArray() const
    {
        return QJsonDocument::fromJson(store.data(QStringLiteral("recentNotes")).value_or(QByteArray())).array();
    }
    // Plants bytes behind the manager's back and then sets the write count to zero, so that a
    // later count covers just what the manager wrote.
    void storeRaw(const QByteArray &data)
    {
        store.setData(QStringLiteral("recentNotes"), data);
        store.resetWriteCount();
    }

    // Declared before the manager because members are built in this order and the manager's
    // initializer uses the store.
    FakePreferenceStore store;
    RecentNotesManager manager{store};
};

TEST_F(RecentNotesTest, RecordsNewestFirstInTheStoredFormat)
{
    // Captures from the first call on: the last line of the test expects that none of the normal
    // operations logged anything.
    LogCapture log;
    EXPECT_TRUE(manager.load().isEmpty());
    // Loading a store that has no list yet must not create one.
    EXPECT_EQ(store.writeCount(), 0);

    RecentNote first = note(QStringLiteral("/m/01.pdf"));
    first.attendees = QStringList{QStringLiteral("Jane")};
    first.callDirection = CallDirection::incoming;
    first.bookmarkData = QByteArray("\x01\x02", 2);
    first.typedDurationMinutes = 5;
    first.matterFolderPath = QStringLiteral("/m");
    manager.record(first);
    const QJsonArray stored = storedArray();
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject o = stored.at(0).toObject();
    EXPECT_EQ(o.value(QStringLiteral("id")).toString(), json::uuidText(first.id));
    // QUuid's own text form is lower case, so comparing the stored id with its upper-case form
    // pins the case of the letters as part of the format.
    EXPECT_EQ(o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("id")).toString().toUpper());
    EXPECT_EQ(o.value(QStringLiteral("fileURL")).toString(), QStringLiteral("file:///m/01.pdf"));
    // The bytes 01 02 in base64: the six-bit groups 0, 16 and 8 give A, Q and I, and one = pads
    // the rest. Raw bytes could not stand in a JSON string.
    EXPECT_EQ(o.value(QStringLiteral("bookmarkData")).toString(), QStringLiteral("AQI="));
    EXPECT_EQ(o.value(QStringLiteral("callDirection")).toString(), QStringLiteral("incoming"));
    EXPECT_EQ(o.value(QStringLiteral("matterFolderPath")).toString(), QStringLiteral("/m"));
    // The creation time is stored as a JSON number, not as date text.
    EXPECT_TRUE(o.value(QStringLiteral("createdAt")).isDouble());
    EXPECT_FALSE(o.contains(QStringLiteral("telephoneNumber"))) << "absent fields are left out, not null";
    EXPECT_FALSE(o.contains(QStringLiteral("noteTypeID")));
    EXPECT_EQ(manager.load(), QList<RecentNote>{first});

    // Ten more notes, 02 to 11, on top of 01 make eleven. The list holds ten, so 01, the oldest,
    // falls off and 02 becomes the last.
    for (int i = 2; i <= 11; ++i)
        manager.record(note(QStringLiteral("/m/%1.pdf").arg(i, 2, 10, QLatin1Char('0'))));
    QList<RecentNote> notes = manager.load();
    ASSERT_EQ(notes.size(), 10);
    EXPECT_EQ(notes.first().fileURL.path(), QStringLiteral("/m/11.pdf"));
    EXPECT_EQ(notes.last().fileURL.path(), QStringLiteral("/m/02.pdf"));

    // An amended note saved again under its own name: one entry, first, with the new values.
    manager.record(note(QStringLiteral("/m/05.pdf"), QStringLiteral("amended")));
    notes = manager.load();
    // Still ten: recording a path already listed takes the old entry's place in the count and
    // pushes no other note out.
    EXPECT_EQ(notes.size(), 10);
    EXPECT_EQ(notes.first().noteDescription, QStringLiteral("amended"));
    // The count catches a second entry for the same file, which looking at the first entry alone
    // would miss.
    EXPECT_EQ(paths(notes).count(QStringLiteral("/m/05.pdf")), 1);
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(RecentNotesTest, ReadsEntryByEntryAndWritesTheCleanedListOnlyOnTheNextChange)
{
    const QJsonObject a = note(QStringLiteral("/m/a.pdf")).toJson();
    // The body text is a required field: without it this entry is dropped, while its neighbours on
    // both sides must survive.
    QJsonObject noBody = note(QStringLiteral("/m/b.pdf")).toJson();
    noBody.remove(QStringLiteral("bodyText"));
    QJsonObject extra = note(QStringLiteral("/m/c.pdf")).toJson();
    // An unknown key and a null in an optional field are both tolerated, so a list written with
    // additional fields stays readable.
    extra.insert(QStringLiteral("future"), true);
    extra.insert(QStringLiteral("attendees"), QJsonValue::Null);

    LogCapture log;
    storeRaw(json::encode(QJsonArray{a, noBody, extra}));
    EXPECT_EQ(paths(manager.load()), (QStringList{QStringLiteral("/m/a.pdf"), QStringLiteral("/m/c.pdf")}));
    EXPECT_TRUE(log.contains(QStringLiteral("Recent notes partially decoded: kept 2 of 3")));
    // Reading past the damaged entry leaves the stored bytes alone; the three entries are still
    // there after the load.
    EXPECT_EQ(store.writeCount(), 0);

    // The random id matches no note, yet the removal writes back what was read. That is how the
    // stored array goes from three entries to two.
    manager.removeNote(QUuid::createUuid());
    EXPECT_EQ(storedArray().size(), 2);
}

// A recent note names a file on this computer; any other URL is damage, not a note to write back.
TEST_F(RecentNotesTest, AnEntryWhoseURLIsNoLocalFileIsDropped)
{
    // Seven URLs: a web address, a relative file path, a file on another host, a path with an
    // encoded NUL, a mail address and two overlong paths. The first overlong one is the limit plus
    // the three characters of /m/, so it lies just past the bound, and the second far past it.
    const QStringList damaged{
        QStringLiteral("https://example.com/m/a.pdf"),
        QStringLiteral("file:m/a.pdf"),
        QStringLiteral("file://server/m/a.pdf"),
        QStringLiteral("file:///m/a%00.pdf"),
        QStringLiteral("mailto:jo@example.com"),
        // Longer than any path: no save recorded it, and the tray would measure every character.
        QStringLiteral("file:///m/") + QString(maxPathBytes, QLatin1Char('m')),
        QStringLiteral("file:///m/") + QString(1'000'000, QLatin1Char('m')),
    };
    QJsonArray stored{note(QStringLiteral("/m/kept.pdf")).toJson()};
    for (const QString &url : damaged) {
        // Each entry starts out valid and has just its URL replaced, so the URL alone can be the
        // reason it is dropped.
        QJsonObject entry = note(QStringLiteral("/m/x.pdf")).toJson();
        entry.insert(QStringLiteral("fileURL"), url);
        stored.append(entry);
    }
    LogCapture log;
    storeRaw(json::encode(stored));
    EXPECT_EQ(paths(manager.load()), QStringList{QStringLiteral("/m/kept.pdf")});
    // One good entry and the seven damaged ones make eight.
    EXPECT_TRUE(log.contains(QStringLiteral("kept 1 of 8")));
    // localhost names this computer.
    QJsonObject local = note(QStringLiteral("/m/x.pdf")).toJson();
    local.insert(QStringLiteral("fileURL"), QStringLiteral("file://localhost/m/local.pdf"));
    EXPECT_TRUE(RecentNote::fromJson(local).ok());
}

TEST_F(RecentNotesTest, UnreadableValuesReadAsEmptyWithTheRightLog)
{
    QJsonObject badURL = note(QStringLiteral("/m/a.pdf")).toJson();
    // A number where text belongs. The entry below has the right type but a direction that is not
    // among the known ones; both make the whole entry unreadable.
    badURL.insert(QStringLiteral("fileURL"), 12);
    QJsonObject badDirection = note(QStringLiteral("/m/b.pdf")).toJson();
    badDirection.insert(QStringLiteral("callDirection"), QStringLiteral("sideways"));
    struct Case
    {
        const char *name;
        QByteArray stored;
        bool logged;
    };
    // An empty array is a valid list and must pass without a log entry. The other three lose data
    // and must say so, including the one that is a proper array but has no readable entry.
    const Case cases[] = {
        {"empty array", "[]", false},
        {"not JSON", "not json", true},
        {"not an array", "{\"id\":1}", true},
        {"no entry readable", json::encode(QJsonArray{badURL, badDirection}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so a message from the case before cannot satisfy this
        // one.
        LogCapture log;
        storeRaw(c.stored);
        EXPECT_TRUE(manager.load().isEmpty());
        EXPECT_EQ(log.contains(QStringLiteral("Failed to decode recent notes:")), c.logged);
    }

    LogCapture log;
    manager.clear();
    // Clearing removes the key itself instead of storing an empty array, and the load after it
    // counts as a normal empty start, with nothing logged.
    EXPECT_FALSE(store.contains(QStringLiteral("recentNotes")));
    EXPECT_TRUE(manager.load().isEmpty());
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(RecentNotesTest, UpdateAndRemoveKeepTheOthersInPlace)
{
    const RecentNote a = note(QStringLiteral("/m/a.pdf")), b = note(QStringLiteral("/m/b.pdf")),
                     c = note(QStringLiteral("/m/c.pdf"));
    // Recorded in reverse because the newest goes first: c, b, a ends up listed as a, b, c.
    for (const RecentNote &n : {c, b, a})
        manager.record(n);
    store.resetWriteCount();

    manager.updateNote(QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/x")), std::nullopt, std::nullopt);
    EXPECT_EQ(store.writeCount(), 0) << "an unlisted id writes nothing";

    // An update rewrites the entry found by its id and leaves it in its place, unlike recording,
    // which moves a note to the front. The expected list therefore still has it between a and c.
    manager.updateNote(b.id, QUrl::fromLocalFile(QStringLiteral("/m/b2.pdf")), QByteArray("bm"), std::nullopt);
    QList<RecentNote> notes = manager.load();
    RecentNote expected = b;
    expected.fileURL = QUrl::fromLocalFile(QStringLiteral("/m/b2.pdf"));
    expected.bookmarkData = QByteArray("bm");
    expected.noteDescription.reset(); // an absent description replaces a present one
    EXPECT_EQ(notes, (QList<RecentNote>{a, expected, c}));

    // Removes one note by its URL and the other by its id; the updated one must be untouched by
    // both.
    manager.removeNoteAtURL(QUrl::fromLocalFile(QStringLiteral("/m/a.pdf")));
    manager.removeNote(c.id);
    EXPECT_EQ(manager.load(), QList<RecentNote>{expected});
}

// Each recording reads the list, changes it and writes it back. Two threads that read the same
// list would each write without the other's note unless the whole sequence is done under one lock.
TEST_F(RecentNotesTest, ConcurrentChangesDoNotLoseEachOther)
{
    std::vector<std::thread> threads;
    // Four threads with two notes each make eight, which stays below the limit of ten, so a
    // missing note can only be a lost change and not a trimmed one.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 2; ++i)
                manager.record(note(QStringLiteral("/m/%1-%2.pdf").arg(t).arg(i)));
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(manager.load().size(), 8);
}

// An amendment cut short after announcing its files: where each file of the note is either as the
// amendment left it or as it was recorded, and at least one got in, its note is recorded (its text
// and the files as they stand); otherwise the record stays as it was and the announcement goes. One
// whose staging folder is still there and whose files are not all in is the rescue's to finish: it
// stays announced, the record as it was.
TEST_F(RecentNotesTest, SettlesAnAmendmentCutShortByWhatItsFilesShow)
{
    struct Case
    {
        const char *name;
        bool pdfIn, mdIn; // which of the amendment's files reached the folder
        bool editedElsewhere;
        bool recorded;
        bool staged = false; // its staging folder still there
    };
    // What decides is whether each file matches the old or the new stamp and whether a new one got
    // in. In the fourth case the edited markdown matches neither, so the record stays. The last
    // two differ in a single file: with the staging folder there, one file missing leaves the
    // amendment open, while both in completes it.
    const Case cases[] = {
        {"both files in", true, true, false, true},
        {"the pdf in, the markdown not yet", true, false, false, true},
        {"nothing in", false, false, false, false},
        {"both in, then the markdown edited", true, true, true, false},
        {"the pdf in, the markdown still staged", true, false, false, false, true},
        {"both in, the staging folder not yet cleared", true, true, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString pdf = dir.writeFile(QStringLiteral("2026-01-08 01 Call.pdf"), "old pdf");
        const QString md = dir.writeFile(QStringLiteral("2026-01-08 01 Call.md"), "old md");
        RecentNote old = note(pdf);
        // The format makes the recorded stamp cover the markdown beside the pdf; the assertion
        // below checks this before the case relies on it.
        old.outputFormat = QStringLiteral("both");
        manager.record(old);
        const NoteFilesStamp oldFiles = NoteFilesStamp::read(pdf, OutputFormat::both);
        ASSERT_EQ(manager.recordedFiles(old.fileURL), oldFiles);

        // The new contents differ from the old in length too, 15 bytes against 7 for the pdf, so
        // the two states cannot be mistaken for each other even by size.
        const QString newPdf = dir.writeFile(QStringLiteral(".staged.pdf"), "new pdf, longer");
        const QString newMd = dir.writeFile(QStringLiteral(".staged.md"), "new md, longer");
        RecentNote amended = old;
        // The amendment gets an id of its own but keeps the file URL, so it is the URL and not the
        // id that ties it to the note it amends.
        amended.id = QUuid::createUuid();
        amended.bodyText = QStringLiteral("Body\n\nAdded");
        const QString staging = c.staged ? dir.mkdir(QStringLiteral(".staging")) : QString();
        // The stamp is taken from the staged files before they are moved. It has to describe what
        // the amendment means to leave behind, which can later be compared with what is found
        // under the final names.
        manager.recordPending({.note = amended,
                               .files = NoteFilesStamp::read({newPdf, newMd}),
                               .amendedURL = old.fileURL,
                               .stagingPath = staging});
        if (c.pdfIn) {
            // The old file has to go first because QFile::rename does not overwrite an existing
            // file.
            ASSERT_TRUE(QFile::remove(pdf) && QFile::rename(newPdf, pdf));
        }
        if (c.mdIn) {
            ASSERT_TRUE(QFile::remove(md) && QFile::rename(newMd, md));
        }
        // Done after the moves, so the markdown ends up as neither the recorded file nor the
        // amendment's.
        if (c.editedElsewhere)
            dir.writeFile(QStringLiteral("2026-01-08 01 Call.md"), "edited elsewhere");

        manager.settlePending(old.fileURL);
        const RecentNote now = manager.load().first();
        EXPECT_EQ(now.bodyText, c.recorded ? amended.bodyText : old.bodyText);
        // A recorded amendment is stamped with the files as they are now. With just the pdf in,
        // that is the new pdf together with the old markdown, a mixture that neither earlier stamp
        // describes.
        EXPECT_EQ(manager.recordedFiles(old.fileURL),
                  c.recorded ? NoteFilesStamp::read(pdf, OutputFormat::both) : oldFiles);
        // The announcement contains the note's path, so the word Call shows whether it is still
        // there. It may remain just where the staging folder is left and the amendment is
        // unfinished.
        EXPECT_EQ(store.data(QStringLiteral("recentNotesPending")).value_or("{}").contains("Call"),
                  c.staged && !c.recorded);
        // The cases share the fixture's store, so the next one must not start with this one's
        // note.
        manager.clear();
    }
}

// The list as it lies in the settings file, planted or written elsewhere with far more than the store
// keeps: it is read no further than the store keeps, ten notes within the bound, and in its order.
// Every opening of the tray menu reads it: ten thousand entries stalled it for seconds.
TEST(RecentNotesBound, AListLongerThanTheStoreKeepsIsReadOnlyThatFar)
{
    const auto entry = [](int i, const QString &folder = QStringLiteral("/m")) {
        return note(QStringLiteral("%1/%2.pdf").arg(folder).arg(i)).toJson();
    };
    // The upper end is left out: 0 to 10 gives the ten names 0.pdf to 9.pdf.
    const auto numbered = [](int from, int to) {
        QStringList out;
        for (int i = from; i < to; ++i)
            out.append(QStringLiteral("/m/%1.pdf").arg(i));
        return out;
    };
    QJsonArray tenThousand;
    for (int i = 0; i < 10'000; ++i)
        tenThousand.append(entry(i));
    // Three entries with overlong paths come before a good one. The good one is expected to load,
    // so entries dropped as damaged neither end the reading nor use up places among the ten.
    QJsonArray megabytePaths;
    for (int i = 0; i < 3; ++i)
        megabytePaths.append(entry(i, QStringLiteral("/m/") + QString(1'000'000, QLatin1Char('m'))));
    megabytePaths.append(entry(3));
    QJsonObject megabyteMatter = entry(0);
    // The matter folder is optional, so an overlong one costs the field and not the note, which
    // still reports /m, the folder its file is in.
    megabyteMatter.insert(QStringLiteral("matterFolderPath"), QStringLiteral("/") + QString(1'000'000, u'm'));
    QJsonObject pastTheBound = entry(1);
    // The body alone is as long as the whole bound, so the entry with its other fields exceeds it.
    // Reading stops there instead of skipping it: entry 2 is small and valid but comes after, and
    // is expected to be missing.
    pastTheBound.insert(QStringLiteral("bodyText"), QString(RecentNotesManager::maxStoredBytes, QLatin1Char('b')));
    struct Case
    {
        const char *name;
        QJsonArray stored;
        QStringList loaded;
    };
    const Case cases[] = {
        {"ten thousand entries", tenThousand, numbered(0, 10)},
        {"paths of a megabyte", megabytePaths, numbered(3, 4)},
        {"a matter folder of a megabyte costs only the matter folder", {megabyteMatter}, numbered(0, 1)},
        {"an entry past the bound", {entry(0), pastTheBound, entry(2)}, numbered(0, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        // The settings file holds the list as base64 text inside an object under the key, so the
        // test goes through the real file store and its decoding, not just the manager's own
        // limits.
        const QJsonObject settings{
            {QStringLiteral("recentNotes"),
             QJsonObject{{QStringLiteral("data"), QString::fromLatin1(json::encode(c.stored).toBase64())}}}};
        dir.writeFile(QStringLiteral("com.quillane.Quillane.json"), QJsonDocument(settings).toJson());
        PreferenceFileStore store(dir.path(), QStringLiteral("com.quillane.Quillane"));
        RecentNotesManager manager(store);
        const QList<RecentNote> loaded = manager.load();
        EXPECT_EQ(paths(loaded), c.loaded);
        for (const RecentNote &n : loaded)
            EXPECT_EQ(n.matterFolder(), QStringLiteral("/m"));

        // The next change keeps what was read, and no more.
        manager.removeNote(QUuid::createUuid());
        EXPECT_EQ(paths(manager.load()), c.loaded);
        // The bound holds for the encoded bytes that are written, not just for the number of
        // notes.
        EXPECT_LE(store.data(QStringLiteral("recentNotes"))->size(), RecentNotesManager::maxStoredBytes);
    }
}

// The store never keeps what a read would not take in: a note too long for the bound is left out
// of the list (its files stay where they are), and the others are kept.
TEST_F(RecentNotesTest, KeepsNoMoreThanAReadTakesIn)
{
    const RecentNote kept = note(QStringLiteral("/m/kept.pdf"));
    RecentNote huge = note(QStringLiteral("/m/huge.pdf"));
    // The huge note is recorded last and would stand first in the list. If it were written there,
    // a read would stop at it and lose the smaller note behind it, so it has to be left out at the
    // time of writing.
    huge.bodyText = QString(RecentNotesManager::maxStoredBytes, QLatin1Char('b'));
    manager.record(kept);
    manager.record(huge);
    EXPECT_EQ(paths(manager.load()), QStringList{QStringLiteral("/m/kept.pdf")});
    EXPECT_LE(store.data(QStringLiteral("recentNotes"))->size(), RecentNotesManager::maxStoredBytes);
}

// What an earlier run of the application left of a save it did not see through, once the rescue has
// finished or undone it: a save whose files stand as it placed them is recorded (an amendment in the
// place of the note it amended); one whose files don't stand is forgotten unless its staging folder
// is still there for a later rescue; a save of this run is left to finish.
TEST_F(RecentNotesTest, SettlesTheSavesAnEarlierRunLeftUnrecorded)
{
    // The defaults describe the plain case, a new note placed, its staging folder cleared and its
    // save recorded. Each case names just what differs from that.
    struct Case
    {
        const char *name;
        bool amend = false;
        bool newName = false;
        bool placed = true;
        bool stagingLeft = false;
        bool editedSince = false;
        bool thisRun = false;
        bool asAnEarlierVersionKeptIt = false;
        bool otherFolder = false;
        bool recorded = true;
        bool pendingKept = false;
    };
    const Case cases[] = {
        {.name = "a new note whose file stands"},
        {.name = "an amendment under a new name whose file stands", .amend = true, .newName = true},
        {.name = "an amendment under its own name whose file stands", .amend = true},
        {.name = "an amendment kept as an earlier version kept it",
         .amend = true,
         .newName = true,
         .asAnEarlierVersionKeptIt = true},
        {.name = "a save the rescue undid", .placed = false, .recorded = false},
        {.name = "a save the rescue has yet to finish",
         .placed = false,
         .stagingLeft = true,
         .recorded = false,
         .pendingKept = true},
        {.name = "a note changed since", .editedSince = true, .recorded = false},
        {.name = "a save of this run", .thisRun = true, .recorded = false, .pendingKept = true},
        {.name = "a save into another folder", .otherFolder = true, .recorded = false, .pendingKept = true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases end with a save still announced, and each one counts what is announced at its
        // end. This has to empty the announcements along with the list, or the case of a note
        // changed since would count the save left by the case before it.
        manager.clear();
        testsupport::TempDir dir;
        const QString folder = dir.mkdir(QStringLiteral("Matter"));
        const RecentNote old = note(folder + QStringLiteral("/2026-01-08 01 Call.pdf"));
        if (c.amend) {
            dir.writeFile(QStringLiteral("Matter/2026-01-08 01 Call.pdf"), "old pdf");
            manager.record(old);
        }
        const QString staging = dir.mkdir(QStringLiteral("Matter/.quillane-staging-1"));
        const QString staged = dir.writeFile(QStringLiteral("Matter/.quillane-staging-1/new.pdf"), "new pdf, longer");
        RecentNote saved = note(folder
                                + (c.newName ? QStringLiteral("/2026-01-08 01 Call renamed.pdf")
                                             : QStringLiteral("/2026-01-08 01 Call.pdf")));
        saved.bodyText = QStringLiteral("Amended");
        // Stamped while the file is still in staging; after the move the same stamp must match it
        // under its final name.
        const PendingSave pending{.note = saved,
                                  .files = NoteFilesStamp::read({staged}),
                                  .amendedURL = c.amend ? std::optional<QUrl>(old.fileURL) : std::nullopt,
                                  .stagingPath = staging};
        // A second manager on the same store plays the run that ended. Which manager announced a
        // save decides whether it is settled or left to finish, even though both see the same
        // stored data.
        RecentNotesManager earlierRun(store);
        (c.thisRun ? manager : earlierRun).recordPending(pending);
        // Replaces the announcement with a plainer layout: the key is the saved file's path, the
        // amended note is given as a path, and there is no staging folder. Settling must still
        // find the note it amended.
        if (c.asAnEarlierVersionKeptIt) {
            const QJsonObject entry{{QStringLiteral("amended"), old.fileURL.toLocalFile()},
                                    {QStringLiteral("note"), saved.toJson()},
                                    {QStringLiteral("files"), pending.files.toJson()}};
            store.setData(QStringLiteral("recentNotesPending"),
                          json::encode(QJsonObject{{saved.fileURL.toLocalFile(), entry}}));
        }
        if (c.placed) {
            // Clears the way for the rename, which does not overwrite. For a new name there is
            // nothing to remove, so the result is not checked.
            QFile::remove(saved.fileURL.toLocalFile());
            ASSERT_TRUE(QFile::rename(staged, saved.fileURL.toLocalFile()));
            // An amendment under a new name takes the old file away, so the old note has to be
            // replaced in the list and not merely joined by the new one.
            if (c.amend && c.newName)
                QFile::remove(old.fileURL.toLocalFile());
        }
        if (c.editedSince)
            dir.writeFile(QStringLiteral("Matter/2026-01-08 01 Call.pdf"), "edited elsewhere");
        if (!c.stagingLeft)
            QDir(staging).removeRecursively();

        // Settling goes by the folder the note itself is in. The other folder passed here is its
        // parent, and even that must leave the save announced.
        const QList<PendingSave> settled = manager.settleEarlierSaves(c.otherFolder ? dir.path() : folder);
        const QList<RecentNote> listed = manager.load();
        if (c.recorded) {
            ASSERT_EQ(settled.size(), 1);
            EXPECT_EQ(settled.first().note.fileURL, saved.fileURL);
            EXPECT_EQ(settled.first().amendedURL, pending.amendedURL);
            ASSERT_EQ(listed.size(), 1);
            EXPECT_EQ(listed.first().fileURL, saved.fileURL);
            EXPECT_EQ(listed.first().bodyText, QStringLiteral("Amended"));
            // Resolving needs bookmark data, so the settled note must have been recorded with a
            // bookmark that leads to the placed file.
            EXPECT_EQ(RecentNotesManager::resolveBookmark(listed.first()), saved.fileURL);
            EXPECT_EQ(manager.recordedFiles(saved.fileURL), pending.files);
        } else {
            EXPECT_TRUE(settled.isEmpty());
            EXPECT_EQ(paths(listed), c.amend ? paths({old}) : QStringList());
        }
        EXPECT_EQ(manager.pendingSaves().size(), c.pendingKept ? 1 : 0);
    }
}

// A note's files on a share that stops answering while they are read: every save takes the
// manager's lock, so a local save goes ahead meanwhile, and what was read of the share is recorded
// only if no save of the same note recorded it, or began it again, in the meantime.
TEST(RecentNotesOnASilentShare, ALocalSaveGoesAheadWhileTheShareIsRead)
{
    // The first enum picks the call that gets stuck reading the share, the second what happens to
    // the same note while it is stuck.
    enum class Reading { settlingAtStart, settlingOnAppend, recording, moving };
    enum class Meanwhile { nothing, recordedAgain, begunAgain };
    struct Case
    {
        const char *name;
        Reading reading;
        FileOp held;
        Meanwhile meanwhile = Meanwhile::nothing;
    };
    // Settling is held where it digests the file's contents to compare them with the announced
    // stamp. Recording and moving have no stamp to compare and are held at the file's status
    // instead.
    const Case cases[] = {
        {"settling at start", Reading::settlingAtStart, FileOp::ContentDigest},
        {"settling at start, the note saved again meanwhile", Reading::settlingAtStart, FileOp::ContentDigest,
         Meanwhile::recordedAgain},
        {"settling at start, a save of the note begun again meanwhile", Reading::settlingAtStart, FileOp::ContentDigest,
         Meanwhile::begunAgain},
        {"settling on append", Reading::settlingOnAppend, FileOp::ContentDigest},
        {"settling on append, the note saved again meanwhile", Reading::settlingOnAppend, FileOp::ContentDigest,
         Meanwhile::recordedAgain},
        {"settling on append, a save of the note begun again meanwhile", Reading::settlingOnAppend,
         FileOp::ContentDigest, Meanwhile::begunAgain},
        {"recording a save into the share", Reading::recording, FileOp::Stat},
        {"recording a move on the share", Reading::moving, FileOp::Stat},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString share = dir.mkdir(QStringLiteral("Share/Matter"));
        const QByteArray bytes = "placed pdf";
        const QString placed = dir.writeFile(QStringLiteral("Share/Matter/2026-01-08 01 Call.pdf"), bytes);
        const QString local = dir.writeFile(QStringLiteral("Local/Matter/2026-01-08 01 Call.pdf"), "local pdf");
        FakePreferenceStore store;
        FakeFileSystem fs;
        RecentNotesManager manager(store, QStringLiteral("recentNotes"), fs);

        RecentNote shared = note(placed);
        shared.bodyText = QStringLiteral("Cut short");
        // The stamp is built from the bytes in memory and matches the placed file without reading
        // the share.
        const PendingSave cutShort{.note = shared, .files = NoteFilesStamp({NoteFilesStamp::File::ofBytes(bytes)})};
        // A note moved to where the placed file is, recorded with no stamp (its file was missing).
        RecentNote beforeMove = shared;
        beforeMove.fileURL = QUrl::fromLocalFile(share + QStringLiteral("/2026-01-08 01 Call earlier.pdf"));
        // Announced through a temporary manager, so that to the manager under test the save
        // belongs to an earlier run and may be settled.
        if (c.reading == Reading::settlingAtStart || c.reading == Reading::settlingOnAppend)
            RecentNotesManager(store).recordPending(cutShort);
        else if (c.reading == Reading::moving)
            manager.record(beforeMove);

        // The share's first answer to the held call waits until released.
        std::promise<void> entered;
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> holding = true;
        // Installed after the setup calls, which must not be held. The exchange lets just the
        // first matching call wait: later reads of the share, such as saving the note again below,
        // pass through, and the promise is not set twice.
        fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
            if (call.op == c.held && call.path.startsWith(share) && holding.exchange(false)) {
                entered.set_value();
                released.wait();
            }
        });
        std::thread reader([&] {
            switch (c.reading) {
            case Reading::settlingAtStart:
                manager.settleEarlierSaves(share);
                break;
            case Reading::settlingOnAppend:
                manager.settlePending(shared.fileURL);
                break;
            case Reading::recording:
                manager.record(shared);
                break;
            case Reading::moving:
                // The move leads to the placed file, so the note, which had no stamp before, has
                // to be stamped there.
                manager.updateNote(beforeMove.id, shared.fileURL, std::nullopt, shared.noteDescription);
                break;
            }
        });
        const bool reading = entered.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // An expectation and not an assertion: returning here would destroy a thread that was not
        // joined, which ends the program.
        EXPECT_TRUE(reading) << "the share was never read";

        const RecentNote localNote = note(local);
        // Runs on its own thread so that waiting on a lock held by the stuck reader shows as a
        // timeout. Its files lie outside the share and are not held.
        auto localSave = std::async(std::launch::async, [&] {
            manager.recordPending({.note = localNote, .files = NoteFilesStamp::read({local})});
            manager.record(localNote);
        });
        const bool landed = localSave.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(landed) << "the local save waited on the share";
        RecentNote again = shared;
        again.bodyText = QStringLiteral("Saved again");
        // Done only if the local save got through. Otherwise this thread could block on the same
        // lock before it reached the release below, and the test would never end.
        if (landed && c.meanwhile == Meanwhile::recordedAgain)
            manager.record(again);
        if (landed && c.meanwhile == Meanwhile::begunAgain)
            manager.recordPending({.note = again, .files = cutShort.files});
        // The release has to come before the join, since the reader waits for it.
        release.set_value();
        reader.join();
        localSave.wait();
        if (!landed)
            continue;

        const QList<RecentNote> listed = manager.load();
        EXPECT_TRUE(paths(listed).contains(local));
        const auto sharedEntry = std::find_if(listed.begin(), listed.end(),
                                              [&](const RecentNote &n) { return n.fileURL == shared.fileURL; });
        // The new announcement has the same files as the old one, so the stamp cannot tell them
        // apart. The reader must notice that the save was begun again, and leave both the list and
        // the new announcement alone.
        if (c.meanwhile == Meanwhile::begunAgain) {
            EXPECT_EQ(sharedEntry, listed.end()) << "the save begun again is not recorded before it ends";
            ASSERT_EQ(manager.pendingSaves().size(), 1);
            EXPECT_EQ(manager.pendingSaves().first().note.bodyText, again.bodyText);
        } else {
            // The note saved again meanwhile keeps its text: Saved again must not be overwritten
            // by Cut short, which the reader took up before it was held.
            ASSERT_NE(sharedEntry, listed.end());
            EXPECT_EQ(sharedEntry->bodyText,
                      c.meanwhile == Meanwhile::recordedAgain ? again.bodyText : shared.bodyText);
            EXPECT_EQ(manager.recordedFiles(shared.fileURL), NoteFilesStamp::read({placed}));
            // This covers the local save as well, which was announced first and then recorded:
            // recording a note takes its announcement away.
            EXPECT_TRUE(manager.pendingSaves().isEmpty());
        }
    }
}

// An in-memory store whose first write once armed waits until released: a settle caught between
// the writes it makes under the manager's lock.
class HeldWriteStore final : public PreferenceStore
{
public:
    std::atomic<bool> armed = false;
    std::promise<void> entered;
    std::shared_future<void> released;

protected:
    PreferenceMap load() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_values;
    }
    // The change is applied and the store's own mutex released before the wait. Other threads can
    // thus read the half-settled values, and whatever keeps them waiting is the manager's lock,
    // not this store.
    bool transact(const std::function<void(PreferenceMap &)> &change) override
    {
        {
            QMutexLocker lock(&m_mutex);
            change(m_values);
        }
        // The exchange disarms the store at once, so the settle's later writes go through and the
        // promise is set a single time.
        if (armed.exchange(false)) {
            entered.set_value();
            released.wait();
        }
        return true;
    }

private:
    mutable QMutex m_mutex;
    PreferenceMap m_values;
};

// Started again after a crash, the application settles the amendment cut short at start while an
// append to the note comes in. The start forgets the amendment's entry before it records its note:
// the append, finding no entry, must not read the record before it is whole, or it takes its own
// note's new files for an edit made elsewhere.
TEST(RecentNotesSettling, AnAppendFindsTheNoteTheStartIsSettlingRecordedWhole)
{
    testsupport::TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Matter"));
    const QString pdf = dir.writeFile(QStringLiteral("Matter/2026-01-08 01 Call.pdf"), "old pdf");
    HeldWriteStore store;
    std::promise<void> release;
    store.released = release.get_future().share();
    RecentNotesManager manager(store);
    const RecentNote old = note(pdf);
    manager.record(old);
    // The amendment, begun by the run that died, had put its file in.
    const QByteArray placed = "amended pdf, longer";
    RecentNote amended = old;
    amended.id = QUuid::createUuid();
    amended.bodyText = QStringLiteral("Body\n\nAdded");
    // Announced by a temporary manager, as the run that died would have done, and before the file
    // is put in.
    RecentNotesManager(store).recordPending(
        {.note = amended, .files = NoteFilesStamp({NoteFilesStamp::File::ofBytes(placed)}), .amendedURL = old.fileURL});
    dir.writeFile(QStringLiteral("Matter/2026-01-08 01 Call.pdf"), placed);

    // Armed only now; the writes of the setup above would otherwise be caught instead of the
    // settle's first one.
    store.armed = true;
    std::thread start([&] { manager.settleEarlierSaves(folder); });
    ASSERT_EQ(store.entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto append = std::async(std::launch::async, [&] {
        manager.settlePending(old.fileURL);
        // Both values are read on the append's thread right after its settle, so they are what an
        // append would go on to work with.
        return std::make_pair(manager.load(), manager.recordedFiles(old.fileURL));
    });
    // Held, the start's settle has the lock: the append waits for it.
    EXPECT_EQ(append.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    release.set_value();
    start.join();
    const auto [listed, stamp] = append.get();
    ASSERT_EQ(listed.size(), 1);
    // The amendment's text and the stamp of the file now on disk must arrive together. The new
    // text with the old stamp, or the reverse, would mean the record was read half written.
    EXPECT_EQ(listed.first().bodyText, amended.bodyText);
    EXPECT_EQ(stamp, NoteFilesStamp::read({pdf}));
}

TEST(RecentNoteResolve, FindsTheFileUnlessItIsGoneOrInATrash)
{
    testsupport::TempDir dir;
    FakePreferenceStore store;
    RecentNotesManager manager(store);
    const QString matter = dir.mkdir(QStringLiteral("013456 - SMITH John"));
    const QString file = dir.writeFile(QStringLiteral("013456 - SMITH John/01 Note.pdf"), "pdf");
    RecentNote n = note(file);
    // Made from a file that exists, so that the later steps can move the file and see whether the
    // bookmark still leads to it.
    n.bookmarkData = Bookmark::make(file);
    ASSERT_TRUE(n.bookmarkData);

    EXPECT_EQ(manager.resolveBookmark(n), QUrl::fromLocalFile(file));

    // A new name in the same folder is followed, though the note's own URL still has the old one.
    const QString renamed = matter + QStringLiteral("/01 Renamed.pdf");
    ASSERT_TRUE(QFile::rename(file, renamed));
    EXPECT_EQ(manager.resolveBookmark(n), QUrl::fromLocalFile(renamed));

    const QString trash = dir.mkdir(QStringLiteral(".Trash-%1").arg(::getuid()));
    ASSERT_TRUE(QFile::rename(renamed, trash + QStringLiteral("/01 Renamed.pdf")));
    RecentNote trashed = n;
    // This bookmark is made from the file where it now lies in the trash. It would lead to an
    // existing file, so the empty result can only come from the rule about trashes.
    trashed.bookmarkData = Bookmark::make(trash + QStringLiteral("/01 Renamed.pdf"));
    EXPECT_FALSE(manager.resolveBookmark(trashed)) << "the file exists, but in a trash";
    EXPECT_FALSE(manager.resolveBookmark(n)) << "gone from its folder";

    // Without bookmark data there is nothing to resolve, and the result is empty.
    RecentNote none = n;
    none.bookmarkData.reset();
    EXPECT_FALSE(manager.resolveBookmark(none));

    for (const char *path : {"/home/u/.Trash/a.pdf", "/Volumes/X/.Trashes/501/a.pdf"})
        EXPECT_TRUE(RecentNotesManager::isInTrash(QString::fromLatin1(path))) << path;
    // The desktop's home trash lies under the data folder named by the environment. Its folder is
    // called Trash without a dot, so it is recognised by its place and not by the name alone.
    EXPECT_TRUE(
        RecentNotesManager::isInTrash(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/a.pdf")));
    // A folder merely named Trash elsewhere, or one whose name just begins with .Trash, is an
    // ordinary folder, and notes in it must still resolve.
    EXPECT_FALSE(RecentNotesManager::isInTrash(QStringLiteral("/m/Trash/a.pdf")));
    EXPECT_FALSE(RecentNotesManager::isInTrash(QStringLiteral("/m/.Trashy/a.pdf")));
}

} // namespace
