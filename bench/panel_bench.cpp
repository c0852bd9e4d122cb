// The note panel's costs as a user feels them: a keystroke in the description until the file-name
// preview shows it, a keystroke in a long body until the panel has taken it, and a request until
// the panel window is on screen with the body focused (this includes the panel's own 0.1 s wait
// before it focuses the body).
//
// Run offscreen: QT_QPA_PLATFORM=offscreen bench/panel_bench

#include "app/panel/BodyTextMeasurer.h"
#include "app/panel/MarkdownBodyEditor.h"
#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NoteCreationPanelView.h"
#include "app/panel/NoteCreationWindowController.h"
#include "app/panel/NotePanelContent.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelWindow.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <benchmark/benchmark.h>

using namespace quillane;

namespace {

struct Fixture
{
    QTemporaryDir dir;
    FakePreferenceStore defaults;
    AppSettings settings{defaults, nullptr};
    DraftStore store{dir.filePath(QStringLiteral("drafts.json"))};
    QString matter = dir.filePath(QStringLiteral("013456 - SMITH John - Estate of"));

    Fixture()
    {
        QDir().mkpath(matter);
        settings.setDefaultNoteType(NoteType::telephoneAttendance());
        for (int i = 1; i <= 40; ++i) {
            QFile f(matter + QStringLiteral("/2026-01-08 %1 Note.pdf").arg(i, 2, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
        }
    }

    MatterContext context() const
    {
        return MatterContext(QUrl::fromLocalFile(matter), QUrl::fromLocalFile(matter), QStringLiteral("013456"),
                             QStringLiteral("SMITH John"), QStringLiteral("Estate of"));
    }

    NoteCreationPanel::Services services()
    {
        NoteCreationPanel::Services s;
        s.settings = &settings;
        return s;
    }
};

void BM_DescriptionKeystrokeToPreview(benchmark::State &state)
{
    Fixture f;
    NotePanelSession session(f.context(), std::nullopt, {}, f.store);
    NoteCreationPanel panel(std::nullopt, session, f.services());
    NoteCreationPanelView view(panel);
    view.resize(560, 700);
    view.show();
    view.activateWindow();
    (void)QTest::qWaitForWindowActive(&view);
    view.descriptionField()->setFocus();
    QTest::keyClicks(view.descriptionField(), QStringLiteral("Call with agent"));
    bool add = true;
    for (auto _ : state) {
        if (add)
            QTest::keyClick(view.descriptionField(), Qt::Key_S);
        else
            QTest::keyClick(view.descriptionField(), Qt::Key_Backspace);
        add = !add;
        benchmark::DoNotOptimize(view.previewLabel()->text());
    }
    panel.disappear();
}
BENCHMARK(BM_DescriptionKeystrokeToPreview)->Unit(benchmark::kMicrosecond);

// Lines of a bank statement, about `bytes` long: the long bodies users paste.
QString statement(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 100);
    for (int n = 1; text.size() < bytes; ++n)
        text += QStringLiteral("%1 2026-01-%2 Transfer to the estate account, reference SMITH/%1\n")
                    .arg(n, 6, 10, QLatin1Char('0'))
                    .arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
    return text;
}

// A key typed at the end of a body of range(0) MB and taken back in turn, each until the panel has
// taken it and the event loop has run what the key queued (without the waits after a pause).
void BM_KeystrokeInLongBody(benchmark::State &state)
{
    Fixture f;
    NotePanelSession session(f.context(), std::nullopt, {}, f.store);
    NoteCreationPanel panel(std::nullopt, session, f.services());
    panel.setBodyText(statement(state.range(0) * 1000 * 1000));
    NoteCreationPanelView::Controls controls = NoteCreationPanelView::defaultControls();
    controls.bodyEditor = MarkdownBodyEditor::factory(MarkdownBodyEditor::Spelling::unchecked);
    NoteCreationPanelView view(panel, controls);
    view.resize(560, 700);
    view.show();
    view.activateWindow();
    (void)QTest::qWaitForWindowActive(&view);
    auto *body = qobject_cast<QTextEdit *>(view.bodyTextView());
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    bool add = true;
    for (auto _ : state) {
        if (add)
            QTest::keyClick(body, Qt::Key_S);
        else
            QTest::keyClick(body, Qt::Key_Backspace);
        add = !add;
        QCoreApplication::processEvents();
    }
    state.counters["chars"] = double(panel.bodyText().size());
    panel.disappear();
}
BENCHMARK(BM_KeystrokeInLongBody)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_RequestToVisibleFocusedPanel(benchmark::State &state)
{
    Fixture f;
    NoteCreationWindowController::Services services;
    services.panelFactory = NotePanelContent::factory(f.services(), NoteCreationPanelView::defaultControls());
    services.settings = &f.settings;
    services.draftStore = &f.store;
    auto open = [&](QElapsedTimer *clock) {
        auto controller = std::make_unique<NoteCreationWindowController>(services);
        controller->show(f.context(), std::nullopt, NotePanelPrefill{}, {});
        NotePanelContent *content = qobject_cast<NotePanelContent *>(controller->panelContent());
        while (!(controller->window()->isVisible() && QApplication::focusWidget() == content->view().bodyTextView())
               && (!clock || clock->elapsed() < 2000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return controller;
    };
    // Warm: a panel opened and closed first.
    {
        QElapsedTimer clock;
        clock.start();
        auto controller = open(&clock);
        controller->window()->close();
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto controller = open(&clock);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        controller->window()->close();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RequestToVisibleFocusedPanel)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The height measurement that follows a pause in typing, on the largest bodies a user pastes.
void BM_MeasureLongBody(benchmark::State &state)
{
    const QString body = state.range(0) == 0 ? QString(QStringLiteral("word ")).repeated(10000) // 50,000 characters
                                             : QString(QStringLiteral("x")).repeated(50000);    // one line, no spaces
    for (auto _ : state)
        benchmark::DoNotOptimize(BodyTextMeasurer::measure(body, NoteCreationPanel::maximumHeight));
}
BENCHMARK(BM_MeasureLongBody)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
