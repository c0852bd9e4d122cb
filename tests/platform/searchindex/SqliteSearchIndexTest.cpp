/*
 * Exercises a full-text search index kept in one SQLite file, both through its own calls and by
 * reading or altering the file behind its back. The tests store, search and remove items, then
 * look at the raw bytes to see what the file still holds. Others plant a file before the index
 * opens it: one in the first layout, which must be moved on with its items, or a damaged or
 * foreign one, which must be set aside and replaced. Storing and removing report through
 * callbacks, which the fixture turns into blocking calls, so the steps of a test run in order.
 */
#include "platform/searchindex/SqliteSearchIndex.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>

#include <sys/stat.h>

using namespace quillane;

namespace {

const QString notes = QStringLiteral("notes");
const QString matters = QStringLiteral("matters");

// Builds an item with most fields filled, so that a comparison of whole items notices a field lost
// on the way. The body appears three times: as text, as description and quoted inside the entity.
// To quote it, the body is put into a one-element JSON array and the two brackets are cut off
// again, which leaves the string with its quotation marks.
SearchableItem makeItem(const QString &id, const QString &domain, const QString &title, const QString &body)
{
    SearchableItem item;
    item.uniqueIdentifier = id;
    item.domainIdentifier = domain;
    item.contentType = QStringLiteral("application/pdf");
    item.title = title;
    item.displayName = title + QStringLiteral(" \u2014 Call");
    item.contentDescription = body;
    item.textContent = body;
    item.keywords = {QStringLiteral("Note"), QStringLiteral("013456")};
    item.contentURL = QStringLiteral("file://") + id;
    item.contentCreationDate = QDateTime(QDate(2026, 1, 8), QTime(9, 30));
    item.metadataModificationDate = QDateTime(QDate(2026, 1, 9), QTime(10, 0));
    // As the application's records quote the body: a JSON string, slashes escaped.
    item.associatedEntity =
        QByteArray(R"({"id":"x","bodyText":)")
        + QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1).replace("/", "\\/") + "}";
    item.associatedEntityPriority = 0;
    return item;
}

// Makes filler text of lower-case words. bounded(6) gives 0 to 5, so a word has 4 to 9 letters.
// The same generator state gives the same text.
QString words(QRandomGenerator &random, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString word;
        for (int c = 0, length = 4 + int(random.bounded(6)); c < length; ++c)
            word.append(QChar(u'a' + random.bounded(26)));
        out.append(word);
    }
    return out.join(QLatin1Char(' '));
}

