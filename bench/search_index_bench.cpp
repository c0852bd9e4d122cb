// The local search index at a firm's scale, 10,000 and 100,000 generated notes (`Index`), each beside a
// plain FTS5 table holding the same titles and bodies (`PlainFts5`): removing and inserting one note,
// a word, a prefix and a common word, and the size of each file.
#include "bench/GeneratedNoteWords.h"
#include "platform/searchindex/SqliteSearchIndex.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <future>
#include <map>
#include <memory>

#include <unistd.h>

using namespace quillane;

namespace {

const QString noteDomain = QStringLiteral("com.quillane.filenotes");
using bench::clients;
using bench::types;
using bench::vocabulary;

// About a page: a plain FTS5 table of 10,000 such notes is the size of the firm's index the slow removals
// were measured on.
constexpr int wordsPerNote = 300;

// A note's item as the application makes it: the body is its text and its description, and the
// note's record (JSON, slashes escaped) quotes it once more.
SearchableItem noteItem(int i, const QStringList &words, QRandomGenerator &random)
{
    const QString body = bench::body(words, random, wordsPerNote);
    const QString number = QString::number(100000 + i / 10);
    const QString client = clients[i % clients.size()];
    const QString type = types[i % types.size()];
    const QDateTime created(QDate(2026, 1, 8), QTime(9, 0));
    const QString path = QStringLiteral("/home/user/Matters/%1 - %2/2026-01-08 %3 Note.pdf").arg(number, client).arg(i);

    SearchableItem item;
    item.uniqueIdentifier = path;
    item.domainIdentifier = noteDomain;
    item.contentType = QStringLiteral("application/pdf");
    item.title = type + QStringLiteral(" \u2013 ") + number + QLatin1Char(' ') + client;
    item.displayName = item.title;
    item.contentDescription = body;
    item.textContent = body;
    item.keywords = {type, number, client};
    item.contentURL = QUrl::fromLocalFile(path).toString();
    item.contentCreationDate = created;
    item.metadataModificationDate = created;
    const QJsonObject entity{
        {QStringLiteral("id"), path},
        {QStringLiteral("title"), number + QLatin1Char(' ') + client + QStringLiteral(" \u2014 ") + type},
        {QStringLiteral("noteType"), type},
        {QStringLiteral("date"), created.toString(Qt::ISODate)},
        {QStringLiteral("fileURL"), item.contentURL},
        {QStringLiteral("bodyText"), body}};
    item.associatedEntity = QJsonDocument(entity).toJson(QJsonDocument::Compact).replace("/", "\\/");
    return item;
}

qint64 bytesOf(const QString &path)
{
    qint64 total = 0;
    for (const char *suffix : {"", "-journal", "-wal"})
        total += QFileInfo(path + QLatin1String(suffix)).size();
    return total;
}

// The same notes in the application's index and in a plain FTS5 table; note i has rowid i + 1 in the latter.
struct Scale
{
    int count;
    QTemporaryDir root;
    QString indexPath = root.path() + "/index.sqlite";
    QString plainPath = root.path() + "/plain.sqlite";
    std::unique_ptr<SqliteSearchIndex> index = std::make_unique<SqliteSearchIndex>(indexPath);
    sqlite3 *plain = nullptr;
    QStringList words = vocabulary();
    QRandomGenerator random{11};

    explicit Scale(int n) : count(n)
    {
        sqlite3_open(QFile::encodeName(plainPath).constData(), &plain);
        sqlite3_exec(plain,
                     "PRAGMA secure_delete = ON;"
                     "CREATE VIRTUAL TABLE notes USING fts5(title, text_content,"
                     " tokenize='unicode61 remove_diacritics 2')",
                     nullptr, nullptr, nullptr);
        QList<SearchableItem> batch;
        for (int i = 0; i < count; ++i) {
            batch.append(noteItem(i, words, random));
            if (batch.size() == 2000 || i == count - 1) {
                store(batch);
                sqlite3_exec(plain, "BEGIN", nullptr, nullptr, nullptr);
                for (int j = 0; j < batch.size(); ++j)
                    plainInsert(i - int(batch.size()) + 1 + j + 1, batch[j]);
                sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
                batch.clear();
            }
        }
    }
    ~Scale() { sqlite3_close(plain); }

