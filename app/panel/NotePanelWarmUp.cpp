#include "app/panel/NotePanelWarmUp.h"

#include "app/panel/MarkdownBodyEditor.h"
#include "app/panel/NotePanelContent.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelWindow.h"
#include "app/storage/DraftStore.h"
#include "platform/core/HeapTuning.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace quillane {

namespace {

// A running event loop gives a timer of no interval its turn only once nothing else is ready,
// except the first timer it meets, which may share a turn with the sockets: so each step waits
// for a timer started by an earlier one.
void afterIdleTurn(QCoreApplication *app, std::function<void()> then)
{
    auto *timer = new QTimer(app);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, app, [timer, then = std::move(then)] {
        timer->deleteLater();
        then();
    });
    timer->start(0);
}

// Any note panel window but a warm-up's own, which is never shown.
bool panelOpen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *window) {
        return qobject_cast<const NotePanelWindow *>(window) && window->isVisible();
    });
}

using Steps = QList<std::function<void()>>;

void runSteps(QCoreApplication *app, const std::shared_ptr<Steps> &steps)
{
    if (steps->isEmpty())
        return;
    afterIdleTurn(app, [app, steps] {
        if (steps->isEmpty()) // dropped when the application quit
            return;
        const std::function<void()> step = steps->takeFirst();
        step();
        runSteps(app, steps);
    });
}

} // namespace

NotePanelWarmUp::NotePanelWarmUp() = default;

NotePanelWarmUp::~NotePanelWarmUp()
{
    // The window's content refers to the session: it goes first.
    m_window.reset();
}

void NotePanelWarmUp::build()
{
    m_session = std::make_unique<NotePanelSession>(MatterContext(), std::nullopt, NotePanelPrefill(),
                                                   DraftStore::shared());
    m_window = std::make_unique<NotePanelWindow>();
    // The dictionary is no part of what a panel pays before it shows (it loads off the main thread
    // and marks the body once there), and it is megabytes a user who never opens a panel would
    // carry: the first real panel's body loads it.
    NoteCreationPanelView::Controls controls = NoteCreationPanelView::defaultControls();
    controls.bodyEditor = MarkdownBodyEditor::factory(MarkdownBodyEditor::Spelling::unchecked);
    const NotePanelFactory factory = NotePanelContent::factory(NoteCreationPanel::Services(), std::move(controls));
    m_window->setContent(factory(std::nullopt, *m_session));
}

void NotePanelWarmUp::whenIdle(TimerFactory &timers)
{
    // One warm-up for the application's life.
    static std::unique_ptr<OneShotTimer> settle;
    // A quit before it fires ends the timer while the application exists, not in the static
    // teardown after it.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { settle.reset(); });
    settle = timers.singleShot(settleMs, [] {
        auto warm = std::make_shared<NotePanelWarmUp>();
        // A panel opened meanwhile has paid what the warm-up would: the warm-up stops, rather than
        // hold up that panel's showing.
        runWhenIdle({[warm] {
                         if (!panelOpen())
                             warm->build();
                     },
                     [warm]() mutable { warm.reset(); },
                     // What the warm panel used is free once its deferred deletions have run.
                     [] { returnFreeHeap(); }});
        // Dropped while the application runs, not in the static teardown after it.
        settle.reset();
    });
}

void NotePanelWarmUp::runWhenIdle(QList<std::function<void()>> steps)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    auto pending = std::make_shared<Steps>(std::move(steps));
    // What the steps hold (a warm panel and its window) goes while the application still exists:
    // a widget must not outlive it, and the timers that would have run the steps end with it.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [weak = std::weak_ptr<Steps>(pending)] {
        if (const std::shared_ptr<Steps> steps = weak.lock())
            steps->clear();
    });
    afterIdleTurn(app, [app, pending] { runSteps(app, pending); });
}

} // namespace quillane