// Gives each test a folder of its own, an index path one level below it and a clock the test can
// move. Tests that plant a file before opening an index create that lower folder themselves.
class SqliteSearchIndexTest : public ::testing::Test
{
protected:
    // Stores the items and waits until the index reports the outcome. The callback writes to a
    // promise in this stack frame, so the wait also keeps the frame alive until the outcome is
    // delivered. A failed ASSERT leaves just this helper; the calling test goes on.
    void store(SqliteSearchIndex &index, const QList<SearchableItem> &items)
    {
        std::promise<std::optional<QString>> done;
        index.indexItems(items, [&done](const std::optional<QString> &e) { done.set_value(e); });
        const auto error = done.get_future().get();
        ASSERT_FALSE(error) << error->toStdString();
    }
    // Removes one item and waits for the report, as store does. When it returns the item is gone
    // from searches, but its words may still be in the file until the merge steps have run.
    void remove(SqliteSearchIndex &index, const QString &id)
    {
        std::promise<std::optional<QString>> done;
        index.deleteItems({id}, [&done](const std::optional<QString> &e) { done.set_value(e); });
        const auto error = done.get_future().get();
        ASSERT_FALSE(error) << error->toStdString();
    }
    // Returns the identifiers in the order of the search results, so a comparison with a list also
    // checks the ranking.
    QStringList ids(SqliteSearchIndex &index, const QString &domain, const QString &query, int limit = 10)
    {
        QStringList out;
        for (const SearchableItem &item : index.search(domain, query, limit))
            out.append(item.uniqueIdentifier);
        return out;
    }
    // Returns the raw bytes of the database together with its journal and write-ahead log, since a
    // word can stand in those too. A file that does not exist fails to open and adds nothing.
    // Set-aside copies are not read.
    QByteArray fileBytes() const
    {
        QByteArray bytes;
        for (const QString &p : {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal")}) {
            QFile f(p);
            if (f.open(QIODevice::ReadOnly))
                bytes += f.readAll();
        }
        return bytes;
    }

    // Must stay above path, whose initializer calls it: members are initialized in the order of
    // their declaration.
    testsupport::TempDir dir;
    QString path = dir.filePath(QStringLiteral("quillane/search-index.sqlite"));
    FakeClock clock;
};

TEST_F(SqliteSearchIndexTest, ItemsComeBackAsGivenWithTheBodyStoredOnce)
{
    // The slash, quotation marks, line break and tab make the JSON form differ from the plain
    // text, so the counts at the end of the test can tell a stored body from a stored quotation of
    // it.
    const QString body = QStringLiteral("Called the agent about the settlement of 12/3 Rose St; \"urgent\" \u00e9tude "
                                        "and a line\nbreak, with a tab\there");
    struct Case
    {
        const char *name;
        std::function<void(SearchableItem &)> change;
    };
    const QList<Case> cases = {
        {"entity quotes the body with slashes escaped", [](SearchableItem &) {}},
        {"entity quotes the body as Qt writes it",
         [&body](SearchableItem &i) {
             // Qt leaves slashes as they are and indents the object, so this entity differs from
             // the one makeItem builds in both respects and must still come back byte for byte.
             i.associatedEntity = QJsonDocument(QJsonObject{{QStringLiteral("bodyText"), body}}).toJson();
         }},
        {"entity is the quoted body alone",
         [&body](SearchableItem &i) {
             i.associatedEntity = QJsonDocument(QJsonArray{body}).toJson().mid(1).chopped(1);
         }},
        {"entity without the body", [](SearchableItem &i) { i.associatedEntity = R"({"id":"x"})"; }},
        {"no entity", [](SearchableItem &i) { i.associatedEntity.clear(); }},
        {"description of its own", [](SearchableItem &i) { i.contentDescription = QStringLiteral("Other words"); }},
        {"empty description", [](SearchableItem &i) { i.contentDescription.clear(); }},
        {"short body",
         [](SearchableItem &i) {
             // A body of two letters, equal to the description and quoted in the entity, must come
             // back as given too.
             i.textContent = i.contentDescription = QStringLiteral("Hi");
             i.associatedEntity = R"({"bodyText":"Hi"})";
         }},
        {"expires", [](SearchableItem &i) { i.expirationDate = QDateTime(QDate(2030, 1, 1), QTime(0, 0)); }},
    };
    SqliteSearchIndex index(path, &clock);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new identifier for each case keeps all the items in the file, which the count below
        // relies on.
        SearchableItem item = makeItem(QStringLiteral("/m/%1.pdf").arg(n++), notes, QStringLiteral("Note"), body);
        c.change(item);
        store(index, {item});
        EXPECT_EQ(index.item(item.uniqueIdentifier), item);
    }
    // There are nine cases and the short body replaces this text in one of them, which leaves
    // eight. A description or entity stored with its own copy of the body would raise one of these
    // counts.
    const QByteArray stored = fileBytes();
    EXPECT_EQ(stored.count(body.toUtf8()), 8) << "once for each item with this body as its text";
    const QByteArray quoted = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    EXPECT_EQ(stored.count(quoted), 0) << "the entities' copies are not stored";
    EXPECT_EQ(stored.count(QByteArray(quoted).replace("/", "\\/")), 0);
}