    void store(const QList<SearchableItem> &items)
    {
        std::promise<void> stored;
        index->indexItems(items, [&stored](const std::optional<QString> &) { stored.set_value(); });
        stored.get_future().wait();
    }
    void remove(const QString &identifier)
    {
        std::promise<void> removed;
        index->deleteItems({identifier}, [&removed](const std::optional<QString> &) { removed.set_value(); });
        removed.get_future().wait();
    }
    void plainExec(const char *sql, qint64 rowid, const SearchableItem *item = nullptr)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(plain, sql, -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, rowid);
        if (item) {
            const QByteArray title = item->title.toUtf8(), body = item->textContent.toUtf8();
            sqlite3_bind_text(st, 2, title.constData(), int(title.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    void plainInsert(qint64 rowid, const SearchableItem &item)
    {
        plainExec("INSERT INTO notes(rowid, title, text_content) VALUES (?1, ?2, ?3)", rowid, &item);
    }
    void plainRemove(qint64 rowid) { plainExec("DELETE FROM notes WHERE rowid = ?1", rowid); }
    int plainSearch(const QString &text, int limit)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(plain,
                           "SELECT rowid, title, text_content FROM notes WHERE notes MATCH ?1"
                           " ORDER BY bm25(notes, 5.0, 1.0) LIMIT ?2",
                           -1, &st, nullptr);
        const QByteArray match = SqliteSearchIndex::ftsQuery(text).toUtf8();
        sqlite3_bind_text(st, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, limit);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(st);
        return rows;
    }
};

Scale &scale(int count)
{
    static std::map<int, std::unique_ptr<Scale>> scales;
    auto &s = scales[count];
    if (!s)
        s = std::make_unique<Scale>(count);
    return *s;
}

constexpr int resultLimit = 20;

// A different note each round, put back untimed so that the index keeps its size.
void BM_IndexRemoveOne(benchmark::State &state)
{
    Scale &s = scale(int(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        const SearchableItem item = noteItem(i++ * 7 % s.count, s.words, s.random);
        s.remove(item.uniqueIdentifier);
        state.PauseTiming();
        s.store({item});
        state.ResumeTiming();
    }
}

void BM_PlainFts5RemoveOne(benchmark::State &state)
{
    Scale &s = scale(int(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        const int n = i++ * 7 % s.count;
        const SearchableItem item = noteItem(n, s.words, s.random);
        s.plainRemove(n + 1);
        state.PauseTiming();
        s.plainInsert(n + 1, item);
        state.ResumeTiming();
    }
}

// A new note each round, taken out again untimed.
void BM_IndexInsertOne(benchmark::State &state)
{
    Scale &s = scale(int(state.range(0)));
    int i = s.count;
    for (auto _ : state) {
        const SearchableItem item = noteItem(i++, s.words, s.random);
        s.store({item});
        state.PauseTiming();
        s.remove(item.uniqueIdentifier);
        state.ResumeTiming();
    }
}

void BM_PlainFts5InsertOne(benchmark::State &state)
{
    Scale &s = scale(int(state.range(0)));
    int i = s.count;
    for (auto _ : state) {
        const SearchableItem item = noteItem(i, s.words, s.random);
        s.plainInsert(++i, item);
        state.PauseTiming();
        s.plainRemove(i);
        state.ResumeTiming();
    }
}

// A word of middling frequency (in about one note in ten), the start of several words, and the most
// frequent word.
QString query(int which)
{
    static const QStringList texts = {vocabulary().at(1000), QStringLiteral("ag"), QStringLiteral("settlement")};
    return texts.at(which);
}

void BM_IndexQuery(benchmark::State &state)
{
    Scale &s = scale(int(state.range(0)));
    const QString text = query(int(state.range(1)));
    qsizetype found = 0;
    for (auto _ : state)
        found = s.index->search(noteDomain, text, resultLimit).size();
    state.counters["found"] = double(found);
}

void BM_PlainFts5Query(benchmark::State &state)
{
    Scale &s = scale(int(state.range(0)));
    const QString text = query(int(state.range(1)));
    int found = 0;
    for (auto _ : state)
        found = s.plainSearch(text, resultLimit);
    state.counters["found"] = double(found);
}

// From removing one note until its words are merged out of the file: the index's count of removals
// still to merge, read over a connection of its own, is back at 0 (an index without that count merged
// before the removal completed).
void BM_IndexRemovedWordsGone(benchmark::State &state)
{
    Scale &s = scale(int(state.range(0)));
    sqlite3 *reader = nullptr;
    sqlite3_open_v2(QFile::encodeName(s.indexPath).constData(), &reader, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(reader, 5000);
    const auto pending = [reader] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(reader, "SELECT value FROM index_state WHERE name = 'removals_to_merge'", -1, &st, nullptr);
        const bool left = st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) > 0;
        sqlite3_finalize(st);
        return left;
    };
    static int removed = 0; // a note not removed before, also in a repetition
    for (auto _ : state) {
        s.remove(noteItem((++removed * 13 + 1) % s.count, s.words, s.random).uniqueIdentifier);
        while (pending())
            usleep(1000);
    }
    sqlite3_close(reader);
}

// The files as built, and as left by the rounds (while a merge is under way the index holds the old and the
// new segments). One round; the numbers are the counters.
void BM_FileSize(benchmark::State &state)
{
    Scale &s = scale(int(state.range(0)));
    for (auto _ : state)
        s.index->item(QString()); // the index's own work has finished
    state.counters["index_MB"] = double(bytesOf(s.indexPath)) / 1e6;
    state.counters["plain_fts5_MB"] = double(bytesOf(s.plainPath)) / 1e6;
    state.counters["ratio"] = double(bytesOf(s.indexPath)) / double(bytesOf(s.plainPath));
}

BENCHMARK(BM_FileSize)->Name("BM_FileSize/built")->Arg(10000)->Arg(100000)->Iterations(1);
BENCHMARK(BM_IndexRemoveOne)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainFts5RemoveOne)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IndexInsertOne)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainFts5InsertOne)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IndexQuery)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}})
    ->ArgNames({"notes", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFts5Query)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}})
    ->ArgNames({"notes", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexRemovedWordsGone)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FileSize)->Name("BM_FileSize/after_rounds")->Arg(10000)->Arg(100000)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
