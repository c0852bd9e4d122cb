/*
 * Checks how a note becomes a searchable item and how items are stored, found and erased. The
 * first tests look only at the values SpotlightIndexer builds; the reindex test puts a fake index
 * behind it to see what is passed on and what is logged on failure. The SqliteIndexTest cases work
 * on a real database file in a temporary folder. There the indexer and the tests share one
 * SqliteSearchIndex, so an item written straight to the database can be searched for through the
 * indexer.
 */
#include "app/storage/SpotlightIndexer.h"

#include "LogCapture.h"
#include "platform/core/Clock.h"
#include "platform/searchindex/SqliteSearchIndex.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeSearchIndex.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace quillane;

namespace {

const QDateTime created(QDate(2026, 1, 8), QTime(14, 30));
const QUrl noteURL = QUrl::fromLocalFile(
    QStringLiteral("/m/013456 - SMITH John/2026-01-08 01 Telephone Attendance.pdf"));

// The author is fixed and the firm is absent, which is why the keyword list checked below ends
// with the author and has no entry for a firm.
SearchableItem itemFor(const QUrl &url, const QString &type, std::optional<QString> number,
                       std::optional<QString> client, const QString &fallback, std::optional<QString> description,
                       const QString &body = QStringLiteral("Body"))
{
    return SpotlightIndexer::makeItem(url, type, number, client, fallback, description, body,
                                      QStringLiteral("Alex Author"), std::nullopt, created, created.addSecs(60));
}

// Compares three texts built from the same parts. The title joins type and matter with an en dash,
// the display name adds the description after an em dash, and the entity title puts the matter
// first.
TEST(SpotlightItem, TitlesDisplayNamesAndEntityTitles)
{
    const QString tel = QStringLiteral("Telephone Attendance");
    struct Case
    {
        const char *name;
        std::optional<QString> number, client;
        QString fallback;
        std::optional<QString> description;
        QString title, displayName, entityTitle;
    };
    // The cases differ in how blanks count. A number of only blanks is treated as absent, so the
    // fallback is used, and a blank fallback leaves the title as the bare type. The entity title
    // keeps the fallback untrimmed. A blank description stays in the display name, dash included,
    // but is dropped from the entity title.
    const Case cases[] = {
        {"matter and description", QStringLiteral("013456"), QStringLiteral("SMITH John"), QStringLiteral("folder"),
         QStringLiteral("Call with agent"), QStringLiteral("Telephone Attendance \u2013 013456 SMITH John"),
         QStringLiteral("Telephone Attendance \u2013 013456 SMITH John \u2014 Call with agent"),
         QStringLiteral("013456 SMITH John \u2014 Telephone Attendance \u2014 Call with agent")},
        {"fallback trimmed in the title, not in the entity", std::nullopt, std::nullopt,
         QStringLiteral(" Estate folder "), std::nullopt, QStringLiteral("Telephone Attendance \u2013 Estate folder"),
         QStringLiteral("Telephone Attendance \u2013 Estate folder"),
         QStringLiteral(" Estate folder  \u2014 Telephone Attendance")},
        {"blank fallback", QStringLiteral("  "), std::nullopt, QStringLiteral(" \t"), std::nullopt, tel, tel,
         QStringLiteral(" \t \u2014 Telephone Attendance")},
        {"blank description", std::nullopt, QStringLiteral("SMITH John"), QString(), QStringLiteral("  "),
         QStringLiteral("Telephone Attendance \u2013 SMITH John"),
         QStringLiteral("Telephone Attendance \u2013 SMITH John \u2014   "),
         QStringLiteral("SMITH John \u2014 Telephone Attendance")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SearchableItem item = itemFor(noteURL, tel, c.number, c.client, c.fallback, c.description);
        EXPECT_EQ(item.title, c.title);
        EXPECT_EQ(item.displayName, c.displayName);
        const auto entity = SpotlightIndexer::entity(item);
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->title, c.entityTitle);
    }
    // With nothing to name the matter, no dash is left hanging after the type.
    EXPECT_EQ(SpotlightIndexer::makeTitle(tel, std::nullopt, std::nullopt, std::nullopt), tel);

    const SearchableItem item = itemFor(noteURL, tel, QStringLiteral("013456"), std::nullopt, QStringLiteral("f"),
                                        QStringLiteral("  "));
    // The identifier is the path alone, not the whole URL. Replacing and removing an item both
    // depend on the same path giving the same identifier.
    EXPECT_EQ(item.uniqueIdentifier, noteURL.path());
    EXPECT_EQ(item.domainIdentifier, QStringLiteral("com.quillane.filenotes"));
    // The absent client leaves no gap in the list, while the blank description is kept as it is:
    // only a missing value is skipped, not a blank one.
    EXPECT_EQ(item.keywords,
              (QStringList{tel, QStringLiteral("013456"), QStringLiteral("  "), QStringLiteral("Alex Author")}));
    EXPECT_EQ(item.textContent, QStringLiteral("Body"));
    EXPECT_FALSE(item.expirationDate) << "never expires";
    const auto entity = SpotlightIndexer::entity(item);
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->id, noteURL.path());
    EXPECT_EQ(entity->fileURL, noteURL);
    EXPECT_EQ(entity->date, created);
    EXPECT_EQ(entity->noteType, tel);
    // Empty although the item was built with the number 013456: the number reaches the titles and
    // keywords, not this field.
    EXPECT_FALSE(entity->matter);
}