// The words of a removed note leave the file once the merge steps are done, also when the process
// ended after the removal, before they were.
TEST_F(SqliteSearchIndexTest, RemovedWordsAreMergedOutInStepsAlsoAfterReopening)
{
    // Ten letters each, one more than the longest filler word, so finding one of them in the file
    // cannot be a chance match with the filler.
    const QByteArray secret = "zqxjvkwbrm", leftBehind = "wvkqzjxpyl";
    // Both notes also share the word "confidential", so one search at the end can show that
    // neither is found any more.
    const auto note = [](const char *name, const QByteArray &word) {
        return makeItem(QString::fromLatin1(name), notes, QStringLiteral("Note"),
                        QStringLiteral("The sum of %1 is confidential").arg(QString::fromLatin1(word)));
    };
    // Drives the merging until the word is gone from the file and returns the number of turns that
    // took: 0 if the word was already gone, 1000 if it was still there when the loop gave up.
    const auto mergeSteps = [this](SqliteSearchIndex &index, const QByteArray &word) {
        int turns = 0;
        for (; turns < 1000 && fileBytes().contains(word); ++turns)
            index.item(QString()); // each blocking call lets at least one more step through
        return turns;
    };
    // The fixed seed gives the same filler on every run, and so the same amount of text to merge.
    QRandomGenerator random(3);
    {
        SqliteSearchIndex index(path, &clock);
        // Segments of several sizes, together larger than one merge step.
        for (int batch = 0; batch < 6; ++batch) {
            // Six batches of 60 notes with 150 words each, stored one batch at a time, make 360
            // notes and 54,000 words.
            QList<SearchableItem> items;
            for (int i = 0; i < 60; ++i)
                items.append(makeItem(QStringLiteral("/m/%1-%2.pdf").arg(batch).arg(i), notes, QStringLiteral("Note"),
                                      words(random, 150)));
            store(index, items);
        }
        store(index, {note("/m/secret.pdf", secret), note("/m/left.pdf", leftBehind)});
        ASSERT_TRUE(fileBytes().contains(secret));
        remove(index, QStringLiteral("/m/secret.pdf"));
        // The search stops finding the note as soon as the removal is reported; the bytes take the
        // merge steps that follow.
        EXPECT_TRUE(ids(index, notes, QString::fromLatin1(secret)).isEmpty());
        mergeSteps(index, secret);
        EXPECT_FALSE(fileBytes().contains(secret));
    }

    // A process that removed a note and ended before merging, as this index does it.
    sqlite3 *ended = nullptr;
    // The first index was closed with the block above, so this connection has the file to itself.
    // With secure_delete on, SQLite overwrites the deleted row with zeros, and the row put into
    // index_state records that a merge is still owed.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &ended), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(ended,
                           "PRAGMA secure_delete = ON; DELETE FROM items WHERE identifier = '/m/left.pdf';"
                           " INSERT OR REPLACE INTO index_state(name, value) VALUES ('removals_to_merge', 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(ended);
    sqlite3_close(ended);
    // The row is gone, but the word is still in the file. Without this check the test could pass
    // with nothing left to merge.
    ASSERT_TRUE(fileBytes().contains(leftBehind));

    SqliteSearchIndex reopened(path, &clock);
    // More than zero turns means that the word was still there after reopening and that the
    // reopened index merged it out.
    EXPECT_GT(mergeSteps(reopened, leftBehind), 0);
    EXPECT_FALSE(fileBytes().contains(leftBehind));
    EXPECT_EQ(ids(reopened, notes, QStringLiteral("confidential")), QStringList());
    // The last note of the last batch: batch 5, note 59.
    EXPECT_TRUE(reopened.item(QStringLiteral("/m/5-59.pdf"))) << "the other notes stay";
}

// The limit counts only rows of the asked domain that have not expired, best match first.
TEST_F(SqliteSearchIndexTest, RanksWithinTheDomainBeforeTheLimit)
{
    SqliteSearchIndex index(path, &clock);
    QList<SearchableItem> items;
    // Thirty strong matches in the other domain. If the limit were applied before the domain, they
    // could use up a limit of 2 and leave no room for the notes.
    for (int i = 0; i < 30; ++i)
        items.append(makeItem(QStringLiteral("/matters/%1").arg(i), matters, QStringLiteral("Lease lease"),
                              QStringLiteral("lease")));
    // Has the word in its title and three times in its text, so it would rank high if expired rows
    // were let in. It ran out one second before the clock's present time.
    SearchableItem expired = makeItem(QStringLiteral("/m/expired.pdf"), notes, QStringLiteral("Lease"),
                                      QStringLiteral("lease lease lease"));
    expired.expirationDate = clock.now().addSecs(-1);
    items.append(expired);
    // Has the word once, among others in its text, and so must come after the note that has it as
    // its title.
    items.append(makeItem(QStringLiteral("/m/text.pdf"), notes, QStringLiteral("Call"),
                          QStringLiteral("about the lease and other things besides")));
    items.append(makeItem(QStringLiteral("/m/title.pdf"), notes, QStringLiteral("Lease"), QStringLiteral("renewal")));
    items.append(makeItem(QStringLiteral("/m/none.pdf"), notes, QStringLiteral("Call"), QStringLiteral("probate")));
    store(index, items);

    EXPECT_EQ(ids(index, notes, QStringLiteral("lease"), 2),
              (QStringList{QStringLiteral("/m/title.pdf"), QStringLiteral("/m/text.pdf")}));
    EXPECT_EQ(ids(index, notes, QStringLiteral("lease"), 1), QStringList{QStringLiteral("/m/title.pdf")});
    EXPECT_EQ(ids(index, matters, QStringLiteral("lease"), 50).size(), 30);
    // Items 0 to 29 are the matters and 30 is the expired note, so items[31] is the text match,
    // second in rank. value(1) gives an empty item instead of reading past the end when there are
    // fewer results.
    EXPECT_EQ(index.search(notes, QStringLiteral("lease"), 2).value(1), items[31]) << "rows are read in full";
}

