// The settings window: its first show, a switch to each pane, one tick of each pane's 2-second
// poll, and normalising a large logo.
//   settings_window_bench --peak-rss   normalises one 6000 x 4000 JPEG, made by a child process, and
//                                      prints the peak RSS of doing so

#include "app/settings-window/LogoNormaliser.h"
#include "app/settings-window/SettingsWindowController.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <sys/resource.h>

using namespace quillane;
using namespace quillane::testing;

namespace {

// Drawn and encoded on the first call only; later calls return the same bytes. The drawing uses no
// random values, so each run of the program normalises the same picture.
QByteArray photo()
{
    static const QByteArray bytes = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, QColor(20, 60, 120));
        gradient.setColorAt(1, QColor(230, 190, 90));
        p.fillRect(image.rect(), gradient);
        // Scatters hard edges over the smooth gradient. For i = 1 the rectangle starts at (1919,
        // 729), as 104729 % 4000 = 729; those that reach past the right or bottom edge are
        // clipped.
        for (int i = 0; i < 400; ++i)
            p.fillRect((i * 7919) % 6000, (i * 104729) % 4000, 120, 80, QColor((i * 37) % 256, (i * 91) % 256, 128));
        p.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(85);
        writer.write(image);
        return out;
    }();
    return bytes;
}

// The controller is built afresh in each round, so no round shows a window that has been shown
// before. The harness outlives them all.
void BM_FirstShow(benchmark::State &state)
{
    SettingsHarness harness;
    for (auto _ : state) {
        SettingsWindowController controller(harness.services());
        controller.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        controller.window()->hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond);

void BM_PaneSwitch(benchmark::State &state)
{
    SettingsHarness harness;
    harness.settings.setSnippets({{QUuid::createUuid(), "Closing", "Kind regards"}});
    SettingsWindowController controller(harness.services());
    controller.show();
    const SettingsSection target = SettingsSection::allCases().at(int(state.range(0)));
    // The section switched away from has to differ from the target, or selecting the target would
    // change nothing: general for all targets but general itself, which uses document.
    const SettingsSection away = target == SettingsSection::general ? SettingsSection::document
                                                                    : SettingsSection::general;
    state.SetLabel(target.title().toStdString());
    for (auto _ : state) {
        state.PauseTiming();
        controller.navigation().setSelectedSection(away);
        // processEvents() leaves deleteLater() objects alone while no event loop is running, so
        // they are freed here, outside the timing, instead of piling up from round to round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        controller.navigation().setSelectedSection(target);
        QCoreApplication::processEvents();
    }
}
// The argument is an index into SettingsSection::allCases(), so the range has to stay within that
// list and grow with it.
BENCHMARK(BM_PaneSwitch)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// One tick of the pane's poll, with what it asked for answered.
void BM_PollTick(benchmark::State &state)
{
    SettingsHarness harness;
    SettingsWindowController controller(harness.services());
    const SettingsSection section = SettingsSection::allCases().at(int(state.range(0)));
    controller.navigation().setSelectedSection(section);
    controller.show();
    state.SetLabel(section.title().toStdString());
    for (auto _ : state) {
        // The harness's timers are moved on by hand, so a tick costs no real waiting.
        harness.timers.advanceSeconds(2);
        // The size is read again on each pass, so a question raised by an answer is answered too.
        for (int i = 0; i < harness.fileManager.actionQuestions.size(); ++i)
            harness.fileManager.answerActions(i, true);
        for (int i = 0; i < harness.fileManager.folderQuestions.size(); ++i)
            harness.fileManager.answerFolder(i, FinderAutomationStatus::granted);
        state.PauseTiming();
        // Emptied so that the next round's answers start at index 0 with that round's questions
        // only.
        harness.fileManager.actionQuestions.clear();
        harness.fileManager.folderQuestions.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PollTick)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_NormaliseLargeJpeg(benchmark::State &state)
{
    // Fetched before the loop, which keeps drawing and encoding the picture out of the figure.
    const QByteArray bytes = photo();
    for (auto _ : state) {
        const auto stored = LogoNormaliser::normalise(bytes);
        benchmark::DoNotOptimize(stored.ok());
    }
}
BENCHMARK(BM_NormaliseLargeJpeg)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which picks its platform plugin when constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes about raising windows would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    // The child's half of --peak-rss: its exit code tells the parent whether the file was written.
    // Both modes return before the benchmark library sees the arguments.
    if (argc > 2 && std::strcmp(argv[1], "--write-jpeg") == 0) {
        QFile out(QString::fromLocal8Bit(argv[2]));
        return out.open(QIODevice::WriteOnly) && out.write(photo()) > 0 ? 0 : 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--peak-rss") == 0) {
        // The photo is drawn by a child, so this process's peak is the normalising alone.
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        if (QProcess::execute(QCoreApplication::applicationFilePath(), {"--write-jpeg", path}) != 0)
            return 1;
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = in.readAll();
        rusage before{};
        // ru_maxrss is a high-water mark that never falls, in kilobytes on Linux. Drawing the
        // photo here would already have raised it by about 96 MB (6000 x 4000 x 4 bytes). This
        // first reading includes the JPEG just read.
        getrusage(RUSAGE_SELF, &before);
        const auto stored = LogoNormaliser::normalise(bytes);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // Both figures are peaks of the whole process, so what normalising added is their
        // difference. A failed normalisation prints -1 bytes and exits with 1.
        std::printf("6000 x 4000 JPEG (%lld bytes) -> %lld bytes; peak RSS %.1f MB (%.1f MB before normalising)\n",
                    (long long)bytes.size(), stored.ok() ? (long long)stored.value().size() : -1LL,
                    double(after.ru_maxrss) / 1024.0, double(before.ru_maxrss) / 1024.0);
        return stored.ok() ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