TEST(SpotlightItem, ContentTypeFromTheExtension)
{
    // The extension is compared without regard to case, and a name without one counts as plain
    // text.
    const std::pair<const char *, const char *> cases[] = {
        {"/n/a.pdf", "application/pdf"},    {"/n/a.PDF", "application/pdf"}, {"/n/a.MD", "text/markdown"},
        {"/n/a.markdown", "text/markdown"}, {"/n/a.txt", "text/plain"},      {"/n/noextension", "text/plain"},
    };
    for (const auto &[path, type] : cases)
        EXPECT_EQ(SpotlightIndexer::contentType(QUrl::fromLocalFile(QString::fromLatin1(path))),
                  QString::fromLatin1(type));
}

TEST(SpotlightIndexerTest, ReindexSkipsMissingFilesAndFailuresOnlyLog)
{
    testsupport::TempDir dir;
    auto index = std::make_shared<FakeSearchIndex>();
    SpotlightIndexer indexer(index);
    QList<RecentNote> notes;
    for (int i = 0; i < 4; ++i) {
        // Odd numbers only get a path and no file, even ones are written to disk. Notes 1 and 3
        // must therefore be skipped, which leaves the two items expected below.
        const QString path = i % 2 ? dir.filePath(QStringLiteral("deleted %1.pdf").arg(i))
                                   : dir.writeFile(QStringLiteral("Correspondence/0%1 Note.md").arg(i), "x");
        notes.append(RecentNote{.id = QUuid::createUuid(),
                                .fileURL = QUrl::fromLocalFile(path),
                                .noteTypeName = QStringLiteral("File Note"),
                                .bodyText = QStringLiteral("body"),
                                .outputFormat = QStringLiteral("markdown"),
                                .createdAt = created});
    }
    // Capturing starts before the reindexing, so the empty log checked below shows that a missing
    // file is passed over without a message.
    LogCapture log;
    indexer.reindex(notes, QStringLiteral("Alex"), std::nullopt);
    const auto items = index->items();
    ASSERT_EQ(items.size(), 2);
    // This note has neither number nor client, so the title ends in Correspondence, the name of
    // the folder its file lies in.
    const SearchableItem item = items.value(notes[0].fileURL.path());
    EXPECT_EQ(item.title, QStringLiteral("File Note \u2013 Correspondence")) << "the matter label stands in";
    EXPECT_EQ(item.contentType, QStringLiteral("text/markdown"));
    EXPECT_TRUE(log.messages().isEmpty());

    // From here on the fake index reports a failure. The three calls below return nothing to
    // check, so the log is where the failure shows, with a different wording for each kind of
    // call.
    index->setFailure(QStringLiteral("disk full"));
    indexer.index(noteURL, QStringLiteral("T"), std::nullopt, std::nullopt, QString(), std::nullopt, QString(),
                  std::nullopt, std::nullopt, created);
    indexer.remove(noteURL);
    indexer.removeAll();
    EXPECT_TRUE(log.contains(QStringLiteral("Spotlight indexing failed: disk full")));
    EXPECT_TRUE(log.contains(QStringLiteral("Spotlight removal failed: disk full")));
    EXPECT_TRUE(log.contains(QStringLiteral("Spotlight purge failed: disk full")));
}

