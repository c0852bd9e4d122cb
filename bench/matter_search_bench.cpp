// How long the folder picker keeps the user waiting over a matters folder of 5,000 matter folders
// (a busy practice) and of 50,000 (a firm): the first search, which lists the folder, reads every
// name and prepares the names for matching, and a later keystroke, which only matches the listing.
// Both look for a matter late in name order, so every folder is looked at.
#include "Vellumcraft/TextUtils.h"
#include "app/storage/MatterCandidates.h"
#include "app/storage/MatterFolderSearch.h"
#include "bench/BenchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>

using namespace quillane;

namespace {

const QStringList clients = {QStringLiteral("SMITH John"), QStringLiteral("NGUYEN Thi"), QStringLiteral("O'BRIEN Kate"),
                             QStringLiteral("MÜLLER Jörg"), QStringLiteral("PAPADOPOULOS Nick")};
const QStringList types = {QStringLiteral("Estate of"), QStringLiteral("Conveyancing"), QStringLiteral("Family Law"),
                           QStringLiteral("Lease"), QStringLiteral("Commercial Dispute")};

constexpr int shownResults = 50;

// The CPU time of every thread of the process: the listing shares its work out among a few
// threads, whose time the benchmark's own CPU column (the main thread's) leaves out.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int matterNumber(int i)
{
    return 100000 + i * 7;
}

// Made once for every run: removing thousands of folders is slow on some disks.
QString matterRoot(int count)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> roots;
    auto &root = roots[count];
    if (!root) {
        root = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("%1 - %2 - %3")
                                     .arg(matterNumber(i))
                                     .arg(clients[i % clients.size()])
                                     .arg(types[i % types.size()]);
            if (!QDir(root->path()).mkdir(name))
                return {};
        }
    }
    return root->path();
}

// The last matter in name order, asked for by number and client as a user would type it.
QStringList lateMatterQuery(int count)
{
    const int last = count - 1;
    return splitOnWhitespace(QString::number(matterNumber(last)) + QLatin1Char(' ')
                             + clients[last % clients.size()].section(QLatin1Char(' '), 0, 0).toLower());
}

void BM_FirstSearch(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString root = matterRoot(count);
    if (root.isEmpty()) {
        state.SkipWithError("could not make the folders");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(root);
    const QStringList words = lateMatterQuery(count);
    double cpu = 0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        const MatterCandidates candidates(MatterFolderSearch::search(url, ParsingPattern::PatternType::legal));
        auto results = candidates.matching(words, shownResults);
        benchmark::DoNotOptimize(results);
        cpu += processCpuSeconds() - start;
        if (candidates.size() != count || results.size() != 1)
            state.SkipWithError("unexpected result count");
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["all_threads_cpu_ms"] = benchmark::Counter(cpu * 1000 / double(state.iterations()));
}
BENCHMARK(BM_FirstSearch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeystrokeSearch(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString root = matterRoot(count);
    if (root.isEmpty()) {
        state.SkipWithError("could not make the folders");
        return;
    }
    const MatterCandidates candidates(
        MatterFolderSearch::search(QUrl::fromLocalFile(root), ParsingPattern::PatternType::legal));
    const QStringList words = lateMatterQuery(count);
    for (auto _ : state) {
        auto results = candidates.matching(words, shownResults);
        benchmark::DoNotOptimize(results);
        if (results.size() != 1)
            state.SkipWithError("unexpected result count");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_KeystrokeSearch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
