// How long the folder picker waits for its list: a matter search over a matters folder of 5,000
// matter folders (the size of a busy practice), listing, reading every name and sorting.
#include "app/storage/MatterFolderSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillane;

namespace {

const QStringList clients = {QStringLiteral("SMITH John"), QStringLiteral("NGUYEN Thi"), QStringLiteral("O'BRIEN Kate"),
                             QStringLiteral("MÜLLER Jörg"), QStringLiteral("PAPADOPOULOS Nick")};
const QStringList types = {QStringLiteral("Estate of"), QStringLiteral("Conveyancing"), QStringLiteral("Family Law"),
                           QStringLiteral("Lease"), QStringLiteral("Commercial Dispute")};

constexpr int matterCount = 5000;

// Made once for every run: removing thousands of folders is slow on some disks.
QString matterRoot()
{
    static QTemporaryDir root;
    static const bool made = [] {
        for (int i = 0; i < matterCount; ++i) {
            const QString name = QStringLiteral("%1 - %2 - %3")
                                     .arg(100000 + i * 7)
                                     .arg(clients[i % clients.size()])
                                     .arg(types[i % types.size()]);
            if (!QDir(root.path()).mkdir(name))
                return false;
        }
        return true;
    }();
    return made ? root.path() : QString();
}

void BM_MatterSearch(benchmark::State &state)
{
    const QString root = matterRoot();
    if (root.isEmpty()) {
        state.SkipWithError("could not make the folders");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(root);
    for (auto _ : state) {
        auto results = MatterFolderSearch::search(url, ParsingPattern::PatternType::legal);
        benchmark::DoNotOptimize(results);
        if (results.size() != matterCount)
            state.SkipWithError("unexpected result count");
    }
    state.SetItemsProcessed(state.iterations() * matterCount);
}
BENCHMARK(BM_MatterSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