// Sets up a real index on a temporary file with a clock the test controls. The order of the
// members matters: they are built from top to bottom, so the path needs the folder, the database
// needs the path and the clock, and the indexer needs the database. They are destroyed in reverse,
// so the clock outlives the fixture's own pointer to the database.
class SqliteIndexTest : public ::testing::Test
{
protected:
    // Writes to the database directly, because the domain has to be replaceable after makeItem has
    // set it. Each item gets the same number and client, so a search for 013456 matches all those
    // in the searched domain.
    void index(const QString &path, const QString &type, const QString &body,
               const QString &domain = SpotlightIndexer::domainIdentifier)
    {
        SearchableItem item = itemFor(QUrl::fromLocalFile(path), type, QStringLiteral("013456"),
                                      QStringLiteral("SMITH John"), QString(), std::nullopt, body);
        item.domainIdentifier = domain;
        db->indexItems({item}, nullptr);
    }
    // Searches through the indexer, so its domain filter and the conversion to entities are tested
    // as well. The order of the hits is kept.
    QStringList ids(const QString &query)
    {
        QStringList out;
        for (const FileNoteEntity &e : indexer.search(query))
            out.append(e.id);
        return out;
    }

    testsupport::TempDir dir;
    QString path = dir.filePath(QStringLiteral("quillane/search-index.sqlite"));
    FakeClock clock;
    std::shared_ptr<SqliteSearchIndex> db = std::make_shared<SqliteSearchIndex>(path, &clock);
    SpotlightIndexer indexer{db};
};

TEST_F(SqliteIndexTest, SearchesTitleAndTextAndFollowsRemovals)
{
    index(QStringLiteral("/m/a.pdf"), QStringLiteral("Telephone Attendance"),
          QStringLiteral("Discussed the café lease renewal"));
    index(QStringLiteral("/m/b.pdf"), QStringLiteral("Advice Note"), QStringLiteral("Advised on probate"));
    // Contains "lease" like the first note but sits in another domain. It must not turn up in
    // searches, which is also why 013456 gives two hits and not three.
    index(QStringLiteral("/m/c.pdf"), QStringLiteral("Advice Note"), QStringLiteral("lease"),
          QStringLiteral("com.quillane.matters"));

    EXPECT_EQ(ids(QStringLiteral("lease")), QStringList{QStringLiteral("/m/a.pdf")}) << "other domains stay out";
    // Only the last word may be the start of a longer one: "renew" finds "renewal", while "CAFE"
    // has to match the whole word "café", apart from case and accent.
    EXPECT_EQ(ids(QStringLiteral("CAFE renew")), QStringList{QStringLiteral("/m/a.pdf")})
        << "case, accents, word starts";
    EXPECT_EQ(ids(QStringLiteral("advice")), QStringList{QStringLiteral("/m/b.pdf")}) << "the title counts";
    EXPECT_EQ(ids(QStringLiteral("013456")).size(), 2);
    // Each word occurs, but in different notes.
    EXPECT_TRUE(ids(QStringLiteral("lease probate")).isEmpty()) << "every word must occur";
    EXPECT_TRUE(ids(QStringLiteral("  ")).isEmpty());

    // Indexing a path again replaces its item.
    index(QStringLiteral("/m/a.pdf"), QStringLiteral("Telephone Attendance"), QStringLiteral("Amended: settlement"));
    // The old text has to leave the word index too, not just the stored item.
    EXPECT_TRUE(ids(QStringLiteral("lease")).isEmpty());
    EXPECT_EQ(ids(QStringLiteral("settlement")), QStringList{QStringLiteral("/m/a.pdf")});

    indexer.remove(QUrl::fromLocalFile(QStringLiteral("/m/a.pdf")));
    EXPECT_TRUE(ids(QStringLiteral("settlement")).isEmpty());
    EXPECT_EQ(ids(QStringLiteral("probate")).size(), 1);

    indexer.removeAll();
    EXPECT_TRUE(ids(QStringLiteral("probate")).isEmpty());
    // Looked up by identifier, since a search through the indexer would not show this domain
    // whether the item was there or not. Purging reaches further than searching does.
    EXPECT_FALSE(db->item(QStringLiteral("/m/c.pdf"))) << "every domain of the application goes";
}

