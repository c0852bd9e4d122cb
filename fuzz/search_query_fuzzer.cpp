// Feeds arbitrary search terms, as desktop search hands them over, to the query builder of the
// full-text index and runs the query against a table made as the index makes its own, holding a
// note of exactly those terms. Whatever the terms, the query parses and runs.
#include "fuzz/FuzzCheck.h"
#include "platform/searchindex/SqliteSearchIndex.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>

using namespace quillane;

namespace {

sqlite3 *openTable()
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(":memory:", &db) == SQLITE_OK);
    check(sqlite3_exec(db,
                       "CREATE VIRTUAL TABLE items_fts USING fts5(title, text,"
                       " tokenize='unicode61 remove_diacritics 2')",
                       nullptr, nullptr, nullptr)
          == SQLITE_OK);
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static sqlite3 *db = openTable();
    const QString terms = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString query = SqliteSearchIndex::ftsQuery(terms);
    if (query.isEmpty())
        return 0;

    const QByteArray text = terms.toUtf8();
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO items_fts(rowid, title, text) VALUES (1, '', ?1)", -1, &insert, nullptr)
          == SQLITE_OK);
    sqlite3_bind_text(insert, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(insert) == SQLITE_DONE);
    sqlite3_finalize(insert);

    const QByteArray match = query.toUtf8();
    sqlite3_stmt *search = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT rowid FROM items_fts WHERE items_fts MATCH ?1", -1, &search, nullptr)
          == SQLITE_OK);
    sqlite3_bind_text(search, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
    const int found = sqlite3_step(search);
    check(found == SQLITE_ROW || found == SQLITE_DONE); // not SQLITE_ERROR: the query parses
    sqlite3_finalize(search);
    check(sqlite3_exec(db, "DELETE FROM items_fts", nullptr, nullptr, nullptr) == SQLITE_OK);
    return 0;
}
