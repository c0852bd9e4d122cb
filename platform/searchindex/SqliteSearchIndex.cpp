#include "platform/searchindex/SqliteSearchIndex.h"

#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcIndex, "com.quillane.SearchIndex", QtInfoMsg)

const char *const schema = R"sql(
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

const char *const selectColumns =
    "items.identifier, items.domain, items.content_type, items.title, items.display_name, "
    "items.content_description, items.text_content, items.keywords, items.content_url, "
    "items.created_ms, items.modified_ms, items.expires_ms, items.entity, items.entity_priority";

QString text(sqlite3_stmt *st, int col)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, col)) : QString();
}

QDateTime dateColumn(sqlite3_stmt *st, int col)
{
    if (sqlite3_column_type(st, col) == SQLITE_NULL)
        return {};
    return QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(st, col));
}

SearchableItem readItem(sqlite3_stmt *st)
{
    SearchableItem item;
    item.uniqueIdentifier = text(st, 0);
    item.domainIdentifier = text(st, 1);
    item.contentType = text(st, 2);
    item.title = text(st, 3);
    item.displayName = text(st, 4);
    item.contentDescription = text(st, 5);
    item.textContent = text(st, 6);
    for (const QJsonValue &k : QJsonDocument::fromJson(text(st, 7).toUtf8()).array())
        item.keywords.append(k.toString());
    item.contentURL = text(st, 8);
    item.contentCreationDate = dateColumn(st, 9);
    item.metadataModificationDate = dateColumn(st, 10);
    if (sqlite3_column_type(st, 11) != SQLITE_NULL)
        item.expirationDate = dateColumn(st, 11);
    if (const void *blob = sqlite3_column_blob(st, 12))
        item.associatedEntity = QByteArray(static_cast<const char *>(blob), sqlite3_column_bytes(st, 12));
    item.associatedEntityPriority = sqlite3_column_int(st, 13);
    return item;
}

// A prepared statement that finalises itself.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr); }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3_stmt *get() const { return m_st; }
    void bind(int i, const QString &s)
    {
        const QByteArray u = s.toUtf8();
        sqlite3_bind_text(m_st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, const QByteArray &b)
    {
        if (b.isEmpty())
            sqlite3_bind_null(m_st, i);
        else
            sqlite3_bind_blob(m_st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_st, i, v); }
    void bindDate(int i, const QDateTime &d)
    {
        if (d.isValid())
            sqlite3_bind_int64(m_st, i, d.toMSecsSinceEpoch());
        else
            sqlite3_bind_null(m_st, i);
    }
    int step() { return sqlite3_step(m_st); }

private:
    sqlite3_stmt *m_st = nullptr;
    int m_rc = SQLITE_ERROR;
};

} // namespace

struct SqliteSearchIndex::Database
{
    QString path;
    Clock &clock;
    int busyTimeoutMs;
    sqlite3 *db = nullptr;
    std::optional<QString> openError;

    Database(QString p, Clock &c, int busyMs) : path(std::move(p)), clock(c), busyTimeoutMs(busyMs) {}
    ~Database() { sqlite3_close(db); }

