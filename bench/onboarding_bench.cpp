// The welcome guide's costs as a user feels them: a request until the card's first frame, building
// a page, painting one frame of a page change, and what twenty open-close cycles leave in memory.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen bench/onboarding_bench

#include "app/onboarding/OnboardingCard.h"
#include "app/onboarding/OnboardingPresenter.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "tests/app/onboarding/OnboardingFakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <benchmark/benchmark.h>

using namespace quillane;
using namespace onboardingtest;

namespace {

// Counts the frames a widget paints.
class FrameCounter final : public QObject
{
public:
    int frames = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++frames;
        return QObject::eventFilter(watched, event);
    }
};

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

long residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

void BM_GuideRequestToFirstFrame(benchmark::State &state)
{
    OnboardingHarness h;
    OnboardingPresenter presenter(h.services());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        presenter.showOnboarding();
        FrameCounter counter;
        presenter.controller()->card()->installEventFilter(&counter);
        while (counter.frames == 0 && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        presenter.controller()->card()->removeEventFilter(&counter);
        presenter.controller()->card()->skipButton()->click();
        flush();
    }
}
BENCHMARK(BM_GuideRequestToFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Moving to a page builds its body afresh; the argument is the page.
void BM_BuildPage(benchmark::State &state)
{
    OnboardingHarness h;
    h.accessibility.setReduceMotion(true);
    OnboardingView view(
        h.services(), [] {}, OnboardingPage::standardPages(Qt::blue));
    OnboardingCard card(view);
    card.resize(OnboardingCard::kWidth, 660);
    card.show();
    const int page = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        view.goToPage(page == 0 ? 1 : 0);
        flush();
        state.ResumeTiming();
        view.goToPage(page);
    }
}
BENCHMARK(BM_BuildPage)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// One frame of the card while the new page slides in.
void BM_PaintPageChangeFrame(benchmark::State &state)
{
    OnboardingHarness h;
    OnboardingView view(
        h.services(), [] {}, OnboardingPage::standardPages(Qt::blue));
    OnboardingCard card(view);
    card.resize(OnboardingCard::kWidth, 660);
    card.show();
    QImage frame(card.size(), QImage::Format_ARGB32_Premultiplied);
    const int page = int(state.range(0));
    view.goToPage(page);
    for (auto _ : state) {
        QPainter painter(&frame);
        card.render(&painter);
    }
}
BENCHMARK(BM_PaintPageChangeFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_TwentyOpenCloseCycles(benchmark::State &state)
{
    OnboardingHarness h;
    OnboardingPresenter presenter(h.services());
    // A first cycle loads fonts, icons and styles that stay for the life of the process.
    presenter.showOnboarding();
    presenter.controller()->card()->skipButton()->click();
    flush();
    for (auto _ : state) {
        const long before = residentKilobytes();
        for (int i = 0; i < 20; ++i) {
            presenter.showOnboarding();
            presenter.controller()->view()->goToPage(i % 6);
            flush();
            presenter.controller()->window()->close();
            flush();
        }
        state.counters["rss_growth_kb"] = double(residentKilobytes() - before);
    }
}
BENCHMARK(BM_TwentyOpenCloseCycles)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
