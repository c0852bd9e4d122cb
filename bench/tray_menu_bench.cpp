// Opening the tray menu, as every opening does: the recent notes read from the settings file and the
// drafts from theirs, and the menu built from both. From lists the stores wrote, and from lists that
// hold far more than the stores keep (planted, or written elsewhere).

#include "Vellumcraft/JsonCoding.h"
#include "app/shell/StatusMenu.h"
#include "app/storage/DraftStore.h"
#include "app/storage/RecentNotesManager.h"
#include "platform/core/PreferenceFileStore.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillane;

namespace {

// The benchmark arguments are these values cast to int and back, so the enumerators may be
// reordered, but the number reported after "recent:" then stands for another case.
enum class Recent { kept, tenThousand, megabytePaths };
enum class Drafts { kept, fortyMegabyteBody, blanks };

// True only if the file opened and took every byte. An existing file is truncated, and the local
// QFile closes on return, before a store reads the path.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray recentNotes(Recent kind)
{
    // megabytePaths keeps the normal count: there the size comes from the length of each path, not
    // from the number of notes.
    const int count = kind == Recent::tenThousand ? 10'000 : RecentNotesManager::maxNotes;
    const QDateTime now = QDateTime::currentDateTime();
    QJsonArray notes;
    for (int i = 0; i < count; ++i) {
        const QString folder = kind == Recent::megabytePaths ? QString(1'000'000, QLatin1Char('m'))
                                                             : QStringLiteral("0134%1 - SMITH John").arg(i);
        const RecentNote note{.id = QUuid::createUuid(),
                              .fileURL = QUrl::fromLocalFile(QStringLiteral("/home/user/Matters/%1/Correspondence/"
                                                                            "2026-01-08 01 File Note.pdf")
                                                                 .arg(folder)),
                              .noteTypeName = QStringLiteral("File Note"),
                              .bodyText = QStringLiteral("Called the agent about the lease renewal; %1.").arg(i),
                              .outputFormat = QStringLiteral("pdf"),
                              .createdAt = now.addSecs(-i)};
        notes.append(note.toJson());
    }
    return json::encode(notes);
}

QByteArray drafts(Drafts kind)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The index sets both path and age: draft 0 was updated now, draft 3 three seconds earlier, so
    // no two share a path or a time.
    const auto draft = [&](int i, const QString &body) {
        return NoteDraft{
            .contextSavePath = QStringLiteral("/home/user/Matters/0134%1 - SMITH John/Correspondence").arg(i),
            .noteTypeID = QUuid::createUuid(),
            .bodyText = body,
            .customDate = now,
            .updatedAt = now.addSecs(-i)}
            .toJson();
    };
    switch (kind) {
    case Drafts::kept: {
        QJsonArray list;
        for (int i = 0; i < DraftStore::maxDrafts; ++i)
            list.append(draft(i, QStringLiteral("Called the agent about the lease renewal; %1.").arg(i)));
        return json::encode(list);
    }
    case Drafts::fortyMegabyteBody:
        // One list entry of about 40 MB, as each 'x' takes one byte in UTF-8.
        return json::encode(QJsonArray{draft(0, QString(40'000'000, QLatin1Char('x')))});
    case Drafts::blanks:
        // JSON allows whitespace before a value, so this stays a valid list of one small draft
        // behind 200 MB of spaces.
        return QByteArray(200'000'000, ' ') + json::encode(QJsonArray{draft(0, QStringLiteral("Called the agent."))});
    }
    return {};
}

void openTrayMenu(benchmark::State &state)
{
    // Declared first, so it is destroyed last: the folder outlives the stores that work on the
    // files in it.
    QTemporaryDir dir;
    // JSON has no type for raw bytes, so the encoded list goes in as base64 text, four characters
    // for every three bytes.
    const QJsonObject settings{
        {QStringLiteral("recentNotes"),
         QJsonObject{{QStringLiteral("data"), QString::fromLatin1(recentNotes(Recent(state.range(0))).toBase64())}}}};
    // The file name must be the name given to the PreferenceFileStore below plus ".json".
    if (!writeFile(dir.filePath(QStringLiteral("com.quillane.Quillane.json")), QJsonDocument(settings).toJson())
        || !writeFile(dir.filePath(QStringLiteral("drafts.json")), drafts(Drafts(state.range(1))))) {
        state.SkipWithError("could not write the stored lists");
        return;
    }
    PreferenceFileStore store(dir.path(), QStringLiteral("com.quillane.Quillane"));
    RecentNotesManager recentNotes(store);
    DraftStore draftStore(dir.filePath(QStringLiteral("drafts.json")));
    StatusMenu menu;
    StatusMenu::Contents contents;
    // Taken once, outside the timed loop, so every pass builds the menu for the same moment.
    contents.now = QDateTime::currentDateTime();
    for (auto _ : state) {
        contents.recentNotes = recentNotes.load();
        contents.drafts = draftStore.allDrafts();
        menu.rebuild(contents);
    }
    // Counts what the last pass loaded, not what was written, so a run with 10,000 planted notes
    // shows how many came through.
    state.counters["recentNotes"] = double(contents.recentNotes.size());
    state.counters["drafts"] = double(contents.drafts.size());
}

} // namespace

// At most one list is oversized per run, so a slow result points to that list.
BENCHMARK(openTrayMenu)
    ->ArgNames({"recent", "drafts"})
    ->Args({int(Recent::kept), int(Drafts::kept)})
    ->Args({int(Recent::tenThousand), int(Drafts::kept)})
    ->Args({int(Recent::megabytePaths), int(Drafts::kept)})
    ->Args({int(Recent::kept), int(Drafts::fortyMegabyteBody)})
    ->Args({int(Recent::kept), int(Drafts::blanks)})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt needs its application object before any widget exists, and it takes its own options out
    // of argv before the benchmark library reads the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
