// The saver's costs: finding the next note number in a crowded folder, and a whole save of a
// one-page note as PDF and Markdown (drawing, staging, flushing, moving into place).
// QUILLANE_BENCH_DEFAULT_HEAP=1 runs with glibc's default heap policy instead of the application's.

#include "app/storage/FileNoteManager.h"
#include "app/storage/RecentNote.h"

#include "platform/core/HeapTuning.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace quillane {

// The numbering step alone, as a save runs it.
struct FileNoteManagerProbe
{
    // Passes an empty third argument, so the number comes from the note and the folder alone, and
    // no file is written.
    static std::optional<int> nextNoteNumber(FileNoteManager &manager, const FileNote &note, const QString &folder)
    {
        return manager.nextNoteNumber(note, folder, {});
    }
};

} // namespace quillane

using namespace quillane;

namespace {

// One object fills all three roles that the manager's constructor takes. It holds no state, so a
// benchmark can pass it three times and share it between managers, and the times leave out
// bookmarks, recent notes and indexing.
struct NoRoles : BookmarkStoring, RecentNotesRecording, NoteSpotlightIndexing
{
    std::optional<QUrl> startAccessing(const QUrl &, const QString &) override { return std::nullopt; }
    void stopAccessing(const QUrl &) override {}
    void record(const RecentNote &) override {}
    void index(const QUrl &, const QString &, const std::optional<QString> &, const std::optional<QString> &,
               const QString &, const std::optional<QString> &, const QString &, const std::optional<QString> &,
               const std::optional<QString> &, const QDateTime &) override
    {
    }
};

DocumentSettingsSnapshot documentSettings()
{
    // Fields not named here, the field labels among them, keep their default values.
    return DocumentSettingsSnapshot({.pageSize = LayoutConstants::PageSize::a4,
                                     .pageMargins = LayoutConstants::PageMargins::standard,
                                     .dateFormatStyle = LayoutConstants::DateFormatStyle::long_,
                                     .timeFormat = LayoutConstants::TimeFormat::twentyFourHour,
                                     .attendeesLabel = QString(),
                                     .callWithLabel = QString(),
                                     .logoMaxHeight = 60.0});
}

// The creation time is fixed, so each run asks about the same day, 8 January 2026, which
// BM_NextNoteNumber's folder also holds.
FileNote oneNote(const QString &folder)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    QString body;
    for (int i = 0; i < 6; ++i)
        body += QStringLiteral("The client called about the sale of the property. We discussed the settlement date, "
                               "the deposit and the **special conditions** of the contract.\n\n");
    // Each paragraph above ends in a blank line, so the list starts as a block of its own.
    body += QStringLiteral("- Confirm the settlement date\n- Send the contract\n- Call the agent\n");
    return FileNote{.context = MatterContext(url, url, QStringLiteral("013456"), QStringLiteral("SMITH John"),
                                             QStringLiteral("Estate of")),
                    .noteType = NoteType::telephoneAttendance(),
                    .noteDescription = QStringLiteral("Call with agent"),
                    .telephoneNumber = QStringLiteral("0400 000 000"),
                    .durationMinutes = 12,
                    .bodyText = body,
                    .createdAt = QDateTime(QDate(2026, 1, 8), QTime(14, 30)),
                    .author = QStringLiteral("Sam Lawyer"),
                    .firmName = QStringLiteral("Lawyer & Co")};
}

// Opening for writing creates the file with no content, and the QFile closes it on leaving the
// function.
void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

// 10,000 entries: notes of many days, this day's among them, and other files.
void BM_NextNoteNumber(benchmark::State &state)
{
    QTemporaryDir dir;
    for (int i = 0; i < 10'000; ++i) {
        // The dates repeat every 400 files, from 2025-01-01 to 2026-02-04. Each day gets 25 files,
        // numbered 01 to 25: i = 372 gives 2026-01-08 with 01, and i = 772 gives the same day with
        // 02.
        const QDate day = QDate(2025, 1, 1).addDays(i % 400);
        touch(dir.filePath(QStringLiteral("%1 %2 File Note - Item %3.pdf")
                               .arg(day.toString(Qt::ISODate))
                               .arg(i / 400 + 1, 2, 10, QLatin1Char('0'))
                               .arg(i)));
    }
    // Declared before the manager, so it is destroyed after it.
    NoRoles roles;
    FileNoteManager manager(roles, roles, roles);
    const FileNote note = oneNote(dir.path());
    for (auto _ : state)
        benchmark::DoNotOptimize(FileNoteManagerProbe::nextNoteNumber(manager, note, dir.path()));
}
BENCHMARK(BM_NextNoteNumber)->Unit(benchmark::kMillisecond);

void BM_SaveOnePageNoteAsBoth(benchmark::State &state)
{
    QTemporaryDir dir;
    NoRoles roles;
    const FileNote note = oneNote(dir.path());
    const DocumentSettingsSnapshot settings = documentSettings();
    for (auto _ : state) {
        // Made afresh for each save, so the time includes building the manager and nothing it
        // holds carries over to the next save.
        FileNoteManager manager(roles, roles, roles);
        const SaveResult r = manager.save({.note = note,
                                           .outputFormat = OutputFormat::both,
                                           .documentSettings = settings,
                                           .saveFolder = QUrl::fromLocalFile(dir.path())});
        if (!r.ok()) {
            state.SkipWithError("save failed");
            break;
        }
        // Emptying the folder is left out of the time. Without it, each save would find the notes
        // of the earlier ones, and its numbering step would have more files to look at.
        state.PauseTiming();
        QDir(dir.path()).removeRecursively();
        // removeRecursively deletes the folder itself too, so it is made again at the same path,
        // which the note and the next save still name.
        QDir().mkpath(dir.path());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveOnePageNoteAsBoth)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Only whether the variable is set counts: even a value of 0 selects the default heap. This
    // runs before the application object and the benchmarks allocate anything.
    if (!qEnvironmentVariableIsSet("QUILLANE_BENCH_DEFAULT_HEAP"))
        keepHeapBetweenNotes();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken the flags it knows out of argv, so whatever remains beyond the
    // program name is a mistyped or unknown option, and the run stops with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
