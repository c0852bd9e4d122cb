#include "app/storage/DraftStore.h"

#include "Vellumcraft/JsonCoding.h"
#include "platform/core/Clock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillane;

namespace {

const QUuid typeID = QUuid::fromString(QStringLiteral("{6F1C2A3B-0000-4000-8000-000000000001}"));
const QUuid noteA = QUuid::fromString(QStringLiteral("{6F1C2A3B-0000-4000-8000-0000000000AA}"));
const QUuid noteB = QUuid::fromString(QStringLiteral("{6F1C2A3B-0000-4000-8000-0000000000BB}"));

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DraftStoreTest : public ::testing::Test
{
protected:
    NoteDraft draft(const QString &path, std::optional<QUuid> id, const QString &body, qint64 ageSeconds = 0) const
    {
        return NoteDraft{.contextSavePath = path,
                         .editingNoteID = id,
                         .noteTypeID = typeID,
                         .bodyText = body,
                         .customDate = clock.now(),
                         .updatedAt = clock.now().addSecs(-ageSeconds)};
    }
    QStringList bodiesInFile() const
    {
        QStringList bodies;
        const auto doc = QJsonDocument::fromJson(readFile(path));
        for (const QJsonValue &v : doc.array())
            bodies.append(v.toObject().value(QStringLiteral("bodyText")).toString());
        return bodies;
    }
    QStringList ownFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("drafts-long-*")}, QDir::Files | QDir::Hidden);
    }
    QStringList asideFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("drafts.json.unreadable-*")}, QDir::Files);
    }
    // The drafts' bodies the store reads from a file holding `contents`, with nothing set aside yet.
    QStringList bodiesReadFrom(const QByteArray &contents)
    {
        for (const QString &aside : asideFiles())
            QFile::remove(dir.filePath(aside));
        dir.writeFile(QStringLiteral("drafts.json"), contents);
        QStringList bodies;
        for (const NoteDraft &d : store.allDrafts())
            bodies.append(d.bodyText);
        return bodies;
    }
    // The next draft saved keeps the `readable` ones after it; a file the store could not take in
    // whole (`setAside`) is set aside as it was, `contents`, before the write.
    void expectTheNextSaveKeeps(const QStringList &readable, bool setAside, const QByteArray &contents)
    {
        ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/typed"), std::nullopt, QStringLiteral("typed"))));
        EXPECT_EQ(bodiesInFile(), QStringList{QStringLiteral("typed")} + readable);
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), setAside ? 1 : 0);
        if (setAside) {
            EXPECT_EQ(readFile(dir.filePath(aside.first())), contents) << "set aside whole";
        }
    }

    testsupport::TempDir dir;
    QString path = dir.filePath(QStringLiteral("drafts.json"));
    FakeClock clock;
    DraftStore store{path, &clock};
};

TEST_F(DraftStoreTest, QueuedSavesAreSeenByLaterBlockingReadsAndEmptySavesRemove)
{
    store.saveDraft(draft(QStringLiteral("/m/A"), std::nullopt, QStringLiteral("new note")));
    store.saveDraft(draft(QStringLiteral("/m/A"), noteA, QStringLiteral("amending A")));
    store.saveDraft(draft(QStringLiteral("/m/a"), std::nullopt, QStringLiteral("other case")));
    // Separate keys: with and without an amended note, and paths differing only in case.
    EXPECT_EQ(store.findDraft(QStringLiteral("/m/A"), std::nullopt)->bodyText, QStringLiteral("new note"));
    EXPECT_EQ(store.findDraft(QStringLiteral("/m/A"), noteA)->bodyText, QStringLiteral("amending A"));
    EXPECT_FALSE(store.findDraft(QStringLiteral("/m/A"), noteB));
    EXPECT_FALSE(store.findDraft(QStringLiteral("/m/./A"), std::nullopt));
    EXPECT_EQ(store.allDrafts().size(), 3);

    store.saveDraft(draft(QStringLiteral("/m/A"), std::nullopt, QStringLiteral("  \n\t ")));
    store.clearDraft(QStringLiteral("/m/a"), std::nullopt);
    EXPECT_FALSE(store.findDraft(QStringLiteral("/m/A"), std::nullopt));
    EXPECT_EQ(bodiesInFile(), QStringList{QStringLiteral("amending A")});

    EXPECT_TRUE(store.clearDraftNow(QStringLiteral("/m/A"), noteA));
    EXPECT_FALSE(QFileInfo::exists(path)) << "the last draft gone takes the file with it";
}

TEST_F(DraftStoreTest, KeepsTwentyDroppingTheOneWrittenLongestAgo)
{
    for (int i = 0; i < 21; ++i)
        // The first one written is the newest by date, so only write order can decide.
        store.saveDraft(draft(QStringLiteral("/m/%1").arg(i), std::nullopt, QString::number(i), i));
    store.waitForQueuedWork();
    const QStringList bodies = bodiesInFile();
    ASSERT_EQ(bodies.size(), 20);
    EXPECT_EQ(bodies.first(), QStringLiteral("20"));
    EXPECT_FALSE(bodies.contains(QStringLiteral("0")));
    // Listing is by date, newest first, whatever the file order.
    EXPECT_EQ(store.allDrafts().first().bodyText, QStringLiteral("1"));
}

