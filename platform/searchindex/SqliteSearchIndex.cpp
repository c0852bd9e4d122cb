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
#include <iterator>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcIndex, "com.quillane.SearchIndex", QtInfoMsg)

// The layout of this file; 0 is the first one, which stored a note's body three times (text, description and
// inside the entity) and put the filter columns after the body.
constexpr int layoutVersion = 2;

// Filter columns come first and the body last, so that ranking reads a row's domain and expiry without
// decoding the rest. The body is stored once: `content_description` is NULL when it equals the text, and
// the entity has the text's JSON string cut out where it quoted it (`entity_body_at`, `entity_body_form`).
// `display_name` is NULL when it equals the title. Searches go through the full-text table, so the domain
// needs no index of its own; ranking reads the domain and expiry from `item_filters`, a narrow copy kept
// by the triggers, whose pages stay in the cache where the rows' would not.
const char *const itemsTable = R"sql(
CREATE TABLE %1(
  rowid INTEGER PRIMARY KEY,
  identifier TEXT NOT NULL UNIQUE,
  domain TEXT NOT NULL,
  expires_ms INTEGER,
  content_type TEXT NOT NULL,
  title TEXT NOT NULL,
  display_name TEXT,
  keywords TEXT NOT NULL,
  content_url TEXT NOT NULL,
  created_ms INTEGER,
  modified_ms INTEGER,
  entity_priority INTEGER NOT NULL DEFAULT 0,
  entity BLOB,
  entity_body_at INTEGER,
  entity_body_form INTEGER,
  content_description TEXT,
  text_content TEXT NOT NULL);
)sql";

// The full-text table reads the title and text of `items` (external content), so the triggers must hand it
// the old values of every row that changes or goes.
const char *const schema = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS items_fts USING fts5(
  title, text_content, content='items', content_rowid='rowid',
  tokenize='unicode61 remove_diacritics 2');
CREATE TABLE IF NOT EXISTS item_filters(rowid INTEGER PRIMARY KEY, domain TEXT NOT NULL, expires_ms INTEGER);
INSERT OR REPLACE INTO item_filters(rowid, domain, expires_ms) SELECT rowid, domain, expires_ms FROM items;
CREATE TRIGGER IF NOT EXISTS items_ai AFTER INSERT ON items BEGIN
  INSERT INTO items_fts(rowid, title, text_content) VALUES (new.rowid, new.title, new.text_content);
  INSERT INTO item_filters(rowid, domain, expires_ms) VALUES (new.rowid, new.domain, new.expires_ms);
END;
CREATE TRIGGER IF NOT EXISTS items_ad AFTER DELETE ON items BEGIN
  INSERT INTO items_fts(items_fts, rowid, title, text_content)
    VALUES ('delete', old.rowid, old.title, old.text_content);
  DELETE FROM item_filters WHERE rowid = old.rowid;
END;
CREATE TRIGGER IF NOT EXISTS items_au AFTER UPDATE ON items BEGIN
  INSERT INTO items_fts(items_fts, rowid, title, text_content)
    VALUES ('delete', old.rowid, old.title, old.text_content);
  INSERT INTO items_fts(rowid, title, text_content) VALUES (new.rowid, new.title, new.text_content);
  DELETE FROM item_filters WHERE rowid = old.rowid;
  INSERT INTO item_filters(rowid, domain, expires_ms) VALUES (new.rowid, new.domain, new.expires_ms);
END;
CREATE TABLE IF NOT EXISTS index_state(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
)sql";

// The first layout's statements, as that version ran them on every open. A file in that layout is known
// by holding exactly the objects they make, and only such a file is moved on; what the move makes of it
// is found by moving a file made by these same statements.
const char *const firstLayout = R"sql(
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

// Removals not yet merged out of the full-text segments; while it is above 0 the words of removed notes
// may still stand in older segments.
const char *const removalsKey = "removals_to_merge";

// Leaf pages one merge step may write: a step stays within a few milliseconds at 100,000 notes, so a
// search or a save waits at most that long behind it.
constexpr int mergeStepPages = 16;

const char *const insertColumns =
    "identifier, domain, expires_ms, content_type, title, display_name, keywords, content_url, created_ms, "
    "modified_ms, entity_priority, entity, entity_body_at, entity_body_form, content_description, text_content";

const char *const selectColumns =
    "items.identifier, items.domain, items.expires_ms, items.content_type, items.title, items.display_name, "
    "items.keywords, items.content_url, items.created_ms, items.modified_ms, items.entity_priority, items.entity, "
    "items.entity_body_at, items.entity_body_form, items.content_description, items.text_content";

QString text(sqlite3_stmt *st, int col)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, col)) : QString();
}

QByteArray blob(sqlite3_stmt *st, int col)
{
    const void *p = sqlite3_column_blob(st, col);
    return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st, col)) : QByteArray();
}

