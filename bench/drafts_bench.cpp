// Listing the drafts, as every opening of the tray menu does: from a file the store wrote (its twenty),
// and from one that holds far more than the store keeps (planted, or written elsewhere).

#include "Vellumcraft/JsonCoding.h"
#include "app/storage/DraftStore.h"
#include "bench/BenchmarkMain.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace quillane;

namespace {

void listDrafts(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drafts.json"));
    QJsonArray drafts;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < state.range(0); ++i)
        drafts.append(
            NoteDraft{.contextSavePath = QStringLiteral("/home/user/Matters/0134%1 - SMITH John/Correspondence").arg(i),
                      .noteTypeID = QUuid::createUuid(),
                      .bodyText = QStringLiteral("Called the agent about the lease renewal; %1.").arg(i),
                      .customDate = now,
                      .updatedAt = now.addSecs(-i)}
                .toJson());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json::encode(drafts)) < 0) {
        state.SkipWithError("could not write the drafts file");
        return;
    }
    file.close();
    DraftStore store(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.allDrafts());
}

} // namespace

BENCHMARK(listDrafts)->Arg(DraftStore::maxDrafts)->Arg(10'000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
