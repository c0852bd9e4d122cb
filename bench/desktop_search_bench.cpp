// The desktop's search as GNOME Shell and KRunner see it: requests over 100,000 indexed notes and
// the matters of the recent folders, answered on the bus by the service in this process, ordinary
// ones and ones far beyond what a desktop sends. `main_thread_gap_ms` is the longest the main
// thread's event loop stood still while a request was served.
#include "bench/OwnBusBenchmarkMain.h"

#include "app/intents/MatterIndexReader.h"
#include "app/intents/MatterQuery.h"
#include "app/shell/DesktopSearchService.h"
#include "app/storage/SpotlightIndexer.h"
#include "bench/GeneratedNoteWords.h"
#include "platform/searchindex/SqliteSearchIndex.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <future>
#include <unistd.h>

using namespace quillane;

namespace {

// Ten notes in a row share a matter number (100000 + i / 10), so the notes carry the numbers
// 100000 to 109999. The rare word 104567 is the number of just the ten notes from i = 45670 to
// 45679.
constexpr int noteCount = 100000;
using bench::clients;
using bench::types;
using bench::vocabulary;

// The notes' index, filled once.
struct World
{
    // Declared first so that it is destroyed last: the index objects below keep their file in this
    // folder, which QTemporaryDir removes when it goes.
    QTemporaryDir root;
    std::shared_ptr<SqliteSearchIndex> index = std::make_shared<SqliteSearchIndex>(root.path() + "/index.sqlite");
    SpotlightIndexer indexer{index};
    // The matters have an index object of their own over the same file, as in the application.
    std::shared_ptr<SqliteSearchIndex> matterIndex = std::make_shared<SqliteSearchIndex>(root.path() + "/index.sqlite");
    MatterIndexReader matters{matterIndex};

    World()
    {
        const QStringList words = vocabulary();
        QRandomGenerator random(11);
        QList<SearchableItem> batch;
        const QDateTime created(QDate(2026, 1, 8), QTime(9, 0));
        for (int i = 0; i < noteCount; ++i) {
            const QString body = bench::body(words, random, 80);
            const QString number = QString::number(100000 + i / 10);
            const QString client = clients[i % clients.size()];
            const QUrl file = QUrl::fromLocalFile(
                QStringLiteral("%1/Matters/%2 - %3/2026-01-08 %4 Note.pdf").arg(root.path(), number, client).arg(i));
            batch.append(SpotlightIndexer::makeItem(file, types[i % types.size()], number, client,
                                                    number + QLatin1Char(' ') + client, std::nullopt, body,
                                                    std::nullopt, std::nullopt, created, created));
            // One matter for every 2,000 notes, 50 in all, each made from the parent folder of the
            // note just added. It goes into the same batch, and so into the same index file as the
            // notes.
            if (i % 2000 == 0)
                batch.append(MatterQuery::makeItem(
                    MatterEntity::make(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()),
                                       ParsingPattern::PatternType::legal),
                    created));
            // Matters count towards the 5,000 too, so the first batch is full at i = 4996, with
            // 4,997 notes and the matters of i = 0, 2000 and 4000. The second condition stores
            // what is left after the last full batch.
            if (batch.size() >= 5000 || i == noteCount - 1) {
                // The callback holds a reference to this local promise, so the wait has to stay
                // within the block. It turns no event loop: the callback must come from another
                // thread or from within indexItems, or the fill would hang.
                std::promise<void> stored;
                index->indexItems(batch, [&stored](const std::optional<QString> &) { stored.set_value(); });
                stored.get_future().wait();
                batch.clear();
            }
        }
    }
};

// The service in this process on the bus; the calls come from a connection of their own.
struct Served
{
    World world;
    std::unique_ptr<DesktopSearchService> service;
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                           QStringLiteral("bench-search-caller"));
    bool ok = false;

    Served()
    {
        DesktopSearchService::Environment environment;
        environment.search = [this](const QString &text, int limit, DesktopSearchService::Answer<FileNoteEntity> done) {
            world.indexer.searchLater(text, limit, std::move(done));
        };
        environment.activate = [](const QString &) {};
        environment.searchMatters = [this](const QString &text, int limit,
                                           DesktopSearchService::Answer<MatterEntity> done) {
            world.matters.searchLater(text, limit, std::move(done));
        };
        service = std::make_unique<DesktopSearchService>(environment);
        ok = caller.isConnected() && service->registerOn(QDBusConnection::sessionBus());
    }
};