// The first layout's own statements, which its code ran on every open: files on users' machines
// still have it.
const char *const firstLayoutStatements = R"sql(
CREATE TABLE IF NOT EXISTS items(
  rowid INTEGER PRIMARY KEY,
  identifier TEXT NOT NULL UNIQUE,
  domain TEXT NOT NULL,
  content_type TEXT NOT NULL,
  title TEXT NOT NULL,
  display_name TEXT NOT NULL,
  content_description TEXT NOT NULL,
  text_content TEXT NOT NULL,
  keywords TEXT NOT NULL,
  content_url TEXT NOT NULL,
  created_ms INTEGER,
  modified_ms INTEGER,
  expires_ms INTEGER,
  entity BLOB,
  entity_priority INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS items_domain ON items(domain);
CREATE VIRTUAL TABLE IF NOT EXISTS items_fts USING fts5(
  title, text_content, content='items', content_rowid='rowid',
  tokenize='unicode61 remove_diacritics 2');
CREATE TRIGGER IF NOT EXISTS items_ai AFTER INSERT ON items BEGIN
  INSERT INTO items_fts(rowid, title, text_content) VALUES (new.rowid, new.title, new.text_content);
END;
CREATE TRIGGER IF NOT EXISTS items_ad AFTER DELETE ON items BEGIN
  INSERT INTO items_fts(items_fts, rowid, title, text_content)
    VALUES ('delete', old.rowid, old.title, old.text_content);
END;
CREATE TRIGGER IF NOT EXISTS items_au AFTER UPDATE ON items BEGIN
  INSERT INTO items_fts(items_fts, rowid, title, text_content)
    VALUES ('delete', old.rowid, old.title, old.text_content);
  INSERT INTO items_fts(rowid, title, text_content) VALUES (new.rowid, new.title, new.text_content);
END;
)sql";

// How the first layout's code stored an item.
const char *const firstLayoutInsert =
    "INSERT INTO items(identifier, domain, content_type, title, display_name, content_description, text_content, "
    "keywords, content_url, created_ms, modified_ms, expires_ms, entity, entity_priority) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";

// Two rows that differ where a move could lose something. The first has dates, keywords and an
// entity that quotes the body; the second has no dates or entity, but an expiry, a priority of 3
// and an empty description. Their row numbers, 7 and 9, leave gaps, and the full-text table refers
// to rows by these numbers. The insert trigger of the layout fills that table as the rows go in.
const char *const firstLayoutRows = R"sql(
INSERT INTO items VALUES (7, '/m/a.pdf', 'notes', 'application/pdf', 'Telephone Attendance', 'Telephone Attendance',
  'Discussed the cafe lease renewal at length with the agent and the landlord', 'Discussed the cafe lease renewal at length with the agent and the landlord',
  '["Note","013456"]', 'file:///m/a.pdf', 1767864600000, 1767949200000, NULL,
  CAST('{"bodyText":"Discussed the cafe lease renewal at length with the agent and the landlord","id":"\/m\/a.pdf"}' AS BLOB), 0);
INSERT INTO items VALUES (9, '/matters/013456', 'matters', 'public.folder', '013456 SMITH John', '013456 SMITH John',
  '', 'smith', '[]', 'file:///matters/013456', NULL, NULL, 1893456000000, NULL, 3);
)sql";