// A list longer than the store keeps (planted, or written elsewhere) is read only as far as the store
// keeps it, in its order: listing ten thousand drafts stalled every opening of the tray menu.
TEST_F(DraftStoreTest, AListLongerThanTheStoreKeepsIsReadOnlyThatFar)
{
    // Bodies with what ends an element or a list, inside their strings.
    const auto body = [](int i) { return QStringLiteral("%1: \"so\", [a] {b} \\").arg(i); };
    QJsonArray many;
    for (int i = 0; i < 10'000; ++i)
        many.append(draft(QStringLiteral("/m/%1").arg(i), std::nullopt, body(i), i).toJson());
    dir.writeFile(QStringLiteral("drafts.json"), json::encode(many));

    QStringList listed;
    for (const NoteDraft &d : store.allDrafts())
        listed.append(d.bodyText);
    ASSERT_EQ(listed.size(), DraftStore::maxDrafts);
    EXPECT_EQ(listed.first(), body(0));
    EXPECT_EQ(listed.last(), body(19));
    EXPECT_TRUE(store.findDraft(QStringLiteral("/m/19"), std::nullopt));
    EXPECT_FALSE(store.findDraft(QStringLiteral("/m/20"), std::nullopt));

    ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/typed"), std::nullopt, QStringLiteral("typed"))));
    const QStringList kept = bodiesInFile();
    ASSERT_EQ(kept.size(), DraftStore::maxDrafts);
    EXPECT_EQ(kept.first(), QStringLiteral("typed"));
    EXPECT_TRUE(asideFiles().isEmpty()) << "a long list is not a damaged one";
}

// A file longer than the store keeps is read only up to the bound: every listing of the drafts (each
// opening of the tray menu) waited while a 40 MB body or 200 MB of blanks were read and parsed. The
// drafts past the bound are still the user's: the file is set aside whole before the next write.
TEST_F(DraftStoreTest, AFileLongerThanTheStoreKeepsIsReadOnlyToTheBound)
{
    const QByteArray small = json::encode(
        draft(QStringLiteral("/m/small"), std::nullopt, QStringLiteral("small")).toJson());
    const QByteArray huge = json::encode(
        draft(QStringLiteral("/m/huge"), std::nullopt, QString(2 * DraftStore::maxFileBytes, QLatin1Char('x')))
            .toJson());
    const QByteArray blanks(2 * DraftStore::maxFileBytes, ' ');
    struct Case
    {
        const char *name;
        QByteArray contents;
        QStringList readable;
        bool setAside;
    };
    const Case cases[] = {
        {"a body past the bound", "[" + small + "," + huge + "]", {QStringLiteral("small")}, true},
        {"blanks before the list", blanks + "[" + small + "]", {}, true},
        {"blanks after the list", "[" + small + "]" + blanks, {QStringLiteral("small")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bodiesReadFrom(c.contents), c.readable);
        expectTheNextSaveKeeps(c.readable, c.setAside, c.contents);
    }

    // Nor does the store write what a read would not take in: a draft past the bound is kept in a
    // file of its own, and the drafts file stays within the bound.
    EXPECT_TRUE(store.saveDraftNow(
        draft(QStringLiteral("/m/typed"), std::nullopt, QString(DraftStore::maxFileBytes, QLatin1Char('y')))));
    EXPECT_LE(QFileInfo(path).size(), DraftStore::maxFileBytes);
}

// A panel holding a long paste kept no draft at all: every write of it was refused for the bound on
// the drafts file, so a crash or the end of the session lost the text. It is kept whole in a file of
// its own, which goes with its draft and is never left behind.
TEST_F(DraftStoreTest, ALongDraftIsKeptWholeInAFileOfItsOwn)
{
    // Lines of a long paste: 4.5 MB in all, with a character outside the basic plane at the head's end.
    QString pasted = QStringLiteral("Statement of account\n");
    while (pasted.size() < 4'500'000)
        pasted += QStringLiteral("Line %1 of the bank's statement, \U0001F4B7 \"quoted\"\n").arg(pasted.size());
    const NoteDraft longOne = draft(QStringLiteral("/m/long"), std::nullopt, pasted, 10);
    ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/short"), std::nullopt, QStringLiteral("short"), 20)));
    ASSERT_TRUE(store.saveDraftNow(longOne));

    const QStringList own = ownFiles();
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(testsupport::permissionBits(dir.filePath(own.first())), 0600);
    EXPECT_LE(QFileInfo(path).size(), 2 * DraftStore::maxEntryBytes);
    // What a version without such files reads: the draft's start, and the other drafts as they were.
    const QStringList inFile = bodiesInFile();
    ASSERT_EQ(inFile.size(), 2);
    EXPECT_TRUE(pasted.startsWith(inFile.first()));
    EXPECT_FALSE(inFile.first().isEmpty());
    EXPECT_EQ(inFile.last(), QStringLiteral("short"));

    {
        // Read back by the next run, which has not seen it yet.
        DraftStore next(path, &clock);
        EXPECT_EQ(next.findDraft(QStringLiteral("/m/long"), std::nullopt), longOne);
        EXPECT_EQ(next.allDrafts().first(), longOne);
        EXPECT_EQ(next.allDrafts().first().title(), QStringLiteral("Statement of account"));
    }

    // Written again as it was (a later autosave), it keeps its file; with other text, the new file
    // replaces the old one; moved to another key, it takes its text along.
    NoteDraft later = longOne;
    later.updatedAt = clock.now();
    ASSERT_TRUE(store.saveDraftNow(later));
    EXPECT_EQ(ownFiles(), own);
    later.bodyText += QStringLiteral("typed on");
    ASSERT_TRUE(store.saveDraftNow(later));
    ASSERT_EQ(ownFiles().size(), 1);
    EXPECT_NE(ownFiles(), own);
    store.moveDraft(QStringLiteral("/m/long"), std::nullopt, QStringLiteral("/m/moved"), noteA);
    {
        DraftStore next(path, &clock);
        const auto moved = next.findDraft(QStringLiteral("/m/moved"), noteA);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->bodyText, later.bodyText);
        EXPECT_FALSE(next.findDraft(QStringLiteral("/m/long"), std::nullopt));
    }

    EXPECT_TRUE(store.clearDraftNow(QStringLiteral("/m/moved"), noteA));
    EXPECT_TRUE(ownFiles().isEmpty());
    EXPECT_EQ(bodiesInFile(), QStringList{QStringLiteral("short")});
}

TEST_F(DraftStoreTest, ALongDraftsOwnFileGoesWhenItsDraftGoesAndNoneIsLeftBehind)
{
    const QString longBody(DraftStore::maxEntryBytes, QLatin1Char('z'));
    struct Case
    {
        const char *name;
        std::function<void(const NoteDraft &)> drop; // takes the long draft out of the store
    };
    const Case cases[] = {
        {"cleared by a queued clear",
         [&](const NoteDraft &d) {
             store.clearDraft(d.contextSavePath, d.editingNoteID);
             store.waitForQueuedWork();
         }},
        {"emptied", [&](const NoteDraft &d) { store.saveDraftNow(draft(d.contextSavePath, d.editingNoteID, {})); }},
        {"saved as a note",
         [&](const NoteDraft &d) {
             store.finishSave(QUuid::createUuid(), d, true);
             store.waitForQueuedWork();
         }},
        {"expired, at the next write",
         [&](const NoteDraft &) {
             clock.advanceSeconds(DraftStore::maxAgeSeconds);
             store.saveDraftNow(draft(QStringLiteral("/m/next"), std::nullopt, QStringLiteral("next")));
         }},
        {"pushed out by twenty newer drafts",
         [&](const NoteDraft &) {
             for (int i = 0; i < DraftStore::maxDrafts; ++i)
                 store.saveDraft(draft(QStringLiteral("/m/%1").arg(i), std::nullopt, QString::number(i)));
             store.waitForQueuedWork();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        // A text of its own each time: a text saved as a note is never kept as a draft again.
        const NoteDraft longOne = draft(QStringLiteral("/m/long"), std::nullopt, longBody + QString::fromUtf8(c.name));
        ASSERT_TRUE(store.saveDraftNow(longOne));
        ASSERT_EQ(ownFiles().size(), 1);
        c.drop(longOne);
        EXPECT_FALSE(store.findDraft(QStringLiteral("/m/long"), std::nullopt));
        EXPECT_TRUE(ownFiles().isEmpty());
    }

    // A run that ended between writing a long draft's file and naming it in the drafts file leaves
    // a file nobody names: the next write takes it away.
    QFile::remove(path);
    const QString orphan =
        QStringLiteral("drafts-long-%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    dir.writeFile(orphan, json::encode(draft(QStringLiteral("/m/orphan"), std::nullopt, longBody).toJson()));
    ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/A"), std::nullopt, QStringLiteral("typed"))));
    EXPECT_TRUE(ownFiles().isEmpty());
    EXPECT_FALSE(store.findDraft(QStringLiteral("/m/orphan"), std::nullopt));
}

// The drafts file names a long draft's file; what it names can't be trusted further than the store
// made it, and a file that doesn't read is still the only copy of its text.
TEST_F(DraftStoreTest, ALongDraftsFileThatDoesNotReadLeavesItsHeadAndStays)
{
    const QString longBody = QStringLiteral("Head line\n") + QString(DraftStore::maxEntryBytes, QLatin1Char('z'));
    {
        DraftStore writer(path, &clock);
        ASSERT_TRUE(writer.saveDraftNow(draft(QStringLiteral("/m/long"), std::nullopt, longBody)));
    }
    const QString own = ownFiles().value(0);
    const QByteArray whole = readFile(dir.filePath(own));
    dir.writeFile(own, whole.left(whole.size() / 2));

    const auto head = store.findDraft(QStringLiteral("/m/long"), std::nullopt);
    ASSERT_TRUE(head);
    EXPECT_TRUE(longBody.startsWith(head->bodyText));
    EXPECT_EQ(head->title(), QStringLiteral("Head line"));
    ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/other"), std::nullopt, QStringLiteral("other"))));
    EXPECT_EQ(ownFiles(), QStringList{own}) << "kept for when it reads again";

    // Whole again: the next run reads it whole.
    dir.writeFile(own, whole);
    EXPECT_EQ(DraftStore(path, &clock).findDraft(QStringLiteral("/m/long"), std::nullopt)->bodyText, longBody);

    // A name the store did not make is never opened, nor removed.
    const QString secret = dir.writeFile(
        QStringLiteral("secret.json"),
        json::encode(draft(QStringLiteral("/m/long"), std::nullopt, QStringLiteral("secret")).toJson()));
    QJsonArray array = QJsonDocument::fromJson(readFile(path)).array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        QJsonObject o = array.at(i).toObject();
        if (o.contains(QStringLiteral("wholeDraftFile")))
            o.insert(QStringLiteral("wholeDraftFile"),
                     QStringLiteral("../") + QFileInfo(dir.path()).fileName() + QStringLiteral("/secret.json"));
        array.replace(i, o);
    }
    dir.writeFile(QStringLiteral("drafts.json"), json::encode(array));
    DraftStore stranger(path, &clock);
    EXPECT_NE(stranger.findDraft(QStringLiteral("/m/long"), std::nullopt)->bodyText, QStringLiteral("secret"));
    ASSERT_TRUE(stranger.saveDraftNow(draft(QStringLiteral("/m/typed"), std::nullopt, QStringLiteral("typed"))));
    EXPECT_TRUE(QFileInfo::exists(secret));
}

// A damaged drafts file may have lost the only names of long drafts that are whole in their own
// files: they are taken back, not removed as left over.
TEST_F(DraftStoreTest, ADamagedDraftsFileGivesBackTheLongDraftsItNoLongerNames)
{
    const NoteDraft longOne = draft(QStringLiteral("/m/long"), noteB,
                                    QString(DraftStore::maxEntryBytes, QLatin1Char('z')), 5);
    {
        DraftStore writer(path, &clock);
        ASSERT_TRUE(writer.saveDraftNow(longOne));
    }
    dir.writeFile(QStringLiteral("drafts.json"), "[{\"contextSavePath\":");
    EXPECT_EQ(store.findDraft(QStringLiteral("/m/long"), noteB), longOne);
    expectTheNextSaveKeeps({longOne.bodyText.left(1000)}, true, "[{\"contextSavePath\":");
    EXPECT_EQ(store.findDraft(QStringLiteral("/m/long"), noteB), longOne);
    EXPECT_EQ(ownFiles().size(), 1);
}

TEST_F(DraftStoreTest, ExpiredDraftsAreHiddenAtOnceAndLeaveTheFileAtTheNextWrite)
{
    dir.writeFile(
        QStringLiteral("drafts.json"),
        json::encode(QJsonArray{
            draft(QStringLiteral("/m/old"), std::nullopt, QStringLiteral("old"), DraftStore::maxAgeSeconds).toJson(),
            draft(QStringLiteral("/m/young"), std::nullopt, QStringLiteral("young"), DraftStore::maxAgeSeconds - 1)
                .toJson()}));
    EXPECT_FALSE(store.findDraft(QStringLiteral("/m/old"), std::nullopt));
    EXPECT_TRUE(store.findDraft(QStringLiteral("/m/young"), std::nullopt));
    EXPECT_EQ(store.allDrafts().size(), 1);
    EXPECT_EQ(bodiesInFile().size(), 2) << "reads never write";

    store.saveDraft(draft(QStringLiteral("/m/new"), std::nullopt, QStringLiteral("new")));
    store.waitForQueuedWork();
    EXPECT_EQ(bodiesInFile(), (QStringList{QStringLiteral("new"), QStringLiteral("young")}));
    EXPECT_TRUE(asideFiles().isEmpty()) << "expired drafts are not damage";
}

TEST_F(DraftStoreTest, MoveDraftRekeysAndLeavesTheFileAloneWhenThereIsNothingToMove)
{
    ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/A"), noteA, QStringLiteral("moving"), 50)));
    ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/C"), std::nullopt, QStringLiteral("other"), 1)));
    const QByteArray before = readFile(path);

    store.moveDraft(QStringLiteral("/m/A"), noteA, QStringLiteral("/m/A"), noteA);
    store.moveDraft(QStringLiteral("/m/none"), std::nullopt, QStringLiteral("/m/B"), std::nullopt);
    EXPECT_EQ(readFile(path), before);

    store.moveDraft(QStringLiteral("/m/A"), noteA, QStringLiteral("/m/B"), std::nullopt);
    EXPECT_EQ(bodiesInFile(), (QStringList{QStringLiteral("moving"), QStringLiteral("other")}));
    const auto moved = store.findDraft(QStringLiteral("/m/B"), std::nullopt);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->updatedAt, clock.now().addSecs(-50)) << "a move keeps the draft's date";
    EXPECT_FALSE(store.findDraft(QStringLiteral("/m/A"), noteA));

    // A move to another matter takes that matter's folder with it; a move that names none keeps the
    // draft's own.
    store.moveDraft(QStringLiteral("/m/B"), std::nullopt, QStringLiteral("/n/B/Correspondence"), std::nullopt,
                    QStringLiteral("/n/B"));
    EXPECT_EQ(store.findDraft(QStringLiteral("/n/B/Correspondence"), std::nullopt)->contextMatterPath,
              QStringLiteral("/n/B"));
    store.moveDraft(QStringLiteral("/n/B/Correspondence"), std::nullopt, QStringLiteral("/n/B/Correspondence"), noteB);
    EXPECT_EQ(store.findDraft(QStringLiteral("/n/B/Correspondence"), noteB)->contextMatterPath, QStringLiteral("/n/B"));
}

// A panel that changes its matter to a folder that already has an unsaved draft must not wipe that
// draft out: it is the only copy of what was typed there.
TEST_F(DraftStoreTest, MovingOntoAKeptDraftSetsTheKeptOneAsideUnderAKeyOfItsOwn)
{
    ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/B"), std::nullopt, QStringLiteral("kept for B"), 5)));
    ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/A"), std::nullopt, QStringLiteral("moving"), 50)));

    store.moveDraft(QStringLiteral("/m/A"), std::nullopt, QStringLiteral("/m/B"), std::nullopt);
    EXPECT_EQ(store.findDraft(QStringLiteral("/m/B"), std::nullopt)->bodyText, QStringLiteral("moving"));
    const QList<NoteDraft> all = store.allDrafts();
    ASSERT_EQ(all.size(), 2);
    const NoteDraft &kept = all.first(); // the newer of the two
    EXPECT_EQ(kept.bodyText, QStringLiteral("kept for B"));
    EXPECT_EQ(kept.contextSavePath, QStringLiteral("/m/B")) << "still a draft for its own folder";
    EXPECT_EQ(kept.updatedAt, clock.now().addSecs(-5));
    ASSERT_TRUE(kept.editingNoteID);
    EXPECT_EQ(store.findDraft(kept.contextSavePath, kept.editingNoteID)->bodyText, QStringLiteral("kept for B"));

    // It survives the moved draft's own saves and clears, and the next move onto the same key too.
    store.saveDraft(draft(QStringLiteral("/m/B"), std::nullopt, QStringLiteral("moving, typed on"), 0));
    store.clearDraft(QStringLiteral("/m/B"), std::nullopt);
    ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/A"), noteA, QStringLiteral("amending A"), 1)));
    store.saveDraft(draft(QStringLiteral("/m/B"), noteA, QStringLiteral("amending A in B"), 2));
    store.moveDraft(QStringLiteral("/m/A"), noteA, QStringLiteral("/m/B"), noteA);
    QStringList bodies;
    for (const NoteDraft &d : store.allDrafts())
        bodies.append(d.bodyText);
    EXPECT_EQ(bodies, (QStringList{QStringLiteral("amending A"), QStringLiteral("amending A in B"),
                                   QStringLiteral("kept for B")}));
    EXPECT_EQ(store.findDraft(QStringLiteral("/m/B"), noteA)->bodyText, QStringLiteral("amending A"));

    // An empty draft in the way holds nothing to keep.
    NoteDraft blank = draft(QStringLiteral("/m/D"), std::nullopt, QString());
    blank.noteDescription = QStringLiteral("\n");
    ASSERT_TRUE(store.saveDraftNow(blank));
    ASSERT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/E"), std::nullopt, QStringLiteral("to D"))));
    QJsonArray array = QJsonDocument::fromJson(readFile(path)).array();
    QJsonObject o = array.at(1).toObject();
    ASSERT_EQ(o.value(QStringLiteral("contextSavePath")).toString(), QStringLiteral("/m/D"));
    o.insert(QStringLiteral("noteDescription"), QString());
    array.replace(1, o);
    dir.writeFile(QStringLiteral("drafts.json"), QJsonDocument(array).toJson());
    store.moveDraft(QStringLiteral("/m/E"), std::nullopt, QStringLiteral("/m/D"), std::nullopt);
    EXPECT_EQ(store.allDrafts().size(), 4);
}

TEST_F(DraftStoreTest, MovedEmptyDraftIsStillStored)
{
    NoteDraft empty = draft(QStringLiteral("/m/A"), noteA, QString());
    empty.noteDescription = QStringLiteral("\n"); // a line break is content in a one-line field
    ASSERT_FALSE(empty.isEmpty());
    ASSERT_TRUE(store.saveDraftNow(empty));
    // Make the stored one empty by hand: the store never writes an empty draft itself.
    QJsonArray array = QJsonDocument::fromJson(readFile(path)).array();
    QJsonObject o = array.at(0).toObject();
    o.insert(QStringLiteral("noteDescription"), QString());
    array.replace(0, o);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(array).toJson());
    f.close();

    store.moveDraft(QStringLiteral("/m/A"), noteA, QStringLiteral("/m/A"), std::nullopt);
    EXPECT_TRUE(store.findDraft(QStringLiteral("/m/A"), std::nullopt));
}

// A damaged file must never be overwritten with fewer drafts than it held: the readable drafts
// are kept and the file itself is moved aside before the next write.
TEST_F(DraftStoreTest, DamagedFilesKeepTheirReadableDraftsAndAreMovedAsideBeforeTheNextWrite)
{
    const QJsonObject good = draft(QStringLiteral("/m/good"), std::nullopt, QStringLiteral("good")).toJson();
    QJsonObject badDirection = draft(QStringLiteral("/m/bad"), std::nullopt, QStringLiteral("bad")).toJson();
    badDirection.insert(QStringLiteral("callDirection"), QStringLiteral("sideways"));
    QJsonObject missingKey = good;
    missingKey.remove(QStringLiteral("bodyText"));
    QJsonObject extraKey = good;
    extraKey.insert(QStringLiteral("futureField"), 42);
    const QString megabytePath = QLatin1Char('/') + QString(1'000'000, QLatin1Char('m'));
    QJsonObject longSaveFolder = badDirection;
    longSaveFolder.remove(QStringLiteral("callDirection"));
    longSaveFolder.insert(QStringLiteral("contextSavePath"), megabytePath);
    QJsonObject longMatterFolder = good;
    longMatterFolder.insert(QStringLiteral("contextMatterPath"), megabytePath);

    struct Case
    {
        const char *name;
        QByteArray contents;
        QStringList readable;
        bool movedAside;
    };
    const Case cases[] = {
        {"one bad call direction", json::encode(QJsonArray{good, badDirection}), {QStringLiteral("good")}, true},
        {"one element without a key", json::encode(QJsonArray{missingKey, good}), {QStringLiteral("good")}, true},
        {"not JSON", QByteArray("[{\"contextSavePath\":"), {}, true},
        {"not an array", QByteArray("{}"), {}, true},
        {"an extra key", json::encode(QJsonArray{extraKey}), {QStringLiteral("good")}, false},
        {"a save folder longer than any path",
         json::encode(QJsonArray{longSaveFolder, good}),
         {QStringLiteral("good")},
         true},
        // Costs only the matter folder, which the save folder then says.
        {"a matter folder longer than any path",
         json::encode(QJsonArray{longMatterFolder}),
         {QStringLiteral("good")},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bodiesReadFrom(c.contents), c.readable);
        EXPECT_EQ(readFile(path), c.contents) << "reading changes nothing";
        expectTheNextSaveKeeps(c.readable, c.movedAside, c.contents);
    }
}

TEST_F(DraftStoreTest, BlockingFlushReportsWhetherTheDraftReachedTheDisk)
{
    DraftStore nowhere(dir.filePath(QStringLiteral("missing-folder/drafts.json")), &clock);
    EXPECT_FALSE(nowhere.saveDraftNow(draft(QStringLiteral("/m/A"), std::nullopt, QStringLiteral("text"))));
    EXPECT_TRUE(store.saveDraftNow(draft(QStringLiteral("/m/A"), std::nullopt, QStringLiteral("text"))));
    EXPECT_EQ(testsupport::permissionBits(path), 0600);
}

// Only "no such file" means there are no drafts: a file that can't be read now may read again, and
// writing over it would lose every draft it holds.
TEST_F(DraftStoreTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    struct Case
    {
        const char *name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a folder in its place (EISDIR)", [&] { dir.writeFile(QStringLiteral("drafts.json/inside"), "x"); }},
        {"a link that loops (ELOOP)",
         [&] { ASSERT_EQ(::symlink("drafts.json", QFile::encodeName(path).constData()), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const QFileInfo before(path);
        EXPECT_TRUE(store.allDrafts().isEmpty());
        EXPECT_FALSE(store.saveDraftNow(draft(QStringLiteral("/m/A"), std::nullopt, QStringLiteral("typed"))));
        EXPECT_FALSE(store.clearDraftNow(QStringLiteral("/m/A"), std::nullopt));
        const QFileInfo after(path);
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_TRUE(asideFiles().isEmpty());
        if (after.isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

// A save settles the draft it was made from by the draft's key, whoever asks: what the store holds
// by then may have been written after the save began (the panel's flush as the application quits).
TEST_F(DraftStoreTest, AFinishedSaveTakesItsDraftOnlyWhileItHoldsWhatWasSaved)
{
    struct Case
    {
        const char *name;
        QString writtenSince; // empty: nothing written since the save began
        bool succeeded;
        bool kept;
    };
    const Case cases[] = {
        {"saved", QString(), true, false},
        {"saved, the same text flushed again since", QStringLiteral("typed"), true, false},
        {"saved, newer text flushed since", QStringLiteral("typed, and more"), true, true},
        {"failed", QString(), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QStringLiteral("/m/") + QString::fromUtf8(c.name);
        const NoteDraft saved = draft(folder, std::nullopt, QStringLiteral("typed"));
        ASSERT_TRUE(store.saveDraftNow(saved));
        if (!c.writtenSince.isEmpty()) {
            NoteDraft since = saved;
            since.bodyText = c.writtenSince;
            since.updatedAt = saved.updatedAt.addSecs(60);
            ASSERT_TRUE(store.saveDraftNow(since));
        }
        store.finishSave(QUuid::createUuid(), saved, c.succeeded);
        EXPECT_EQ(store.findDraft(folder, std::nullopt).has_value(), c.kept);
    }

    // The text a save wrote is in its note: a flush that comes after the save's answer keeps no
    // draft of it, while newer text is kept.
    NoteDraft late = draft(QStringLiteral("/m/late"), noteA, QStringLiteral("typed"));
    store.finishSave(QUuid::createUuid(), late, true);
    late.updatedAt = late.updatedAt.addSecs(60);
    store.saveDraftNow(late);
    EXPECT_FALSE(store.findDraft(QStringLiteral("/m/late"), noteA));
    late.bodyText = QStringLiteral("typed, and more");
    store.saveDraftNow(late);
    EXPECT_TRUE(store.findDraft(QStringLiteral("/m/late"), noteA));
}

// A draft held by a save under way is not offered to another panel, which would save its words a
// second time; it is offered again when the save fails, and goes when it lands. Once its panel has
// gone, the draft another panel keeps under the same key never takes its place: the held one steps
// aside under a key of its own, so that both can be opened, at the next start too.
TEST_F(DraftStoreTest, ADraftHeldByASaveIsOfferedOnlyOnceTheSaveFails)
{
    struct Case
    {
        const char *name;
        bool putAway;
        QString typedInAnotherPanel; // empty: none written
        bool succeeded;
        QStringList keptAfter; // the bodies offered once the save has ended, newest first
    };
    const Case cases[] = {
        {"landed", false, QString(), true, {}},
        {"failed", false, QString(), false, {QStringLiteral("held")}},
        {"put away, landed", true, QString(), true, {}},
        {"put away, failed", true, QString(), false, {QStringLiteral("held")}},
        {"put away, another panel typed, landed", true, QStringLiteral("other"), true, {QStringLiteral("other")}},
        {"put away, another panel typed, failed",
         true,
         QStringLiteral("other"),
         false,
         {QStringLiteral("other"), QStringLiteral("held")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const NoteDraft &d : store.allDrafts())
            ASSERT_TRUE(store.clearDraftNow(d.contextSavePath, d.editingNoteID));
        const QString folder = QStringLiteral("/m/") + QString::fromUtf8(c.name);
        const NoteDraft held = draft(folder, std::nullopt, QStringLiteral("held"), 60);
        ASSERT_TRUE(store.saveDraftNow(held));
        const QUuid saveID = QUuid::createUuid();
        store.beginSave(saveID, held);
        if (c.putAway)
            store.putAwaySave(saveID);

        EXPECT_FALSE(store.findDraft(folder, std::nullopt).has_value());
        EXPECT_TRUE(store.allDrafts().isEmpty());
        EXPECT_TRUE(store.isHeldBySave(folder, std::nullopt));
        if (!c.typedInAnotherPanel.isEmpty()) {
            // The other panel opened empty, kept what was typed, then cleared it and typed again.
            ASSERT_TRUE(store.saveDraftNow(draft(folder, std::nullopt, QStringLiteral("first try"))));
            ASSERT_TRUE(store.clearDraftNow(folder, std::nullopt));
            ASSERT_TRUE(store.saveDraftNow(draft(folder, std::nullopt, c.typedInAnotherPanel)));
            EXPECT_EQ(store.findDraft(folder, std::nullopt).value_or(NoteDraft{}).bodyText, c.typedInAnotherPanel);
            DraftStore nextStart(path, &clock);
            QStringList atNextStart;
            for (const NoteDraft &d : nextStart.allDrafts()) {
                atNextStart.append(d.bodyText);
                EXPECT_EQ(nextStart.findDraft(d.contextSavePath, d.editingNoteID).value_or(NoteDraft{}).bodyText,
                          d.bodyText)
                    << "each one opens at the next start";
            }
            EXPECT_EQ(atNextStart, (QStringList{c.typedInAnotherPanel, QStringLiteral("held")}));
        }

        store.finishSave(saveID, held, c.succeeded);
        EXPECT_FALSE(store.isHeldBySave(folder, std::nullopt));
        QStringList offered;
        for (const NoteDraft &d : store.allDrafts()) {
            offered.append(d.bodyText);
            EXPECT_EQ(store.findDraft(d.contextSavePath, d.editingNoteID).value_or(NoteDraft{}).bodyText, d.bodyText)
                << "each one opens again";
        }
        EXPECT_EQ(offered, c.keptAfter);
    }
}

// The application ended (or died) while a save moved its note's files in; the next start tells
// by what stands in the folder whether the note was written, and so whether its draft is offered.
TEST_F(DraftStoreTest, ASaveCutShortWhilePlacingIsSettledAtTheNextStart)
{
    struct Case
    {
        const char *name;
        QList<int> placedNow; // of the note's files (0: the primary), those standing where they went
        bool anotherFileInItsPlace = false;
        bool kept = false;
    };
    const Case cases[] = {
        {"its primary file stands", {0}, false, false},
        {"the other file of its pair stands", {1}, false, false},
        {"none of its files stands", {}, false, true},
        {"someone else's file stands under its name", {}, true, true},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.mkdir(QStringLiteral("matter %1").arg(++round));
        const NoteDraft saved = draft(folder, std::nullopt, QStringLiteral("typed"));
        QStringList staged;
        QStringList finalPaths;
        for (const QString &name : {QStringLiteral("note.pdf"), QStringLiteral("note.md")}) {
            staged.append(dir.writeFile(QStringLiteral("staging %1/%2").arg(round).arg(name), "made by the save"));
            finalPaths.append(folder + QLatin1Char('/') + name);
        }
        {
            DraftStore running(path, &clock);
            ASSERT_TRUE(running.saveDraftNow(saved));
            running.recordPlacement(QUuid::createUuid(), saved, finalPaths, NoteFilesStamp::read(staged));
        }
        // What the save's moves left behind, or what took the name.
        for (const int index : c.placedNow)
            ASSERT_TRUE(QFile::rename(staged.at(index), finalPaths.at(index)));
        if (c.anotherFileInItsPlace)
            dir.writeFile(QStringLiteral("matter %1/note.pdf").arg(round), "made by the save");

        DraftStore next(path, &clock);
        next.settleUnfinishedSaves();
        EXPECT_EQ(next.findDraft(folder, std::nullopt).has_value(), c.kept);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("drafts-saving.json"))));
    }
}

// A held draft that stepped aside for another panel's is still the one its save names: the
// application ended while the note moved in, and the next start finds the note written, so the held
// draft goes and the other panel's stays.
TEST_F(DraftStoreTest, AHeldDraftThatSteppedAsideIsSettledAtTheNextStartByItsNewKey)
{
    const QString folder = dir.mkdir(QStringLiteral("matter"));
    const NoteDraft held = draft(folder, std::nullopt, QStringLiteral("held"), 60);
    const QString staged = dir.writeFile(QStringLiteral("staging/note.md"), "made by the save");
    const QString finalPath = folder + QStringLiteral("/note.md");
    {
        DraftStore running(path, &clock);
        ASSERT_TRUE(running.saveDraftNow(held));
        const QUuid saveID = QUuid::createUuid();
        running.beginSave(saveID, held);
        running.putAwaySave(saveID);
        ASSERT_TRUE(running.saveDraftNow(draft(folder, std::nullopt, QStringLiteral("other"))));
        running.recordPlacement(saveID, held, {finalPath}, NoteFilesStamp::read(QStringList{staged}));
    }
    ASSERT_TRUE(QFile::rename(staged, finalPath));

    DraftStore next(path, &clock);
    next.settleUnfinishedSaves();
    QStringList offered;
    for (const NoteDraft &d : next.allDrafts())
        offered.append(d.bodyText);
    EXPECT_EQ(offered, QStringList{QStringLiteral("other")});
}

// Root reads a file whatever its mode, so the permission case runs as an unprivileged user: this
// test starts itself again under "nobody" when it runs as root.
TEST(DraftStoreUnprivileged, AFileWithoutReadPermissionIsNeverWrittenOver)
{
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            GTEST_SKIP() << "running as root and setpriv is missing: can't drop root to see a permission error";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                              QStringLiteral("--gtest_filter=DraftStoreUnprivileged.*")});
        ASSERT_TRUE(child.waitForFinished(30000));
        const QByteArray output = child.readAll();
        if (output.contains("setpriv:"))
            GTEST_SKIP() << "could not drop root: " << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[       OK ] DraftStoreUnprivileged")) << output.toStdString();
        return;
    }
    testsupport::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("drafts.json"));
    FakeClock clock;
    DraftStore store(path, &clock);
    const NoteDraft kept{.contextSavePath = QStringLiteral("/m/kept"),
                         .noteTypeID = typeID,
                         .bodyText = QStringLiteral("kept"),
                         .customDate = clock.now(),
                         .updatedAt = clock.now()};
    ASSERT_TRUE(store.saveDraftNow(kept));
    const QByteArray contents = readFile(path);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);

    NoteDraft typed = kept;
    typed.contextSavePath = QStringLiteral("/m/typed");
    EXPECT_TRUE(store.allDrafts().isEmpty());
    EXPECT_FALSE(store.saveDraftNow(typed));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("drafts.json")});

    // Readable again: nothing was lost.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(readFile(path), contents);
    ASSERT_EQ(store.allDrafts().size(), 1);
    EXPECT_TRUE(store.saveDraftNow(typed));
    EXPECT_EQ(store.allDrafts().size(), 2);
}

