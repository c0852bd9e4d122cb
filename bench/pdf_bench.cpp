// Time to write a PDF note of 1 and of 50 pages, the bodies that once made emphasis parsing
// quadratic, and the peak memory of a 50-page save.
//   pdf_bench                 Google Benchmark run of both sizes
//   pdf_bench --peak-rss      writes one 50-page note in a fresh process and prints its peak RSS
//   pdf_bench --peak-rss five-megabytes   the same for the 5 MB body
// QUILLANE_BENCH_DEFAULT_HEAP=1 runs with glibc's default heap policy instead of the application's.
// Run through scripts/bench, which pins the fonts so page counts match between machines.
#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/FileNote.h"
#include "Vellumcraft/pdf/PDFGenerator.h"

#include "platform/core/HeapTuning.h"
#include "tests/support/SectionedNoteBody.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

using namespace quillane;

namespace {

std::shared_ptr<DocumentSettingsSnapshot> settings()
{
    const QHash<PDFField, QString> labels{{PDFField::referenceNumber, QStringLiteral("Matter No.")},
                                          {PDFField::primaryName, QStringLiteral("Client")},
                                          {PDFField::secondaryName, QStringLiteral("Matter")},
                                          {PDFField::category, QStringLiteral("Matter Type")},
                                          {PDFField::date, QStringLiteral("Date")},
                                          {PDFField::author, QStringLiteral("Author")},
                                          {PDFField::telephone, QStringLiteral("Telephone")},
                                          {PDFField::duration, QStringLiteral("Duration")}};
    return std::make_shared<DocumentSettingsSnapshot>(
        DocumentSettingsSnapshot::Values{.pageSize = LayoutConstants::PageSize::a4,
                                         .pageMargins = LayoutConstants::PageMargins::standard,
                                         .dateFormatStyle = LayoutConstants::DateFormatStyle::medium,
                                         .labels = labels,
                                         .timeFormat = LayoutConstants::TimeFormat::twelveHour,
                                         .attendeesLabel = QStringLiteral("Attendees"),
                                         .callWithLabel = QStringLiteral("Call with"),
                                         .logoMaxHeight = 48,
                                         .letterheadDetail = QStringLiteral("1 Example Street, Sydney")});
}

FileNote note(int sections, const std::optional<QString> &bodyText = std::nullopt)
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/matters/013456 - SMITH John - Estate of"));
    return FileNote{.context = MatterContext(folder, folder, QStringLiteral("013456"), QStringLiteral("SMITH John"),
                                             QStringLiteral("Estate of")),
                    .noteType = NoteType::telephoneAttendance(),
                    .noteDescription = QStringLiteral("Call with agent"),
                    .telephoneNumber = QStringLiteral("0400 000 000"),
                    .durationMinutes = 12,
                    .bodyText = bodyText.value_or(sectionednote::body(sections)),
                    .createdAt = QDateTime::currentDateTime(),
                    .author = QStringLiteral("Sam Lawyer"),
                    .firmName = QStringLiteral("Citizen & Co")};
}

using sectionednote::kFiftyPages;
using sectionednote::kOnePage;

void generate(benchmark::State &state, int sections, const std::optional<QString> &bodyText = std::nullopt)
{
    const FileNote n = note(sections, bodyText);
    const auto s = settings();
    qint64 bytes = 0;
    for (auto _ : state) {
        PDFGenerator generator(s);
        auto made = generator.generate(n);
        if (!made.ok()) {
            state.SkipWithError("PDF generation failed");
            return;
        }
        bytes = made.value().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pdf_KB"] = double(bytes) / 1024.0;
}

void BM_OnePageNote(benchmark::State &state)
{
    generate(state, kOnePage);
}
void BM_FiftyPageNote(benchmark::State &state)
{
    generate(state, kFiftyPages);
}

BENCHMARK(BM_OnePageNote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiftyPageNote)->Unit(benchmark::kMillisecond);

// Bodies a paste can bring that searching for a closer from every opener makes quadratic: one
// 64 KB line of "*a " openers that never close, one 64 KB run of bare stars, and one letter
// carrying 20,000 combining marks.
QString repeated(const QString &unit, qsizetype totalLength)
{
    QString out;
    out.reserve(totalLength + unit.size());
    while (out.size() < totalLength)
        out += unit;
    return out;
}

void BM_OpenersThatNeverClose(benchmark::State &state)
{
    generate(state, 0, repeated(QStringLiteral("*a "), 65536));
}
void BM_BareStarRun(benchmark::State &state)
{
    generate(state, 0, repeated(QStringLiteral("*"), 65536));
}
void BM_CombiningMarks(benchmark::State &state)
{
    generate(state, 0, QStringLiteral("a") + repeated(QStringLiteral("\u0301"), 20000));
}

BENCHMARK(BM_OpenersThatNeverClose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStarRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombiningMarks)->Unit(benchmark::kMillisecond);

// Huge bodies a paste can bring: 1 MiB of emphasis that never closes on one line (target 2 s),
// and 5 MB of ordinary paragraphs (target 10 s, and 200 MB of peak memory with --peak-rss).
QString unclosedEmphasisMiB()
{
    return repeated(QStringLiteral("*a "), 1 << 20);
}
QString fiveMegabytes()
{
    return repeated(QStringLiteral("Spoke with the agent about the sale of the property and the settlement date; "
                                   "the buyer's solicitor will send the contract for review by Friday.\n\n"),
                    5'000'000);
}

void BM_UnclosedEmphasisMiB(benchmark::State &state)
{
    generate(state, 0, unclosedEmphasisMiB());
}
void BM_FiveMegabyteBody(benchmark::State &state)
{
    generate(state, 0, fiveMegabytes());
}

BENCHMARK(BM_UnclosedEmphasisMiB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FiveMegabyteBody)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QUILLANE_BENCH_DEFAULT_HEAP"))
        keepHeapBetweenNotes();
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--peak-rss") == 0) {
        // --peak-rss five-megabytes: the 5 MB body instead of the fifty pages.
        const bool huge = argc > 2 && std::strcmp(argv[2], "five-megabytes") == 0;
        auto made = PDFGenerator(settings()).generate(huge ? note(0, fiveMegabytes()) : note(kFiftyPages));
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%s: %lld bytes of PDF, peak RSS %.1f MB\n", huge ? "5 MB body" : "50-page note",
                    made.ok() ? (long long)made.value().size() : -1LL, double(usage.ru_maxrss) / 1024.0);
        return made.ok() ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