    QString lastError() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(); }

    std::optional<QString> exec(const char *sql)
    {
        char *msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
            return std::nullopt;
        const QString error = msg ? QString::fromUtf8(msg) : lastError();
        sqlite3_free(msg);
        return error;
    }

    // Makes the folder and an empty database file private to the user before SQLite sees it;
    // SQLite gives its journal the database's own mode.
    std::optional<QString> prepareFile()
    {
        const QString folder = QFileInfo(path).absolutePath();
        if (!PrivateFiles::makeFolder(folder))
            return QStringLiteral("Could not create the folder of the search index.");
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return QString::fromLocal8Bit(strerror(errno));
        ::fchmod(fd, 0600);
        ::close(fd);
        return std::nullopt;
    }

    struct OpenFailure
    {
        QString message;
        bool damaged = false; // the file is not a database, or a damaged one
    };

    std::optional<OpenFailure> openOnce()
    {
        if (auto e = prepareFile())
            return OpenFailure{*e, false};
        const auto fail = [this](int rc) {
            const int primary = rc & 0xff;
            OpenFailure f{db ? lastError() : QString::fromUtf8(sqlite3_errstr(rc)),
                          primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB};
            sqlite3_close(db);
            db = nullptr;
            return f;
        };
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK)
            return fail(rc);
        sqlite3_extended_result_codes(db, 0);
        sqlite3_busy_timeout(db, busyTimeoutMs);
        // Freed pages are overwritten, so a removed note's text does not linger in the file.
        if ((rc = sqlite3_exec(db, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc);
        if ((rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc);
        return std::nullopt;
    }

    // Opens on first use, and again after a failure that may pass. The index only mirrors notes
    // that live in their folders, so a damaged database is started afresh rather than left
    // failing for ever; a busy one is left as it is, for another connection is using it.
    sqlite3 *handle()
    {
        if (db)
            return db;
        std::optional<OpenFailure> failed = openOnce();
        if (failed && failed->damaged) {
            qCWarning(lcIndex) << "Search index damaged, starting a new one:" << failed->message;
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
            failed = openOnce();
        } else if (failed) {
            qCWarning(lcIndex) << "Search index not available now, trying again later:" << failed->message;
        }
        openError = failed ? std::optional<QString>(failed->message) : std::nullopt;
        return db;
    }

    std::optional<QString> failure(const QString &what)
    {
        return QStringLiteral("%1: %2").arg(what, db ? lastError() : openError.value_or(QString()));
    }

    std::optional<QString> index(const QList<SearchableItem> &items)
    {
        if (!handle())
            return failure(QStringLiteral("The search index could not be opened"));
        if (auto e = exec("BEGIN IMMEDIATE"))
            return e;
        Statement del(db, "DELETE FROM items WHERE identifier = ?1");
        Statement ins(db, "INSERT INTO items(identifier, domain, content_type, title, display_name, "
                          "content_description, text_content, keywords, content_url, created_ms, "
                          "modified_ms, expires_ms, entity, entity_priority) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
        if (!del.ok() || !ins.ok()) {
            auto e = failure(QStringLiteral("Could not prepare the index update"));
            exec("ROLLBACK");
            return e;
        }
        for (const SearchableItem &item : items) {
            del.bind(1, item.uniqueIdentifier);
            const bool deleted = del.step() == SQLITE_DONE;
            sqlite3_reset(del.get());
            ins.bind(1, item.uniqueIdentifier);
            ins.bind(2, item.domainIdentifier);
            ins.bind(3, item.contentType);
            ins.bind(4, item.title);
            ins.bind(5, item.displayName);
            ins.bind(6, item.contentDescription);
            ins.bind(7, item.textContent);
            ins.bind(8, QString::fromUtf8(
                            QJsonDocument(QJsonArray::fromStringList(item.keywords)).toJson(QJsonDocument::Compact)));
            ins.bind(9, item.contentURL);
            ins.bindDate(10, item.contentCreationDate);
            ins.bindDate(11, item.metadataModificationDate);
            ins.bindDate(12, item.expirationDate.value_or(QDateTime()));
            ins.bind(13, item.associatedEntity);
            ins.bind(14, qint64(item.associatedEntityPriority));
            const bool inserted = ins.step() == SQLITE_DONE;
            sqlite3_reset(ins.get());
            if (!deleted || !inserted) {
                auto e = failure(QStringLiteral("Could not store an item"));
                exec("ROLLBACK");
                return e;
            }
        }
        return exec("COMMIT");
    }

    std::optional<QString> remove(const QStringList &identifiers)
    {
        if (!handle())
            return failure(QStringLiteral("The search index could not be opened"));
        if (auto e = exec("BEGIN IMMEDIATE"))
            return e;
        Statement del(db, "DELETE FROM items WHERE identifier = ?1");
        for (const QString &id : identifiers) {
            del.bind(1, id);
            const bool ok = del.step() == SQLITE_DONE;
            sqlite3_reset(del.get());
            if (!ok) {
                auto e = failure(QStringLiteral("Could not delete an item"));
                exec("ROLLBACK");
                return e;
            }
        }
        if (auto e = exec("COMMIT"))
            return e;
        wipeRemovedText();
        return std::nullopt;
    }

    // The full-text index keeps a removed item's words in its older segments until they are
    // merged; merging them now lets secure_delete wipe the pages that held them.
    void wipeRemovedText()
    {
        if (auto e = exec("INSERT INTO items_fts(items_fts) VALUES ('optimize')"))
            qCWarning(lcIndex) << "Could not compact the search index:" << *e;
    }

    std::optional<QString> removeAll()
    {
        if (!handle())
            return failure(QStringLiteral("The search index could not be opened"));
        // Emptying the full-text table outright is cheaper than deleting row by row.
        if (auto e = exec("BEGIN IMMEDIATE; DELETE FROM items; "
                          "INSERT INTO items_fts(items_fts) VALUES ('delete-all'); COMMIT;")) {
            exec("ROLLBACK");
            return e;
        }
        wipeRemovedText();
        return std::nullopt;
    }

    QList<SearchableItem> search(const QString &domain, const QString &query, int limit)
    {
        QList<SearchableItem> out;
        const QString fts = SqliteSearchIndex::ftsQuery(query);
        if (fts.isEmpty() || limit <= 0 || !handle())
            return out;
        const QByteArray sql = QByteArray("SELECT ") + selectColumns
                               + " FROM items_fts JOIN items ON items.rowid = items_fts.rowid"
                                 " WHERE items_fts MATCH ?1 AND items.domain = ?2"
                                 " AND (items.expires_ms IS NULL OR items.expires_ms > ?3)"
                                 " ORDER BY bm25(items_fts, 5.0, 1.0) LIMIT ?4";
        Statement st(db, sql.constData());
        if (!st.ok()) {
            qCWarning(lcIndex) << "Search failed:" << lastError();
            return out;
        }
        st.bind(1, fts);
        st.bind(2, domain);
        st.bind(3, clock.now().toMSecsSinceEpoch());
        st.bind(4, qint64(limit));
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            out.append(readItem(st.get()));
        if (rc != SQLITE_DONE)
            qCWarning(lcIndex) << "Search failed:" << lastError();
        return out;
    }

    std::optional<SearchableItem> item(const QString &identifier)
    {
        if (!handle())
            return std::nullopt;
        const QByteArray sql = QByteArray("SELECT ") + selectColumns + " FROM items WHERE identifier = ?1";
        Statement st(db, sql.constData());
        st.bind(1, identifier);
        if (st.ok() && st.step() == SQLITE_ROW)
            return readItem(st.get());
        return std::nullopt;
    }
};

QString SqliteSearchIndex::defaultPath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/quillane/search-index.sqlite");
}

SqliteSearchIndex::SqliteSearchIndex(const QString &databasePath, Clock *clock, std::chrono::milliseconds busyTimeout)
    : m_db(std::make_unique<Database>(databasePath, clock ? *clock : Clock::system(), int(busyTimeout.count())))
{
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    m_worker.setObjectName(QStringLiteral("com.quillane.searchindex"));
}

SqliteSearchIndex::~SqliteSearchIndex()
{
    m_worker.waitForDone();
}

void SqliteSearchIndex::submit(std::function<void()> work)
{
    m_worker.start(std::move(work));
}

template <typename T>
T SqliteSearchIndex::runBlocking(std::function<T()> work)
{
    std::packaged_task<T()> task(std::move(work));
    std::future<T> result = task.get_future();
    m_worker.start([&task] { task(); });
    return result.get();
}

void SqliteSearchIndex::indexItems(const QList<SearchableItem> &items, Completion done)
{
    submit([this, items, done = std::move(done)] {
        const auto error = m_db->index(items);
        if (done)
            done(error);
    });
}

void SqliteSearchIndex::deleteItems(const QStringList &identifiers, Completion done)
{
    submit([this, identifiers, done = std::move(done)] {
        const auto error = m_db->remove(identifiers);
        if (done)
            done(error);
    });
}

void SqliteSearchIndex::deleteAllItems(Completion done)
{
    submit([this, done = std::move(done)] {
        const auto error = m_db->removeAll();
        if (done)
            done(error);
    });
}

QList<SearchableItem> SqliteSearchIndex::search(const QString &domainIdentifier, const QString &text, int limit)
{
    return runBlocking<QList<SearchableItem>>([&] { return m_db->search(domainIdentifier, text, limit); });
}

std::optional<SearchableItem> SqliteSearchIndex::item(const QString &identifier)
{
    return runBlocking<std::optional<SearchableItem>>([&] { return m_db->item(identifier); });
}

void SqliteSearchIndex::searchLater(const QString &domainIdentifier, const QString &text, int limit,
                                    SearchCompletion done)
{
    submit([this, domainIdentifier, text, limit, done = std::move(done)] {
        const QList<SearchableItem> found = m_db->search(domainIdentifier, text, limit);
        if (done)
            done(found);
    });
}

void SqliteSearchIndex::itemLater(const QString &identifier, ItemCompletion done)
{
    submit([this, identifier, done = std::move(done)] {
        const std::optional<SearchableItem> found = m_db->item(identifier);
        if (done)
            done(found);
    });
}

QString SqliteSearchIndex::ftsQuery(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString &word : text.split(space, Qt::SkipEmptyParts)) {
        // A word of punctuation alone gives the tokenizer nothing to match.
        if (std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        QString quoted = word;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // The query parser ends a string at NUL; a blank separates the word there as the
        // tokenizer does at every other control character.
        quoted.replace(QChar(u'\0'), QLatin1Char(' '));
        words.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
    }
    if (words.isEmpty())
        return {};
    words.last().append(QLatin1Char('*'));
    return words.join(QLatin1Char(' '));
}

} // namespace quillane