Served &served()
{
    // Built on the first call, which comes before that benchmark's timed loop, so filling the
    // index is not measured. Later benchmarks, and repeated runs of one, share the same index and
    // service.
    static Served s;
    return s;
}

void call(benchmark::State &state, const QString &interface, const QString &member, const QVariant &argument)
{
    Served &s = served();
    if (!s.ok) {
        state.SkipWithError("no session bus");
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
                                                          QString::fromLatin1(DesktopSearchService::objectPath),
                                                          interface, member);
    message << argument;
    qint64 longestGap = 0;
    for (auto _ : state) {
        // The call must not block: the service answers from this thread's event loop, so waiting
        // without turning it would keep the reply from being made. The timeout is ten minutes, far
        // above the D-Bus default.
        QDBusPendingCall pending = s.caller.asyncCall(message, 600000);
        QElapsedTimer sinceLastTurn;
        QTimer turns;
        // A 1 ms timer marks the turns of the loop, and restart() returns the time since the last
        // mark. Ticks at 1, 2 and 40 ms give a gap of 38.
        QObject::connect(&turns, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceLastTurn.restart()); });
        sinceLastTurn.start();
        turns.start(1);
        while (!pending.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // Counts the stretch from the last tick to the reply, which no tick has measured; a
        // request that held the loop throughout would otherwise show as 0.
        longestGap = std::max(longestGap, sinceLastTurn.elapsed());
        if (pending.isError())
            state.SkipWithError("the call failed");
    }
    state.counters["main_thread_gap_ms"] = double(longestGap);
}

const QString gnome = QStringLiteral("org.gnome.Shell.SearchProvider2");
const QString runner = QStringLiteral("org.kde.krunner1");

void BM_GnomeCommonWords(benchmark::State &state)
{
    call(state, gnome, QStringLiteral("GetInitialResultSet"),
         QStringList{QStringLiteral("smith"), QStringLiteral("settlement"), QStringLiteral("ag")});
}
BENCHMARK(BM_GnomeCommonWords)->Unit(benchmark::kMillisecond);

void BM_GnomeRareWord(benchmark::State &state)
{
    call(state, gnome, QStringLiteral("GetInitialResultSet"), QStringList{QStringLiteral("104567")});
}
BENCHMARK(BM_GnomeRareWord)->Unit(benchmark::kMillisecond);

void BM_KRunnerCommonWords(benchmark::State &state)
{
    // KRunner sends its query as one string, where GNOME Shell sends a list of terms; the three
    // words are those of BM_GnomeCommonWords.
    call(state, runner, QStringLiteral("Match"), QStringLiteral("smith settlement ag"));
}
BENCHMARK(BM_KRunnerCommonWords)->Unit(benchmark::kMillisecond);

void BM_GnomeTenThousandTerms(benchmark::State &state)
{
    QStringList terms;
    // The terms all differ, word0 to word9999, so dropping duplicates would not shorten this
    // request, unlike the one in the next benchmark.
    for (int i = 0; i < 10000; ++i)
        terms << QStringLiteral("word%1").arg(i);
    call(state, gnome, QStringLiteral("GetInitialResultSet"), terms);
}
BENCHMARK(BM_GnomeTenThousandTerms)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GnomeOneTermTenThousandTimes(benchmark::State &state)
{
    call(state, gnome, QStringLiteral("GetInitialResultSet"), QStringList(10000, QStringLiteral("settlement")));
}
BENCHMARK(BM_GnomeOneTermTenThousandTimes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GnomeFourMegabyteTerm(benchmark::State &state)
{
    // The phrase is 11 characters long, so it is repeated 381,300 times: 4,194,300 characters,
    // just under 4 MiB, sent as a single term with spaces in it.
    call(state, gnome, QStringLiteral("GetInitialResultSet"),
         QStringList{QStringLiteral("settlement ").repeated(4 * 1024 * 1024 / 11)});
}
BENCHMARK(BM_GnomeFourMegabyteTerm)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksOnOwnBus(argc, argv);
}