QDateTime dateColumn(sqlite3_stmt *st, int col)
{
    if (sqlite3_column_type(st, col) == SQLITE_NULL)
        return {};
    return QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(st, col));
}

// How an entity may quote the text as a JSON string: as Qt writes it, or with every slash escaped.
QByteArray quotedText(const QString &text, int form)
{
    const QByteArray inList = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    QByteArray quoted = inList.mid(1, inList.size() - 2);
    if (form == 1)
        quoted.replace("/", "\\/");
    return quoted;
}

// The entity as stored: with the text's JSON string cut out when the entity quotes it. Putting it back
// gives the same bytes, so an entity that quotes the text some other way is simply kept whole.
struct StoredEntity
{
    QByteArray bytes;
    std::optional<qint64> bodyAt;
    int form = 0;
};

StoredEntity storedEntity(const QByteArray &entity, const QString &text)
{
    constexpr int worthCutting = 64;
    if (text.size() >= worthCutting)
        for (int form : {0, 1}) {
            const QByteArray quoted = quotedText(text, form);
            const qsizetype at = entity.indexOf(quoted);
            if (at >= 0)
                return {entity.left(at) + entity.mid(at + quoted.size()), at, form};
        }
    return {entity, std::nullopt, 0};
}

SearchableItem readItem(sqlite3_stmt *st)
{
    SearchableItem item;
    item.uniqueIdentifier = text(st, 0);
    item.domainIdentifier = text(st, 1);
    if (sqlite3_column_type(st, 2) != SQLITE_NULL)
        item.expirationDate = dateColumn(st, 2);
    item.contentType = text(st, 3);
    item.title = text(st, 4);
    item.displayName = sqlite3_column_type(st, 5) == SQLITE_NULL ? item.title : text(st, 5);
    for (const QJsonValue &k : QJsonDocument::fromJson(text(st, 6).toUtf8()).array())
        item.keywords.append(k.toString());
    item.contentURL = text(st, 7);
    item.contentCreationDate = dateColumn(st, 8);
    item.metadataModificationDate = dateColumn(st, 9);
    item.associatedEntityPriority = sqlite3_column_int(st, 10);
    item.textContent = text(st, 15);
    item.associatedEntity = blob(st, 11);
    if (sqlite3_column_type(st, 12) != SQLITE_NULL)
        item.associatedEntity.insert(sqlite3_column_int64(st, 12),
                                     quotedText(item.textContent, sqlite3_column_int(st, 13)));
    item.contentDescription = sqlite3_column_type(st, 14) == SQLITE_NULL ? item.textContent : text(st, 14);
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
    void bind(int i, std::optional<qint64> v)
    {
        if (v)
            sqlite3_bind_int64(m_st, i, *v);
        else
            sqlite3_bind_null(m_st, i);
    }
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

// Failures that pass or that say nothing of the file itself; any other failure to lay a file out means
// it is not one of ours.
bool passes(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
}

// What stands at a path that is not a plain file: a FIFO would block the open for ever, a folder or a
// link can never hold the index. Nothing when the path is free or holds a plain file.
std::optional<QString> notAFile(const QString &path)
{
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return std::nullopt;
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder stands at %1").arg(path);
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a link stands at %1").arg(path);
    return QStringLiteral("a special file stands at %1").arg(path);
}

// A statement as SQLite reads it. SQLite keeps each statement as it was written, and a file's full-text
// table keeps its statement through the move from the first layout, so the same statement written by
// another hand (on one line, in other letter case) must read the same: outside quotes, letter case does
// not count, nor do blanks and line breaks beside punctuation, and any other run of them is one blank.
QString sqlAsRead(const QString &sql)
{
    const auto punctuation = [](QChar c) {
        return c == u'(' || c == u')' || c == u',' || c == u';' || c == u'=' || c == u'.';
    };
    QString read;
    read.reserve(sql.size());
    QChar quote; // the character that ends the quote being read
    bool blank = false;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            read.append(c);
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !read.isEmpty() && !punctuation(read.back()) && !punctuation(c))
            read.append(u' ');
        blank = false;
        if (c == u'\'' || c == u'"' || c == u'`')
            quote = c;
        else if (c == u'[')
            quote = u']';
        read.append(quote.isNull() ? c.toLower() : c);
    }
    return read;
}

// How many copies of files set aside are kept; at 100,000 notes each is some 450 MB.
constexpr qsizetype setAsideKept = 3;

// The files SQLite keeps beside a database; they belong with it wherever it goes.
const char *const companionSuffixes[] = {"-journal", "-wal", "-shm"};

} // namespace

struct SqliteSearchIndex::Database
{
    QString path;
    Clock &clock;
    int busyTimeoutMs;
    sqlite3 *db = nullptr;
    std::optional<QString> openError;
    // Removed text may still stand in the full-text segments until the merge steps have run.
    bool mergePending = false;
    // The full-text data of a file this index opened is checked once, off the caller's way.
    bool checkPending = false;
    bool checked = false;
    // Runs when a file that was not ours was set aside and a new one begun.
    std::function<void()> startedAfresh;