TEST(DraftStoreLocation, PrivateFoldersOnlyAndNeverAFixedNameInTheSharedTemporaryFolder)
{
    const QByteArray savedData = qgetenv("XDG_DATA_HOME"), savedHome = qgetenv("HOME"),
                     savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedTemp = qgetenv("TMPDIR");
    const QString savedCurrent = QDir::currentPath();
    testsupport::TempDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    {
        DraftStore store;
        EXPECT_EQ(store.filePath(), data.filePath(QStringLiteral("quillane/drafts.json")));
        EXPECT_EQ(testsupport::permissionBits(data.filePath(QStringLiteral("quillane"))), 0700);
    }

    // A data folder that can't be made falls through to the next private place.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.writeFile(QStringLiteral("a file"), "x")));
    qunsetenv("HOME");
    const QString runtimeFallback = DraftStore::defaultFilePath();
    EXPECT_EQ(runtimeFallback, QString::fromLocal8Bit(savedRuntime) + QStringLiteral("/quillane/drafts.json"));

    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString first = QFileInfo(DraftStore::defaultFilePath()).absolutePath();
    const QString second = QFileInfo(DraftStore::defaultFilePath()).absolutePath();
    EXPECT_NE(first, second) << "each fallback folder is made fresh";
    EXPECT_EQ(testsupport::permissionBits(first), 0700);
    struct stat st
    {};
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    QDir(first).removeRecursively();
    QDir(second).removeRecursively();

    // No private place at all: a temporary folder that is missing, or named relative to wherever the
    // program was started. The drafts stay in memory and nothing is written anywhere.
    testsupport::TempDir current;
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    const QStringList rootBefore =
        QDir(QStringLiteral("/")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QByteArray &temp :
         {QFile::encodeName(current.filePath(QStringLiteral("missing"))), QByteArray("relative")}) {
        SCOPED_TRACE(temp.toStdString());
        qputenv("TMPDIR", temp);
        EXPECT_EQ(DraftStore::defaultFilePath(), QString());
        FakeClock clock;
        DraftStore store(&clock);
        EXPECT_TRUE(store.inMemoryOnly());
        const NoteDraft typed{.contextSavePath = QStringLiteral("/m/A"),
                              .noteTypeID = typeID,
                              .bodyText = QStringLiteral("typed"),
                              .customDate = clock.now(),
                              .updatedAt = clock.now()};
        store.saveDraft(typed);
        EXPECT_EQ(store.findDraft(QStringLiteral("/m/A"), std::nullopt), typed);
        EXPECT_EQ(store.allDrafts().size(), 1);
        EXPECT_TRUE(store.clearDraftNow(QStringLiteral("/m/A"), std::nullopt));
        EXPECT_TRUE(store.allDrafts().isEmpty());
        EXPECT_TRUE(store.saveDraftNow(typed));
    }
    EXPECT_TRUE(QDir(current.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(QDir(QStringLiteral("/")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), rootBefore);

    QDir::setCurrent(savedCurrent);
    qputenv("XDG_DATA_HOME", savedData);
    qputenv("HOME", savedHome);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
}

TEST(NoteDraftTest, TitleAndEmptiness)
{
    const QString sixty(60, QLatin1Char('x'));
    struct Case
    {
        QString body;
        QString description;
        QString title;
    };
    const Case cases[] = {
        {QStringLiteral("\n\n  word  \nmore"), QStringLiteral("desc"), QStringLiteral("word")},
        {QStringLiteral("\r\n\u2028\t \vSecond"), QString(), QStringLiteral("Second")},
        {QStringLiteral(" \n\t"), QStringLiteral("  Call with agent "), QStringLiteral("Call with agent")},
        {QString(), QStringLiteral("  "), QString()},
        {sixty, QString(), sixty},
        {sixty + QLatin1Char('y'), QString(), QString(59, QLatin1Char('x')) + QChar(0x2026)},
        // Characters, not code units: 61 flags are cut to 59 flags.
        {QString(QStringLiteral("\U0001F1E6\U0001F1FA")).repeated(61), QString(),
         QString(QStringLiteral("\U0001F1E6\U0001F1FA")).repeated(59) + QChar(0x2026)},
    };
    for (const Case &c : cases) {
        NoteDraft d{.contextSavePath = QStringLiteral("/m"),
                    .noteTypeID = typeID,
                    .noteDescription = c.description,
                    .bodyText = c.body};
        EXPECT_EQ(d.title(), c.title) << c.body.toStdString();
    }

    NoteDraft d{.contextSavePath = QStringLiteral("/m"),
                .noteTypeID = typeID,
                .noteDescription = QStringLiteral(" \t"),
                .bodyText = QStringLiteral("\n "),
                .customDate = QDateTime::currentDateTime(),
                .attendeesText = QStringLiteral("  "),
                .callDirection = CallDirection::incoming};
    EXPECT_TRUE(d.isEmpty()) << "type, dates and direction are not content";
    d.counterparty = QStringLiteral("Jane");
    EXPECT_FALSE(d.isEmpty());
}

// Which folder the restored draft's matter is resolved from. "Correspondence" is where a note of the
// matter is saved, never the matter itself.
TEST(NoteDraftTest, MatterFolderIsTheOneThePanelWasOpenedForElseTheSubfolderParent)
{
    const QStringList lawyer{QStringLiteral("Correspondence")};
    const QStringList medical{QStringLiteral("Records"), QStringLiteral("Notes"), QStringLiteral("Correspondence")};
    struct Case
    {
        QString savePath;
        std::optional<QString> matterPath;
        QStringList subfolders;
        QString expected;
    };
    const Case cases[] = {
        // Written by this version: the matter folder it names, whatever the save folder is called.
        {QStringLiteral("/m/SMITH John/Correspondence"), QStringLiteral("/m/SMITH John"), lawyer,
         QStringLiteral("/m/SMITH John")},
        {QStringLiteral("/m/SMITH John/Advice"), QStringLiteral("/m/SMITH John"), lawyer,
         QStringLiteral("/m/SMITH John")},
        {QStringLiteral("/m/Correspondence"), QStringLiteral("/m/Correspondence"), lawyer,
         QStringLiteral("/m/Correspondence")},
        // Written before the matter folder was kept: a profile subfolder stands for its parent, in any
        // letter case and for any of the profile's subfolders.
        {QStringLiteral("/m/SMITH John/Correspondence"), std::nullopt, lawyer, QStringLiteral("/m/SMITH John")},
        {QStringLiteral("/m/SMITH John/correspondence"), std::nullopt, lawyer, QStringLiteral("/m/SMITH John")},
        {QStringLiteral("/m/JONES Ann/Records"), std::nullopt, medical, QStringLiteral("/m/JONES Ann")},
        // Any other save folder is where the matter is looked for, as before.
        {QStringLiteral("/m/SMITH John/Records"), std::nullopt, lawyer, QStringLiteral("/m/SMITH John/Records")},
        {QStringLiteral("/m/SMITH John"), std::nullopt, lawyer, QStringLiteral("/m/SMITH John")},
        {QStringLiteral("/Correspondence"), std::nullopt, lawyer, QStringLiteral("/Correspondence")},
    };
    for (const Case &c : cases) {
        NoteDraft d{.contextSavePath = c.savePath, .noteTypeID = typeID, .bodyText = QStringLiteral("body")};
        d.contextMatterPath = c.matterPath;
        EXPECT_EQ(d.matterFolderPath(c.subfolders), c.expected) << c.savePath.toStdString();
    }
}

TEST(NoteDraftTest, JsonLeavesOutAbsentFieldsAndReadsBack)
{
    const NoteDraft full{.contextSavePath = QStringLiteral("/m/A"),
                         .editingNoteID = noteA,
                         .noteTypeID = typeID,
                         .noteDescription = QStringLiteral("d"),
                         .telephoneNumber = QStringLiteral("0400"),
                         .durationText = QStringLiteral("6"),
                         .bodyText = QStringLiteral("body"),
                         .customDate = QDateTime::fromSecsSinceEpoch(1767843000),
                         .updatedAt = QDateTime::fromMSecsSinceEpoch(1767843000500),
                         .attendeesText = QStringLiteral("Jane, Tom"),
                         .counterparty = QStringLiteral("Agent"),
                         .callDirection = CallDirection::outgoing,
                         .outputFormat = OutputFormat::both,
                         .contextMatterPath = QStringLiteral("/m"),
                         .saveFolderUnknown = true};
    NoteDraft bare = full;
    bare.editingNoteID.reset();
    bare.attendeesText.reset();
    bare.counterparty.reset();
    bare.callDirection.reset();
    bare.outputFormat.reset();
    bare.contextMatterPath.reset();
    bare.saveFolderUnknown = false;
    for (const NoteDraft &d : {full, bare}) {
        const auto back = NoteDraft::fromJson(d.toJson());
        ASSERT_TRUE(back);
        EXPECT_EQ(back.value(), d);
    }
    const QJsonObject o = bare.toJson();
    EXPECT_EQ(o.size(), 8);
    EXPECT_FALSE(o.contains(QStringLiteral("editingNoteID")));
    EXPECT_EQ(full.toJson().value(QStringLiteral("callDirection")).toString(), QStringLiteral("outgoing"));
    EXPECT_EQ(full.toJson().value(QStringLiteral("outputFormat")).toString(), QStringLiteral("both"));
    EXPECT_EQ(full.toJson().value(QStringLiteral("contextMatterPath")).toString(), QStringLiteral("/m"));

    // A format this version does not know loses the format only, never the draft's text.
    for (const QJsonValue &stored : {QJsonValue(QStringLiteral("docx")), QJsonValue(3)}) {
        QJsonObject odd = full.toJson();
        odd.insert(QStringLiteral("outputFormat"), stored);
        const auto back = NoteDraft::fromJson(odd);
        ASSERT_TRUE(back);
        EXPECT_EQ(back.value().bodyText, full.bodyText);
        EXPECT_EQ(back.value().outputFormat, std::nullopt);
    }
    // Nor does a matter folder that is no text or longer than any path (counted in UTF-8 bytes): the save
    // folder then says the matter. A save folder longer than any path is no draft's.
    const QString atTheBound = QLatin1Char('/') + QString(2047, QChar(u'\u00e9')) + QLatin1Char('m'); // 4096 bytes
    const QString overTheBound = QLatin1Char('/') + QString(2048, QChar(u'\u00e9'));                  // 4097 bytes
    struct Case
    {
        const char *name;
        QJsonValue matterFolder;
        std::optional<QString> read;
    };
    for (const Case &c :
         {Case{"a number", QJsonValue(7), std::nullopt}, Case{"over the bound", overTheBound, std::nullopt},
          Case{"at the bound", atTheBound, atTheBound}}) {
        SCOPED_TRACE(c.name);
        QJsonObject odd = full.toJson();
        odd.insert(QStringLiteral("contextMatterPath"), c.matterFolder);
        const auto back = NoteDraft::fromJson(odd);
        ASSERT_TRUE(back);
        EXPECT_EQ(back.value().bodyText, full.bodyText);
        EXPECT_EQ(back.value().contextMatterPath, c.read);
    }
    for (const QString &saveFolder : {atTheBound, overTheBound}) {
        QJsonObject o = full.toJson();
        o.insert(QStringLiteral("contextSavePath"), saveFolder);
        EXPECT_EQ(bool(NoteDraft::fromJson(o)), saveFolder == atTheBound);
    }
}

} // namespace