TEST_F(SqliteIndexTest, QuerySyntaxInUserTextIsReadAsPlainWords)
{
    index(QStringLiteral("/m/a.pdf"), QStringLiteral("Note"), QStringLiteral("He said \"NEAR\" OR not, column:title"));
    // Operators and broken pieces of the full-text query language. Passed on as they are, several
    // would be syntax errors, so the loop ignores the hits and only checks that no search failed.
    const char *queries[] = {"\"NEAR", "NEAR(", "OR", "title:x", "-", "*", "a AND", "\"\"\"", "col* ^start", "NOT"};
    LogCapture log;
    for (const char *q : queries)
        indexer.search(QString::fromLatin1(q));
    EXPECT_FALSE(log.contains(QStringLiteral("Search failed"))) << log.messages().join('\n').toStdString();
    EXPECT_EQ(ids(QStringLiteral("\"NEAR\" OR")), QStringList{QStringLiteral("/m/a.pdf")});
    // Read as query syntax, this would limit the search to a column named "column". It must
    // instead match the text of the note.
    EXPECT_EQ(ids(QStringLiteral("column:title")), QStringList{QStringLiteral("/m/a.pdf")});

    // Each word is put in double quotes, which takes away its meaning as an operator, and quotes
    // inside it are doubled: "hi" with its quotes becomes """hi""". The star after the last word
    // makes it match word beginnings.
    EXPECT_EQ(SqliteSearchIndex::ftsQuery(QStringLiteral(" say \"hi\"  there ")),
              QStringLiteral("\"say\" \"\"\"hi\"\"\" \"there\"*"));
    // Words made only of punctuation are dropped, and with none left the query is empty.
    EXPECT_EQ(SqliteSearchIndex::ftsQuery(QStringLiteral("- * ")), QString());
}

// "~" stands for NUL in the queries.
TEST_F(SqliteIndexTest, ControlCharactersInUserTextSeparateWords)
{
    index(QStringLiteral("/m/a.pdf"), QStringLiteral("Note"), QStringLiteral("lease renewal"));
    // A control character splits words just as a blank does. "~lease ~~ renew" becomes "lease" and
    // "renew", and the second may be a beginning, so the note is found. "leas~e" becomes "leas"
    // and "e"; "leas" is not the last word, so it must match whole and does not.
    const struct
    {
        const char *query;
        bool found;
    } cases[] = {
        {"lease\x01renewal", true}, {"lease~renewal", true}, {"lease~", true}, {"~lease ~~ renew", true}, {"~", false},
        {"leas~e", false},
    };
    for (const auto &c : cases) {
        // The NUL is put in after the conversion because a C string would end at it.
        const QString query = QString::fromLatin1(c.query).replace(u'~', QChar(u'\0'));
        LogCapture log;
        EXPECT_EQ(ids(query).size(), c.found ? 1 : 0) << c.query;
        EXPECT_FALSE(log.contains(QStringLiteral("Search failed"))) << log.messages().join('\n').toStdString();
    }
}