    Database(QString p, Clock &c, int busyMs) : path(std::move(p)), clock(c), busyTimeoutMs(busyMs) {}
    ~Database() { sqlite3_close(db); }

    QString lastError() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(); }

    // SQLite reports a damaged page only when a statement reaches it, so damage can first show while
    // storing or searching, past the checks made on opening. It is noted where an error is read, and
    // `recovering` then treats the file as one found damaged on opening.
    bool damageSeen = false;
    void noteDamage()
    {
        const int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_OK;
        damageSeen = damageSeen || code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
    }

    // Runs `work`; when it met damage, sets the file aside, begins a new one and runs it once more
    // there, so what the caller stores is kept and what it looks for is looked for in a sound file.
    template <typename Work>
    auto recovering(Work work) -> decltype(work())
    {
        damageSeen = false;
        auto result = work();
        if (!std::exchange(damageSeen, false))
            return result;
        qCWarning(lcIndex) << "Search index damaged, starting a new one:" << lastError();
        const std::optional<OpenFailure> failed = startAfresh();
        openError = failed ? std::optional<QString>(failed->message) : std::nullopt;
        if (failed)
            return result;
        result = work();
        damageSeen = false;
        return result;
    }

    std::optional<QString> exec(const char *sql)
    {
        char *msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
            return std::nullopt;
        noteDamage();
        const QString error = msg ? QString::fromUtf8(msg) : lastError();
        sqlite3_free(msg);
        return error;
    }

    std::optional<qint64> integer(const char *sql)
    {
        Statement st(db, sql);
        if (st.ok() && st.step() == SQLITE_ROW)
            return sqlite3_column_int64(st.get(), 0);
        return std::nullopt;
    }

    struct OpenFailure
    {
        QString message;
        bool damaged = false; // not an index of ours: not a file, not a database, a damaged or a foreign one
    };

    // Makes the folder and an empty database file private to the user before SQLite sees it;
    // SQLite gives its journal the database's own mode. Only a plain file is ever opened.
    std::optional<OpenFailure> prepareFile()
    {
        const QString folder = QFileInfo(path).absolutePath();
        if (!PrivateFiles::makeFolder(folder))
            return OpenFailure{QStringLiteral("Could not create the folder of the search index.")};
        for (const QString &p : {path, path + QLatin1String(companionSuffixes[0])})
            if (auto e = notAFile(p))
                return OpenFailure{*e, true};
        // Never blocks, whatever was put there since it was looked at.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0)
            return OpenFailure{QString::fromLocal8Bit(strerror(errno)), errno == ELOOP || errno == EISDIR};
        struct stat st
        {};
        const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (plain)
            ::fchmod(fd, 0600);
        ::close(fd);
        if (!plain)
            return OpenFailure{QStringLiteral("a special file stands at %1").arg(path), true};
        return std::nullopt;
    }

    std::optional<OpenFailure> openOnce()
    {
        if (auto e = prepareFile())
            return e;
        const auto fail = [this](int rc, std::optional<bool> damaged = std::nullopt) {
            const int primary = rc & 0xff;
            // A statement finalised since may have cleared the connection's message.
            OpenFailure f{db && sqlite3_errcode(db) != SQLITE_OK ? lastError() : QString::fromUtf8(sqlite3_errstr(rc)),
                          damaged.value_or(primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)};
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
        if ((rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc);
        // Another connection may have laid the file out or moved it on while this one waited. What a
        // foreign object in the file would do (a trigger that keeps a copy of every text, a view that hides
        // the rows) can't be known: only a file holding exactly the objects of one of this index's layouts
        // is kept, and only an empty one or one of the first layout is laid out here. A file laid out here
        // is this index's by how it was made, so it is never taken for a foreign one.
        const FoundLayout found = foundLayout();
        if (found.readFailure != SQLITE_OK)
            return fail(found.readFailure, !passes(found.readFailure));
        if (found.notOurs) {
            OpenFailure f = fail(SQLITE_ERROR, true);
            f.message = *found.notOurs;
            return f;
        }
        if (found.layout != Layout::current && (rc = layOut(found.layout)) != SQLITE_OK)
            return fail(rc, !passes(rc)); // closing rolls the transaction back
        // The full-text table reads its settings from the file when first used; damaged ones fail every search.
        if ((rc = sqlite3_exec(db, "SELECT rowid FROM items_fts LIMIT 0", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc, !passes(rc));
        const bool moved = found.layout == Layout::first;
        if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc);
        // Give back the pages of the old layout; they were overwritten when freed.
        if (moved)
            sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
        mergePending = removalsToMerge() > 0;
        checkPending = !checked;
        return std::nullopt;
    }

    // The objects of the file, each as "type name table sql", in name order, the statements as SQLite
    // reads them (sqlAsRead). `failure` is set when the list could not be read (a damaged or busy file).
    QStringList schemaRows(int *failure = nullptr)
    {
        QStringList rows;
        Statement st(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name, type");
        int rc = st.ok() ? SQLITE_ROW : sqlite3_errcode(db);
        while (st.ok() && (rc = st.step()) == SQLITE_ROW)
            rows.append(
                QStringList{text(st.get(), 0), text(st.get(), 1), text(st.get(), 2), sqlAsRead(text(st.get(), 3))}.join(
                    QChar(u'\x1f')));
        if (failure)
            *failure = rc == SQLITE_DONE ? SQLITE_OK : rc;
        return rows;
    }

    enum class Layout { empty, first, current };

    // The objects a file holds once `steps` ran on an empty one, made once in memory.
    template <typename Steps>
    static QStringList madeInMemory(Steps steps)
    {
        Database reference(QStringLiteral(":memory:"), Clock::system(), 0);
        if (sqlite3_open(":memory:", &reference.db) != SQLITE_OK || steps(reference) != SQLITE_OK)
            qFatal("The search index's own layouts do not build");
        return reference.schemaRows();
    }

    static int runFirstLayout(Database &d) { return sqlite3_exec(d.db, firstLayout, nullptr, nullptr, nullptr); }

    // What a new file gets.
    static const QStringList &newSchema()
    {
        static const QStringList rows = madeInMemory([](Database &d) { return d.layOut(Layout::empty); });
        return rows;
    }

    // What the first layout's statements make.
    static const QStringList &firstSchema()
    {
        static const QStringList rows = madeInMemory(runFirstLayout);
        return rows;
    }

    // What the move makes of a file in the first layout: the same objects as a new file gets, but SQLite
    // writes them as the move's steps left them (the renamed table with its name quoted, say).
    static const QStringList &movedSchema()
    {
        static const QStringList rows = madeInMemory([](Database &d) {
            const int rc = runFirstLayout(d);
            return rc == SQLITE_OK ? d.layOut(Layout::first) : rc;
        });
        return rows;
    }

    struct FoundLayout
    {
        Layout layout = Layout::current;
        std::optional<QString> notOurs; // why the file is in none of this index's layouts
        int readFailure = SQLITE_OK;
    };

    // Inside the open's transaction: which of this index's layouts the file is in.
    FoundLayout foundLayout()
    {
        FoundLayout found;
        const qint64 version = integer("PRAGMA user_version").value_or(0);
        const QStringList rows = schemaRows(&found.readFailure);
        if (found.readFailure != SQLITE_OK)
            return found;
        if (version < layoutVersion && rows.isEmpty()) {
            found.layout = Layout::empty;
        } else if (version < layoutVersion) {
            found.layout = Layout::first;
            if (rows != firstSchema())
                found.notOurs = differences(rows, firstSchema());
        } else if (rows != newSchema() && rows != movedSchema()) {
            const auto shared = [&rows](const QStringList &expected) {
                return std::count_if(rows.begin(), rows.end(), [&](const QString &r) { return expected.contains(r); });
            };
            found.notOurs = differences(rows,
                                        shared(movedSchema()) > shared(newSchema()) ? movedSchema() : newSchema());
        }
        return found;
    }

    static QString differences(const QStringList &rows, const QStringList &expected)
    {
        const auto named = [](const QStringList &from, const QStringList &notIn) {
            QStringList names;
            for (const QString &r : from)
                if (!notIn.contains(r))
                    names.append(r.section(QChar(u'\x1f'), 0, 1).replace(QChar(u'\x1f'), QLatin1Char(' ')));
            return names.join(QStringLiteral(", "));
        };
        return QStringLiteral("the file's layout is not this index's (missing or changed: %1; not ours: %2)")
            .arg(named(expected, rows), named(rows, expected));
    }

    // Inside the open's transaction: an empty file gets the current layout, one in the first layout is
    // moved to it.
    int layOut(Layout from)
    {
        int rc = from == Layout::first
                     ? moveFromFirstLayout()
                     : sqlite3_exec(db,
                                    QString::fromLatin1(itemsTable).arg(QStringLiteral("items")).toUtf8().constData(),
                                    nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
        return rc;
    }

    // The rows keep their rowids, titles and texts, so the full-text index stays valid as it is.
    int moveFromFirstLayout()
    {
        int rc = sqlite3_exec(db,
                              QString::fromLatin1(itemsTable).arg(QStringLiteral("items_moved")).toUtf8().constData(),
                              nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        {
            Statement old(db, "SELECT rowid, identifier, domain, content_type, title, display_name, "
                              "content_description, text_content, keywords, content_url, created_ms, modified_ms, "
                              "expires_ms, entity, entity_priority FROM items");
            Statement ins(db,
                          (QByteArray("INSERT INTO items_moved(rowid, ") + insertColumns
                           + ") VALUES (?17, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)")
                              .constData());
            if (!old.ok() || !ins.ok())
                return SQLITE_ERROR;
            while ((rc = old.step()) == SQLITE_ROW) {
                sqlite3_stmt *st = old.get();
                SearchableItem item;
                item.uniqueIdentifier = text(st, 1);
                item.domainIdentifier = text(st, 2);
                item.contentType = text(st, 3);
                item.title = text(st, 4);
                item.displayName = text(st, 5);
                item.contentDescription = text(st, 6);
                item.textContent = text(st, 7);
                item.contentURL = text(st, 9);
                item.contentCreationDate = dateColumn(st, 10);
                item.metadataModificationDate = dateColumn(st, 11);
                if (sqlite3_column_type(st, 12) != SQLITE_NULL)
                    item.expirationDate = dateColumn(st, 12);
                item.associatedEntity = blob(st, 13);
                item.associatedEntityPriority = sqlite3_column_int(st, 14);
                bindItem(ins, item, text(st, 8));
                ins.bind(17, qint64(sqlite3_column_int64(st, 0)));
                const int stored = ins.step();
                sqlite3_reset(ins.get());
                if (stored != SQLITE_DONE)
                    return stored;
            }
            if (rc != SQLITE_DONE)
                return rc;
        }
        return sqlite3_exec(
            db,
            "DROP TRIGGER items_ai; DROP TRIGGER items_ad; DROP TRIGGER items_au; DROP INDEX IF EXISTS items_domain;"
            " DROP TABLE items;"
            " ALTER TABLE items_moved RENAME TO items;",
            nullptr, nullptr, nullptr);
    }

    // Opens on first use, and again after a failure that may pass. The index only mirrors notes
    // that live in their folders, so a file that is not an index of ours (damaged, laid out by
    // something else, or not a file at all) is set aside and a new one begun rather than left
    // failing for ever; a busy one is left as it is, for another connection is using it.
    sqlite3 *handle()
    {
        if (db)
            return db;
        std::optional<OpenFailure> failed = openOnce();
        if (failed && failed->damaged) {
            qCWarning(lcIndex) << "Search index damaged, starting a new one:" << failed->message;
            failed = startAfresh();
        } else if (failed) {
            qCWarning(lcIndex) << "Search index not available now, trying again later:" << failed->message;
        }
        openError = failed ? std::optional<QString>(failed->message) : std::nullopt;
        return db;
    }

    // Moves the file, and what SQLite keeps beside it, out of the way under a name of its own; nothing
    // is deleted. The new file that follows is empty, so the owner is told to submit its items again.
    std::optional<OpenFailure> startAfresh()
    {
        sqlite3_close(db);
        db = nullptr;
        mergePending = checkPending = false;
        const QString stamp = clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = path + QStringLiteral(".set-aside-") + stamp;
        const auto taken = [](const QString &name) {
            struct stat st
            {};
            return ::lstat(QFile::encodeName(name).constData(), &st) == 0;
        };
        const auto takenWithCompanions = [&](const QString &name) {
            return taken(name)
                   || std::any_of(std::begin(companionSuffixes), std::end(companionSuffixes),
                                  [&](const char *suffix) { return taken(name + QLatin1String(suffix)); });
        };
        for (int n = 2; takenWithCompanions(aside); ++n)
            aside = path + QStringLiteral(".set-aside-%1-%2").arg(stamp).arg(n);
        for (const char *suffix : {"", companionSuffixes[0], companionSuffixes[1], companionSuffixes[2]}) {
            const QByteArray from = QFile::encodeName(path + QLatin1String(suffix));
            if (::rename(from.constData(), QFile::encodeName(aside + QLatin1String(suffix)).constData()) != 0
                && errno != ENOENT) {
                const QString reason = QString::fromLocal8Bit(strerror(errno));
                qCWarning(lcIndex) << "Could not set the search index aside; it works without a file for now:"
                                   << reason;
                return OpenFailure{QStringLiteral("Could not set the damaged search index aside: %1").arg(reason)};
            }
        }
        qCWarning(lcIndex).noquote() << "Search index set aside as" << aside;
        removeOlderSetAside(aside);
        checked = true; // a new file holds nothing to check
        std::optional<OpenFailure> failed = openOnce();
        if (!failed && startedAfresh)
            startedAfresh();
        return failed;
    }

    // Every start over a damaged file sets a whole copy aside, as large as the index: only the newest
    // few are kept, the one just set aside always among them, and the log says which went.
    void removeOlderSetAside(const QString &justSetAside)
    {
        const QFileInfo index(path);
        const QDir folder = index.dir();
        const QString prefix = index.fileName() + QStringLiteral(".set-aside-");
        // The names startAfresh gives: a time stamp, then a count when that second was taken. Companion
        // files end otherwise and go with their copy.
        static const QRegularExpression named(QStringLiteral("^(\\d{8}-\\d{6})(?:-(\\d+))?$"));
        struct Copy
        {
            QString stamp;
            qint64 count;
            QString name;
        };
        QList<Copy> older;
        for (const QString &name : folder.entryList(
                 {prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QRegularExpressionMatch match = named.match(name.mid(prefix.size()));
            if (match.hasMatch() && name != QFileInfo(justSetAside).fileName())
                older.append(
                    {match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toLongLong(), name});
        }
        std::sort(older.begin(), older.end(),
                  [](const Copy &a, const Copy &b) { return std::tie(a.stamp, a.count) > std::tie(b.stamp, b.count); });
        QStringList removed;
        for (qsizetype i = setAsideKept - 1; i < older.size(); ++i) {
            bool gone = true;
            for (const char *suffix : {"", companionSuffixes[0], companionSuffixes[1], companionSuffixes[2]})
                gone = removeEntry(folder.filePath(older[i].name + QLatin1String(suffix))) && gone;
            if (gone)
                removed.append(older[i].name);
            else
                qCWarning(lcIndex).noquote() << "Could not remove the older set-aside search index" << older[i].name;
        }
        if (!removed.isEmpty())
            qCInfo(lcIndex).noquote()
                << QStringLiteral("Removed older set-aside search indexes (the newest %1 are kept):").arg(setAsideKept)
                << removed.join(QStringLiteral(", "));
    }

    // Removes what stands at `at`, a folder with all it holds (links are removed, never followed);
    // true when nothing stands there any more.
    static bool removeEntry(const QString &at)
    {
        struct stat st
        {};
        const QByteArray name = QFile::encodeName(at);
        if (::lstat(name.constData(), &st) != 0)
            return errno == ENOENT;
        if (S_ISDIR(st.st_mode))
            return QDir(at).removeRecursively();
        return ::unlink(name.constData()) == 0 || errno == ENOENT;
    }

    // FTS5 reads damaged full-text data without a word of complaint (a search simply finds nothing),
    // so once the file is open its full-text data is checked against the rows, off the caller's way.
    void checkIntegrity()
    {
        if (!checkPending || !db)
            return;
        checkPending = false;
        const int rc = sqlite3_exec(db, "INSERT INTO items_fts(items_fts, rank) VALUES ('integrity-check', 1)", nullptr,
                                    nullptr, nullptr);
        if (rc == SQLITE_OK) {
            checked = true;
            return;
        }
        if ((rc & 0xff) != SQLITE_CORRUPT) {
            // Busy, say: the next open checks again.
            qCWarning(lcIndex) << "Could not check the search index:" << lastError();
            return;
        }
        qCWarning(lcIndex) << "Search index damaged, starting a new one:" << lastError();
        const std::optional<OpenFailure> failed = startAfresh();
        openError = failed ? std::optional<QString>(failed->message) : std::nullopt;
    }

    std::optional<QString> failure(const QString &what)
    {
        noteDamage();
        return QStringLiteral("%1: %2").arg(what, db ? lastError() : openError.value_or(QString()));
    }

    // Binds ?1..?16 in the order of `insertColumns`.
    static void bindItem(Statement &ins, const SearchableItem &item, const QString &keywordsJson)
    {
        const StoredEntity entity = storedEntity(item.associatedEntity, item.textContent);
        ins.bind(1, item.uniqueIdentifier);
        ins.bind(2, item.domainIdentifier);
        ins.bindDate(3, item.expirationDate.value_or(QDateTime()));
        ins.bind(4, item.contentType);
        ins.bind(5, item.title);
        if (item.displayName == item.title)
            sqlite3_bind_null(ins.get(), 6);
        else
            ins.bind(6, item.displayName);
        ins.bind(7, keywordsJson);
        ins.bind(8, item.contentURL);
        ins.bindDate(9, item.contentCreationDate);
        ins.bindDate(10, item.metadataModificationDate);
        ins.bind(11, qint64(item.associatedEntityPriority));
        ins.bind(12, entity.bytes);
        ins.bind(13, entity.bodyAt);
        ins.bind(14, entity.bodyAt ? std::optional<qint64>(entity.form) : std::nullopt);
        if (item.contentDescription == item.textContent)
            sqlite3_bind_null(ins.get(), 15);
        else
            ins.bind(15, item.contentDescription);
        ins.bind(16, item.textContent);
    }

    std::optional<QString> index(const QList<SearchableItem> &items)
    {
        if (!handle())
            return failure(QStringLiteral("The search index could not be opened"));
        if (auto e = exec("BEGIN IMMEDIATE"))
            return e;
        Statement del(db, "DELETE FROM items WHERE identifier = ?1 RETURNING title, text_content");
        Statement ins(db, (QByteArray("INSERT INTO items(") + insertColumns
                           + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)")
                              .constData());
        if (!del.ok() || !ins.ok()) {
            auto e = failure(QStringLiteral("Could not prepare the index update"));
            exec("ROLLBACK");
            return e;
        }
        // An item stored again with other words leaves its old ones in the full-text segments as a
        // removal does, so it counts as one for the merge that wipes them.
        qint64 replaced = 0;
        for (const SearchableItem &item : items) {
            del.bind(1, item.uniqueIdentifier);
            int rc = del.step();
            if (rc == SQLITE_ROW) {
                if (text(del.get(), 0) != item.title || text(del.get(), 1) != item.textContent)
                    ++replaced;
                rc = del.step();
            }
            const bool deleted = rc == SQLITE_DONE;
            sqlite3_reset(del.get());
            bindItem(ins, item,
                     QString::fromUtf8(
                         QJsonDocument(QJsonArray::fromStringList(item.keywords)).toJson(QJsonDocument::Compact)));
            const bool inserted = ins.step() == SQLITE_DONE;
            sqlite3_reset(ins.get());
            if (!deleted || !inserted) {
                auto e = failure(QStringLiteral("Could not store an item"));
                exec("ROLLBACK");
                return e;
            }
        }
        if (replaced > 0 && !setRemovalsToMerge(removalsToMerge() + replaced)) {
            auto e = failure(QStringLiteral("Could not store an item"));
            exec("ROLLBACK");
            return e;
        }
        if (auto e = exec("COMMIT"))
            return e;
        mergePending = mergePending || replaced > 0;
        return std::nullopt;
    }

    qint64 removalsToMerge()
    {
        Statement st(db, "SELECT value FROM index_state WHERE name = ?1");
        st.bind(1, QString::fromLatin1(removalsKey));
        return st.ok() && st.step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
    }

    bool setRemovalsToMerge(qint64 count)
    {
        Statement st(db, "INSERT INTO index_state(name, value) VALUES (?1, ?2)"
                         " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
        st.bind(1, QString::fromLatin1(removalsKey));
        st.bind(2, count);
        return st.ok() && st.step() == SQLITE_DONE;
    }

    std::optional<QString> remove(const QStringList &identifiers)
    {
        if (!handle())
            return failure(QStringLiteral("The search index could not be opened"));
        if (auto e = exec("BEGIN IMMEDIATE"))
            return e;
        Statement del(db, "DELETE FROM items WHERE identifier = ?1");
        qint64 removed = 0;
        for (const QString &id : identifiers) {
            del.bind(1, id);
            const bool ok = del.step() == SQLITE_DONE;
            removed += sqlite3_changes(db);
            sqlite3_reset(del.get());
            if (!ok) {
                auto e = failure(QStringLiteral("Could not delete an item"));
                exec("ROLLBACK");
                return e;
            }
        }
        if (removed > 0 && !setRemovalsToMerge(removalsToMerge() + removed)) {
            auto e = failure(QStringLiteral("Could not delete an item"));
            exec("ROLLBACK");
            return e;
        }
        if (auto e = exec("COMMIT"))
            return e;
        mergePending = mergePending || removed > 0;
        return std::nullopt;
    }

    // One bounded step of merging every full-text segment into one, which is what drops a removed
    // note's words from the index; the pages that held them are overwritten as they are freed.
    // False once nothing is left to merge (or the step failed; the next removal or open tries again).
    bool mergeStep()
    {
        if (!mergePending || !db)
            return false;
        if (exec("BEGIN IMMEDIATE"))
            return false;
        const qint64 before = sqlite3_total_changes64(db);
        if (auto e = exec(QByteArray("INSERT INTO items_fts(items_fts, rank) VALUES ('merge', -")
                              .append(QByteArray::number(mergeStepPages))
                              .append(")")
                              .constData())) {
            qCWarning(lcIndex) << "Could not merge the search index:" << *e;
            exec("ROLLBACK");
            mergePending = false;
            return false;
        }
        // The merge command itself counts as one change; a step that merged anything makes more.
        const bool merged = sqlite3_total_changes64(db) - before >= 2;
        if (!merged)
            setRemovalsToMerge(0);
        if (exec("COMMIT")) {
            exec("ROLLBACK");
            mergePending = false;
            return false;
        }
        mergePending = merged;
        return merged;
    }

    std::optional<QString> removeAll()
    {
        if (!handle())
            return failure(QStringLiteral("The search index could not be opened"));
        // Emptying the full-text table outright drops every segment; nothing is left to merge.
        if (auto e = exec("BEGIN IMMEDIATE; DELETE FROM items; DELETE FROM item_filters;"
                          "INSERT INTO items_fts(items_fts) VALUES ('delete-all');"
                          "DELETE FROM index_state WHERE name = 'removals_to_merge'; COMMIT;")) {
            exec("ROLLBACK");
            return e;
        }
        mergePending = false;
        return std::nullopt;
    }

    // Ranks first over the rows' small filter columns, then reads only the chosen rows in full.
    QList<SearchableItem> search(const QString &domain, const QString &query, int limit)
    {
        QList<SearchableItem> out;
        const QString fts = SqliteSearchIndex::ftsQuery(query);
        if (fts.isEmpty() || limit <= 0 || !handle())
            return out;
        const QByteArray sql = QByteArray("SELECT ") + selectColumns
                               + " FROM (SELECT items_fts.rowid AS id, bm25(items_fts, 5.0, 1.0) AS score"
                                 " FROM items_fts JOIN item_filters f ON f.rowid = items_fts.rowid"
                                 " WHERE items_fts MATCH ?1 AND f.domain = ?2"
                                 " AND (f.expires_ms IS NULL OR f.expires_ms > ?3)"
                                 " ORDER BY score LIMIT ?4) AS hits"
                                 " JOIN items ON items.rowid = hits.id ORDER BY hits.score";
        Statement st(db, sql.constData());
        if (!st.ok()) {
            noteDamage();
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
        if (rc != SQLITE_DONE) {
            noteDamage();
            qCWarning(lcIndex) << "Search failed:" << lastError();
        }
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
    m_db->startedAfresh = [this] { startedAfresh(); };
}

void SqliteSearchIndex::setStartedAfreshHandler(std::function<void()> handler)
{
    bool unheard = false;
    {
        std::lock_guard locker(m_handlerLock);
        m_startedAfreshHandler = handler;
        unheard = std::exchange(m_startedAfreshUnheard, false);
    }
    if (unheard && handler)
        handler();
}

void SqliteSearchIndex::startedAfresh()
{
    std::function<void()> handler;
    {
        std::lock_guard locker(m_handlerLock);
        handler = m_startedAfreshHandler;
        m_startedAfreshUnheard = !handler;
    }
    if (handler)
        handler();
}

SqliteSearchIndex::~SqliteSearchIndex()
{
    // A merge left unfinished is taken up again when the file is next opened.
    m_stopping = true;
    m_worker.waitForDone();
}

void SqliteSearchIndex::submit(std::function<void()> work)
{
    m_worker.start([this, work = std::move(work)] {
        work();
        continueUpkeep();
    });
}

// On the worker, after each operation: the check of a newly opened file and one merge step at a
// time go to the back of the queue, so they run while the index has nothing else to do; a merge
// never holds up more than one step.
void SqliteSearchIndex::continueUpkeep()
{
    if (m_stopping)
        return;
    if (!m_checkQueued && m_db->checkPending) {
        m_checkQueued = true;
        m_worker.start([this] {
            m_checkQueued = false;
            if (!m_stopping)
                m_db->checkIntegrity();
            continueUpkeep();
        });
    }
    if (!m_mergeQueued && m_db->mergePending) {
        m_mergeQueued = true;
        m_worker.start([this] {
            m_mergeQueued = false;
            if (!m_stopping)
                m_db->mergeStep();
            continueUpkeep();
        });
    }
}

template <typename T>
T SqliteSearchIndex::runBlocking(std::function<T()> work)
{
    std::packaged_task<T()> task(std::move(work));
    std::future<T> result = task.get_future();
    submit([&task] { task(); });
    return result.get();
}

void SqliteSearchIndex::indexItems(const QList<SearchableItem> &items, Completion done)
{
    submit([this, items, done = std::move(done)] {
        const auto error = m_db->recovering([&] { return m_db->index(items); });
        // As after a removal: on a small index the first step is the whole merge.
        if (!error)
            m_db->mergeStep();
        if (done)
            done(error);
    });
}

void SqliteSearchIndex::deleteItems(const QStringList &identifiers, Completion done)
{
    submit([this, identifiers, done = std::move(done)] {
        const auto error = m_db->recovering([&] { return m_db->remove(identifiers); });
        // The first step at once: on a small index it is the whole merge.
        if (!error)
            m_db->mergeStep();
        if (done)
            done(error);
    });
}

void SqliteSearchIndex::deleteAllItems(Completion done)
{
    submit([this, done = std::move(done)] {
        const auto error = m_db->recovering([&] { return m_db->removeAll(); });
        if (done)
            done(error);
    });
}

QList<SearchableItem> SqliteSearchIndex::search(const QString &domainIdentifier, const QString &text, int limit)
{
    return runBlocking<QList<SearchableItem>>(
        [&] { return m_db->recovering([&] { return m_db->search(domainIdentifier, text, limit); }); });
}

std::optional<SearchableItem> SqliteSearchIndex::item(const QString &identifier)
{
    return runBlocking<std::optional<SearchableItem>>([&] { return m_db->item(identifier); });
}

void SqliteSearchIndex::searchLater(const QString &domainIdentifier, const QString &text, int limit,
                                    SearchCompletion done)
{
    submit([this, domainIdentifier, text, limit, done = std::move(done)] {
        const QList<SearchableItem> found = m_db->recovering(
            [&] { return m_db->search(domainIdentifier, text, limit); });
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