TEST_F(SqliteSearchIndexTest, AnIndexInTheFirstLayoutIsMovedKeepingEveryItem)
{
    // SQLite creates a missing file but not a missing folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    sqlite3 *old = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &old), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(old, firstLayoutStatements, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(old);
    ASSERT_EQ(sqlite3_exec(old, firstLayoutRows, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(old);
    sqlite3_close(old);

    SqliteSearchIndex index(path, &clock);
    const QString lease = QStringLiteral("Discussed the cafe lease renewal at length with the agent and the landlord");
    SearchableItem note;
    note.uniqueIdentifier = QStringLiteral("/m/a.pdf");
    note.domainIdentifier = notes;
    note.contentType = QStringLiteral("application/pdf");
    note.title = note.displayName = QStringLiteral("Telephone Attendance");
    note.contentDescription = note.textContent = lease;
    note.keywords = {QStringLiteral("Note"), QStringLiteral("013456")};
    note.contentURL = QStringLiteral("file:///m/a.pdf");
    note.contentCreationDate = QDateTime::fromMSecsSinceEpoch(1767864600000);
    note.metadataModificationDate = QDateTime::fromMSecsSinceEpoch(1767949200000);
    // SQL strings know no backslash escapes, so the planted entity holds the \/ as written, and
    // the moved item must give back the same bytes.
    note.associatedEntity = QByteArray(R"({"bodyText":")") + lease.toUtf8() + R"(","id":"\/m\/a.pdf"})";
    EXPECT_EQ(index.item(note.uniqueIdentifier), note);
    const auto matter = index.item(QStringLiteral("/matters/013456"));
    ASSERT_TRUE(matter);
    // An empty QString equals a null one, so this accepts either for the empty description.
    EXPECT_EQ(matter->contentDescription, QString());
    EXPECT_EQ(matter->expirationDate, QDateTime::fromMSecsSinceEpoch(1893456000000));
    EXPECT_EQ(matter->associatedEntityPriority, 3);

    // The text has "renewal" but no "renew", so this finds the note by the beginning of a word.
    EXPECT_EQ(ids(index, notes, QStringLiteral("renew")), QStringList{note.uniqueIdentifier});
    EXPECT_EQ(ids(index, matters, QStringLiteral("smith")), QStringList{QStringLiteral("/matters/013456")});
    // Only the text changes: the description and the entity still speak of the lease. The empty
    // result below therefore shows that the old text's words left the full-text table and that
    // these other two fields are not searched.
    note.textContent = QStringLiteral("Amended: probate");
    store(index, {note});
    EXPECT_TRUE(ids(index, notes, QStringLiteral("lease")).isEmpty()) << "updates replace words";
    EXPECT_EQ(ids(index, notes, QStringLiteral("probate")), QStringList{note.uniqueIdentifier});
    remove(index, note.uniqueIdentifier);
    EXPECT_TRUE(ids(index, notes, QStringLiteral("probate")).isEmpty());

    // Opened while the first index is still open on the same file.
    SqliteSearchIndex again(path, &clock);
    EXPECT_TRUE(again.item(QStringLiteral("/matters/013456"))) << "a moved file is opened as it is";
}

// The set-aside copies beside the index (not what SQLite keeps beside each), in name order.
QStringList setAside(const QString &indexPath)
{
    // QDir::System is needed to list a FIFO, and AllEntries to list a folder; both can be set
    // aside.
    QStringList copies = QDir(QFileInfo(indexPath).path())
                             .entryList({QFileInfo(indexPath).fileName() + QStringLiteral(".set-aside-*")},
                                        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    copies.removeIf([](const QString &name) {
        return name.endsWith(QLatin1String("-journal")) || name.endsWith(QLatin1String("-wal"))
               || name.endsWith(QLatin1String("-shm"));
    });
    // The names carry a date and time with the largest unit first, so name order puts older stamps
    // first.
    copies.sort();
    return copies;
}

// A file as the first layout's code left it (its statements run at each of two opens, each note stored by
// its statement) is moved on and kept: every note is found, on this opening and the next, after the
// full-text check, and nothing is set aside or begun afresh. So is one whose statements were written by
// another hand: the full-text table keeps its statement through the move as it was written.
TEST_F(SqliteSearchIndexTest, AFileOfTheFirstLayoutIsMovedAndKeptWithEveryNote)
{
    // Puts the same statements on one line with different blanks. SQLite keeps the text of a
    // CREATE statement as it was written, so the two files differ in their stored schema though
    // they mean the same.
    QString oneLine = QString::fromLatin1(firstLayoutStatements).simplified();
    oneLine.replace(QStringLiteral("( "), QStringLiteral("(")).replace(QStringLiteral(" )"), QStringLiteral(")"));
    struct Case
    {
        const char *name;
        QByteArray statements;
    };
    const int count = 20;
    for (const Case &c : {Case{"as its code wrote them", firstLayoutStatements},
                          Case{"each on one line, no blank inside brackets", oneLine.toLatin1()}}) {
        SCOPED_TRACE(c.name);
        // Clears away what the case before left, the index as well as anything beside it.
        QDir(QFileInfo(path).path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        sqlite3 *old = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &old), SQLITE_OK);
        // The second pass finds everything in place and changes nothing, since each statement says
        // IF NOT EXISTS.
        for (int opening = 0; opening < 2; ++opening) {
            ASSERT_EQ(sqlite3_exec(old, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(old, c.statements.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(old);
        }
        sqlite3_stmt *insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(old, firstLayoutInsert, -1, &insert, nullptr), SQLITE_OK);
        for (int i = 0; i < count; ++i) {
            // The x after the number keeps the words apart in a search that matches word
            // beginnings: w1 would also find w10 to w19, while w1x finds one note.
            const SearchableItem item = makeItem(QStringLiteral("/m/%1.pdf").arg(i), notes,
                                                 QStringLiteral("Attendance"),
                                                 QStringLiteral("Lease renewal, clause w%1x").arg(i));
            // In the order of parameters ?1 to ?9. SQLite counts parameters from 1, hence the t +
            // 1 in the binding. The keywords are a fixed JSON list, as this test compares
            // identifiers and not whole items.
            const QList<QByteArray> texts = {item.uniqueIdentifier.toUtf8(), item.domainIdentifier.toUtf8(),
                                             item.contentType.toUtf8(),      item.title.toUtf8(),
                                             item.displayName.toUtf8(),      item.contentDescription.toUtf8(),
                                             item.textContent.toUtf8(),      QByteArray(R"(["Note"])"),
                                             item.contentURL.toUtf8()};
            for (int t = 0; t < texts.size(); ++t)
                sqlite3_bind_text(insert, t + 1, texts[t].constData(), int(texts[t].size()), SQLITE_TRANSIENT);
            // Parameters 10 to 14 are the two dates in milliseconds, no expiry, the entity as a
            // blob and a priority of 0. SQLITE_TRANSIENT makes SQLite copy the bytes, which are
            // gone when this round of the loop ends.
            sqlite3_bind_int64(insert, 10, item.contentCreationDate.toMSecsSinceEpoch());
            sqlite3_bind_int64(insert, 11, item.metadataModificationDate.toMSecsSinceEpoch());
            sqlite3_bind_null(insert, 12);
            sqlite3_bind_blob(insert, 13, item.associatedEntity.constData(), int(item.associatedEntity.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 14, 0);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(old);
            // A statement that has been stepped takes new bindings only after a reset.
            sqlite3_reset(insert);
        }
        // Must come before the close: SQLite refuses to close a connection that still has an open
        // statement.
        sqlite3_finalize(insert);
        sqlite3_close(old);

        // The index lives inside the loop, so the first one is closed before the second opens the
        // file it moved.
        for (int opening = 0; opening < 2; ++opening) {
            SCOPED_TRACE(opening == 0 ? "moved" : "opened again");
            SqliteSearchIndex index(path, &clock);
            std::atomic<bool> startedAfresh = false;
            index.setStartedAfreshHandler([&startedAfresh] { startedAfresh = true; });
            // The limit of 50 is above the 20 notes, so a surplus or doubled row would show as
            // well.
            EXPECT_EQ(ids(index, notes, QStringLiteral("lease"), 50).size(), count);
            index.item(QString()); // the full-text check runs before this
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(ids(index, notes, QStringLiteral("w%1x").arg(i)),
                          QStringList{QStringLiteral("/m/%1.pdf").arg(i)});
            EXPECT_FALSE(startedAfresh);
            EXPECT_EQ(setAside(path), QStringList());
        }
    }
}

// Each start over a damaged file sets a whole copy aside; only the newest three are kept, with what SQLite
// kept beside them, and the log names the ones removed.
TEST_F(SqliteSearchIndexTest, OnlyTheNewestThreeSetAsideCopiesAreKept)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // Left by an earlier run, with its journal.
    const QString earlier = path + QStringLiteral(".set-aside-20251201-080000");
    dir.writeFile(QStringLiteral("quillane/search-index.sqlite.set-aside-20251201-080000"), "old");
    dir.writeFile(QStringLiteral("quillane/search-index.sqlite.set-aside-20251201-080000-journal"), "old");
    // Set up before the first index opens, so that it catches what is logged about removed copies
    // from the first start on.
    LogCapture log;
    // Holds the names in the order the copies were made, oldest first, so the front is the next
    // one to go.
    QStringList expected{QFileInfo(earlier).fileName()};
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        // Overwrites the index that the start before has made, so every start meets a damaged
        // file. The number in the text makes each copy different.
        dir.writeFile(QStringLiteral("quillane/search-index.sqlite"),
                      "not a database, start " + QByteArray::number(start));
        // Two starts within one second take the same stamp.
        if (start != 3)
            clock.advanceSeconds(61);
        SqliteSearchIndex index(path, &clock);
        // A promise can be set once, so this handler relies on being called a single time for each
        // index.
        std::promise<void> startedAfresh;
        index.setStartedAfreshHandler([&startedAfresh] { startedAfresh.set_value(); });
        index.item(QString());
        // The limit of 20 seconds turns a missing call into a failed test instead of an endless
        // wait.
        ASSERT_EQ(startedAfresh.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

        const QStringList now = setAside(path);
        // Finds the one name that was not there before. The stamp is not worked out here, because
        // the copy made at start 3 falls in the same second as the one before and needs a name of
        // its own.
        const QString added = [&] {
            for (const QString &name : now)
                if (!expected.contains(name))
                    return name;
            return QString();
        }();
        ASSERT_FALSE(added.isEmpty());
        expected.append(added);
        // Start 2 brings the list to four names and drops the copy from the earlier run; starts 3
        // and 4 drop those of starts 0 and 1. What remains are the copies of the last three
        // starts.
        while (expected.size() > 3) {
            const QString removed = expected.takeFirst();
            EXPECT_TRUE(log.contains(removed)) << removed.toStdString();
        }
        // The folder listing is in name order and the expected list in order of making, so a
        // sorted copy is compared. Joined into one string each, the names are readable when the
        // test fails.
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        EXPECT_EQ(now.join(u' ').toStdString(), sortedExpected.join(u' ').toStdString());
    }
    EXPECT_FALSE(QFileInfo::exists(earlier + QStringLiteral("-journal"))) << "its journal went with it";
}

// Runs SQL on the file at `at`, as another program would.
void runSql(const QString &at, const char *sql)
{
    // Creates the file if there is none, which the cases that begin with a new database use. The
    // SQL is checked with EXPECT, so the connection is closed also when it fails.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(at).constData(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
}

// Whatever stands at the index's path that is not an index of ours, even when nothing but the
// full-text check sees the damage, is set aside as it stands and a new index begun, which its owner
// fills again from the notes on disk: saved notes are found again and removed ones leave the file.
TEST_F(SqliteSearchIndexTest, AFileThatIsNotAnIndexOfOursIsSetAsideAndRebuilt)
{
    const QString secret = QStringLiteral("zqxjvkwbrm");
    const SearchableItem onDisk = makeItem(QStringLiteral("/m/on-disk.pdf"), notes, QStringLiteral("Note"),
                                           QStringLiteral("The %1 lease").arg(secret));
    const SearchableItem saved = makeItem(QStringLiteral("/m/saved.pdf"), notes, QStringLiteral("Note"),
                                          QStringLiteral("probate estate"));
    // Leaves a sound index holding one note at the path. The index is closed when the lambda
    // returns, before a case alters the file.
    const auto indexOfOurs = [&] {
        SqliteSearchIndex made(path, &clock);
        store(made, {onDisk});
    };
    struct Case
    {
        const char *name;
        std::function<void()> plant;
        mode_t kind;            // what the set-aside path holds
        bool usedFirst = false; // it opens as an index of ours, so is written to before its damage shows
    };
    const QList<Case> cases = {
        {"a first-layout file missing a trigger",
         [&] {
             runSql(path, firstLayoutStatements);
             runSql(path, firstLayoutRows);
             // This trigger takes a deleted row's words out of the full-text table; without it
             // they would stay there after a removal.
             runSql(path, "DROP TRIGGER items_ad");
         },
         S_IFREG},
        // Neither is laid out or moved on before it is set aside.
        {"a first-layout file with a table of its own",
         [&] {
             runSql(path, firstLayoutStatements);
             runSql(path, firstLayoutRows);
             runSql(path, "CREATE TABLE notes(body TEXT)");
         },
         S_IFREG},
        {"a new database with a table of its own", [&] { runSql(path, "CREATE TABLE notes(body TEXT)"); }, S_IFREG},
        {"a view named items",
         [&] { runSql(path, "CREATE TABLE notes(body TEXT); CREATE VIEW items AS SELECT body AS title FROM notes"); },
         S_IFREG},
        {"a planted trigger that keeps removed words",
         [&] {
             // The added trigger copies the text of each deleted row into index_state. If it
             // survived, the word removed further down would still be found in the file.
             indexOfOurs();
             runSql(path, "CREATE TRIGGER keep AFTER DELETE ON items BEGIN"
                          " INSERT INTO index_state(name, value) VALUES (old.text_content, 0); END");
         },
         S_IFREG},
        {"an extra table",
         [&] {
             indexOfOurs();
             runSql(path, "CREATE TABLE notes(body TEXT)");
         },
         S_IFREG},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, S_IFIFO},
        {"a folder", [&] { dir.writeFile(QStringLiteral("quillane/search-index.sqlite/kept.txt"), "kept"); }, S_IFDIR},
        {"one overwritten byte in the full-text data",
         [&] {
             indexOfOurs();
             sqlite3 *other = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
             sqlite3_stmt *st = nullptr;
             sqlite3_prepare_v2(other,
                                "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema"
                                " WHERE name = 'items_fts_data'",
                                -1, &st, nullptr);
             ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
             // SQLite numbers pages from 1, so page n begins at (n - 1) times the page size: root
             // page 3 with pages of 4096 bytes begins at byte 8192.
             const qint64 pageSize = sqlite3_column_int64(st, 1), at = (sqlite3_column_int64(st, 0) - 1) * pageSize;
             sqlite3_finalize(st);
             sqlite3_close(other);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // The search is confined to this one page because the same word also stands in the
             // note's own row, which must stay intact.
             const QByteArray page = file.readAll().mid(at, pageSize);
             const qsizetype word = page.indexOf(secret.toLatin1());
             ASSERT_GE(word, 0) << "the word's term is on the full-text table's page";
             // Turns the first letter of the indexed word from z to y. The length stays the same
             // and the row still has the right word, so what differs is the full-text data against
             // the text it was made from.
             file.seek(at + word);
             file.write("y");
         },
         S_IFREG, true},
        // A file that opens and passes every check, its damage found only when a note is stored.
        {"damage that shows only when a note is stored",
         [&] {
             ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLANE_INDEX_CORPUS "/damage-found-when-writing"), path));
             // A copied file takes over the permissions of its source, so the right to write is
             // set here whatever the source has.
             ASSERT_TRUE(QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner));
         },
         S_IFREG, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(path).path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        c.plant();
        // A failed ASSERT inside a lambda or helper ends just that function, so the test has to
        // stop here itself when the file was not planted.
        if (HasFatalFailure())
            return;
        QFile planted(path);
        // The kind is tested before the file is opened: opening a FIFO for reading would wait for
        // a writer.
        const QByteArray plantedBytes = c.kind == S_IFREG && planted.open(QIODevice::ReadOnly) ? planted.readAll()
                                                                                               : QByteArray();
        planted.close();

        SqliteSearchIndex index(path, &clock);
        std::promise<void> startedAfresh;
        index.setStartedAfreshHandler([&startedAfresh] { startedAfresh.set_value(); });
        // For the files that open as a sound index, this may be the write that brings out the
        // damage. The handler is set before it, so the fresh start cannot be missed.
        store(index, {saved});
        ASSERT_EQ(startedAfresh.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        // The new index begins empty, so both notes are stored again, also the one that was saved
        // a moment ago and may have gone with the old file.
        store(index, {onDisk, saved}); // what the owner submits again

        EXPECT_EQ(ids(index, notes, QStringLiteral("probate")), QStringList{saved.uniqueIdentifier});
        EXPECT_EQ(ids(index, notes, secret), QStringList{onDisk.uniqueIdentifier});
        remove(index, onDisk.uniqueIdentifier);
        // Gives the merge steps up to 100 turns to clear the word. The bytes read are those of the
        // index and its journals; the set-aside copy may still hold the word.
        for (int turns = 0; turns < 100 && fileBytes().contains(secret.toLatin1()); ++turns)
            index.item(QString());
        EXPECT_FALSE(fileBytes().contains(secret.toLatin1())) << "no foreign trigger keeps a removed note's words";

        struct stat st
        {};
        // lstat describes what stands at the path itself and does not follow a link, so a regular
        // file here is the new index and not something it points to.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        const QStringList aside = QDir(QFileInfo(path).path())
                                      .entryList({QStringLiteral("search-index.sqlite.set-aside-*")},
                                                 QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        // Journals are not filtered out of this list, so exactly one entry means that a single
        // copy was made and nothing was left beside it.
        ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
        const QString asidePath = QFileInfo(path).path() + u'/' + aside.first();
        ASSERT_EQ(::lstat(QFile::encodeName(asidePath).constData(), &st), 0);
        // The mask drops the permission bits and leaves the kind of file, so a FIFO or folder must
        // have been moved as such and not copied into a regular file.
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind) << "set aside as it stood";
        // The files that open as an index of ours are written to before their damage shows, so
        // their bytes may differ from those planted and are not compared.
        if (c.kind == S_IFREG && !c.usedFirst) {
            QFile aside(asidePath);
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            // Compared inside EXPECT_TRUE so that a failure does not print two whole databases.
            EXPECT_TRUE(aside.readAll() == plantedBytes) << "set aside as it stood";
        }
        // The folder must have kept its contents when it was set aside.
        if (c.kind == S_IFDIR) {
            EXPECT_TRUE(QFileInfo::exists(asidePath + QStringLiteral("/kept.txt")));
        }
    }
}

} // namespace