// The index holds the text of notes, so only the owner may read its file and folder. The second
// half gives the index a file that is not a database and expects it to work regardless.
TEST_F(SqliteIndexTest, PrivateFilesAndADamagedDatabaseIsStartedAfresh)
{
    index(QStringLiteral("/m/a.pdf"), QStringLiteral("Note"), QStringLiteral("confidential"));
    // Writing and finding an item first makes sure that the file exists before its mode is read.
    ASSERT_EQ(ids(QStringLiteral("confidential")).size(), 1);
    struct stat st
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An SQLite file starts with a fixed header, so a page full of one letter cannot be taken for
    // a database.
    const QString damaged = dir.writeFile(QStringLiteral("damaged.sqlite"), QByteArray(4096, 'x'));
    auto fresh = std::make_shared<SqliteSearchIndex>(damaged, &clock);
    // Starts with a text so that a callback that never runs is noticed: the value is empty at the
    // end only if the callback reported success.
    std::optional<QString> error = QStringLiteral("not called");
    fresh->indexItems({itemFor(noteURL, QStringLiteral("Note"), std::nullopt, std::nullopt, QString(), std::nullopt)},
                      [&error](const std::optional<QString> &e) { error = e; });
    EXPECT_TRUE(fresh->item(noteURL.path()));
    EXPECT_FALSE(error);
}

// "database is locked" is another connection at work, not damage: nothing may be deleted, and
// the index works again once the other connection lets go.
TEST_F(SqliteIndexTest, ABusyDatabaseIsLeftAloneAndUsedOnceFree)
{
    {
        // Written by an index that is gone before the file is held: a live one checks and merges the
        // file in the background, and on a busy machine that could fall at the moment the index
        // that waits for nobody looks at it again.
        SqliteSearchIndex first(path, &clock);
        first.indexItems({itemFor(QUrl::fromLocalFile(QStringLiteral("/m/kept.pdf")), QStringLiteral("Note"),
                                  QStringLiteral("013456"), QStringLiteral("SMITH John"), QString(), std::nullopt,
                                  QStringLiteral("kept"))},
                         nullptr);
        ASSERT_TRUE(first.item(QStringLiteral("/m/kept.pdf")));
    }

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000); // the index checks a file it opened right after
    // Takes the lock at once instead of at the first write, so the file is already held when the
    // next index opens it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    LogCapture log;
    // With no waiting time the calls below fail immediately instead of blocking on a lock that
    // this same thread releases later.
    auto busy = std::make_shared<SqliteSearchIndex>(path, &clock, std::chrono::milliseconds(0));
    std::optional<QString> error;
    busy->indexItems({itemFor(noteURL, QStringLiteral("Note"), std::nullopt, std::nullopt, QString(), std::nullopt)},
                     [&error](const std::optional<QString> &e) { error = e; });
    EXPECT_FALSE(busy->item(QStringLiteral("/m/kept.pdf"))) << "nothing can be read while it is held";
    // Starts out empty here, so a value proves that the callback ran and reported a failure.
    ASSERT_TRUE(error.has_value());
    // This message would mean that the locked file had been taken for a damaged one.
    EXPECT_FALSE(log.contains(QStringLiteral("starting a new one")));

    // Nothing was changed in the transaction; ending it just releases the lock.
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    error.reset();
    busy->indexItems({itemFor(noteURL, QStringLiteral("Note"), std::nullopt, std::nullopt, QString(), std::nullopt)},
                     [&error](const std::optional<QString> &e) { error = e; });
    // The same index object is used again, so it must recover without being created anew. This
    // lookup shows that the write took place; the empty error alone would not, as it was reset
    // before the call.
    EXPECT_TRUE(busy->item(noteURL.path()));
    EXPECT_FALSE(error);
    EXPECT_TRUE(busy->item(QStringLiteral("/m/kept.pdf"))) << "the index was kept";
}

// The words of a removed note, or the old words of an amended one, must not stay readable in the
// database file.
TEST_F(SqliteIndexTest, RemovedTextLeavesNoTraceInTheFile)
{
    // Occurs in no other text of this test, so a hit in the file can only come from the secret
    // note.
    const QByteArray secret = "Zqxjvkwbrm";
    // Reads the side files as well, because SQLite keeps copies of pages or new content in them. A
    // file that does not exist adds nothing. Everything is lowered, as is the word searched for,
    // since a full-text index may store words in another case than the note.
    const auto fileBytes = [this] {
        QByteArray bytes;
        for (const QString &p : {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal")}) {
            QFile f(p);
            if (f.open(QIODevice::ReadOnly))
                bytes += f.readAll();
        }
        return bytes.toLower();
    };
    struct Case
    {
        const char *name;
        std::function<void()> remove;
        // True only for the amended note, whose path keeps an item with new text. In the other
        // cases the item itself must be gone.
        bool noteStays = false;
    };
    const QList<Case> cases = {
        {"one note removed", [this] { indexer.remove(QUrl::fromLocalFile(QStringLiteral("/m/secret.pdf"))); }},
        {"all removed", [this] { indexer.removeAll(); }},
        {"the note amended",
         [this] { index(QStringLiteral("/m/secret.pdf"), QStringLiteral("Note"), QStringLiteral("Settled.")); }, true},
    };
    // The cases share one database and run in order, so each fills it again first. After the
    // second case it is empty; after the first, the other notes are still there and are replaced
    // under the same paths.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 20; ++i)
            index(QStringLiteral("/m/other %1.pdf").arg(i), QStringLiteral("Note"),
                  QStringLiteral("Probate matter %1").arg(i));
        index(QStringLiteral("/m/secret.pdf"), QStringLiteral("Note"),
              QStringLiteral("The settlement sum, %1, is confidential.").arg(QString::fromLatin1(secret)));
        ASSERT_TRUE(db->item(QStringLiteral("/m/secret.pdf")));
        ASSERT_TRUE(fileBytes().contains(secret.toLower())) << "the check must see text in the file";

        c.remove();
        EXPECT_EQ(db->item(QStringLiteral("/m/secret.pdf")).has_value(), c.noteStays);
        // Finding no item is not enough: SQLite normally leaves deleted content in freed space
        // until it is overwritten, and a full-text index can keep old words until its parts are
        // merged.
        EXPECT_FALSE(fileBytes().contains(secret.toLower()));
    }
}

TEST_F(SqliteIndexTest, ExpiredItemsAreNotFound)
{
    SearchableItem item = itemFor(noteURL, QStringLiteral("Note"), std::nullopt, std::nullopt, QString(), std::nullopt,
                                  QStringLiteral("expiring"));
    // Set by hand because makeItem leaves the date empty. It is measured on the fake clock, the
    // one the index was given, so the test need not wait.
    item.expirationDate = clock.now().addSecs(10);
    db->indexItems({item}, nullptr);
    EXPECT_EQ(db->search(SpotlightIndexer::domainIdentifier, QStringLiteral("expiring"), 5).size(), 1);
    // One second past the expiry. Nothing is removed or written by the test in between, so the
    // passing of time alone must hide the item.
    clock.advanceSeconds(11);
    EXPECT_TRUE(db->search(SpotlightIndexer::domainIdentifier, QStringLiteral("expiring"), 5).isEmpty());
}

} // namespace
