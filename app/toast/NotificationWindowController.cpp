/*
 * Shows one toast at a time in a single panel that is kept and reused, while the card inside is
 * replaced by each show(). A show() cancels the running countdown, raises m_generation, swaps the
 * card, sizes and places the panel, then reveals it. dismiss() hides the panel again, called by
 * the countdown, the close button or an action. Callbacks that may arrive late compare the
 * generation they captured with the current one, so those of an old toast can't close a newer one.
 */
#include "app/toast/NotificationWindowController.h"

#include "app/toast/NotificationView.h"
#include "app/toast/WindowFader.h"
#include "platform/core/TimerFactory.h"
#include "platform/desktop/AccessibilitySettings.h"
#include "platform/desktop/WindowTranslucency.h"
#include "platform/desktop/WorkspacePresence.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace quillane {

namespace {

QList<ToastPlacement::Screen> systemScreens()
{
    QList<ToastPlacement::Screen> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens.append({screen->geometry(), screen->availableGeometry()});
    return screens;
}

std::optional<QRect> systemFallbackVisibleFrame()
{
    // The active window's screen is preferred, then the primary one. With no screen at all there
    // is no frame to give.
    QScreen *screen = nullptr;
    if (QWidget *active = QApplication::activeWindow())
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

} // namespace

NotificationWindowController &NotificationWindowController::shared()
{
    // Created on first use and never deleted, so its panel isn't destroyed among the statics at
    // exit, when the QApplication a widget needs may already be gone.
    static auto *controller = new NotificationWindowController;
    return *controller;
}

NotificationWindowController::NotificationWindowController() : NotificationWindowController(Environment{}) {}

NotificationWindowController::NotificationWindowController(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    // Whatever the caller left out is filled in with the system's own, so the other methods use
    // these members without checking them for null.
    if (!m_env.timers)
        m_env.timers = &TimerFactory::system();
    if (!m_env.fader)
        m_env.fader = &WindowFader::system();
    if (!m_env.accessibility)
        m_env.accessibility = &AccessibilitySettings::system();
    if (!m_env.screens)
        m_env.screens = systemScreens;
    if (!m_env.fallbackVisibleFrame)
        m_env.fallbackVisibleFrame = systemFallbackVisibleFrame;

    // Outside the window manager's focus handling: it never takes the keyboard from the window
    // the user is typing in, and stays above everything.
    m_panel = std::make_unique<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                                     | Qt::WindowDoesNotAcceptFocus);
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    // Where the window manager does manage it, it follows the user from workspace to workspace too.
    WorkspacePresence::keepOnAllWorkspaces(m_panel.get());
    // Set before the panel is first shown, since Qt expects it before the native window exists.
    // The card reads this attribute from its window to choose round or square corners.
    m_panel->setAttribute(Qt::WA_TranslucentBackground, WindowTranslucency::isAvailable());
    m_panel->setWindowTitle(tr("Notification"));
    m_panel->resize(ToastPlacement::width, 50);
    auto *layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout must not impose its own size limits: show() works out the height and fixes the
    // panel's size itself.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
}

NotificationWindowController::~NotificationWindowController() = default;

NotificationView *NotificationWindowController::view() const
{
    return m_view.data();
}

bool NotificationWindowController::isDismissPending() const
{
    return m_dismissTimer && m_dismissTimer->isActive();
}

void NotificationWindowController::show(const QString &message, const std::optional<QString> &detail, bool isSuccess,
                                        const QList<NotificationAction> &actions, const std::optional<QRect> &anchor)
{
    // Without this the previous toast's countdown would go on and close the new one early.
    m_dismissTimer.reset();
    ++m_generation;

    // The callbacks below can outlive the controller, and a button's handler might even delete it;
    // the guarded pointer then reads as null and they do nothing.
    QPointer<NotificationWindowController> self(this);
    const int generation = m_generation;
    QList<NotificationAction> wrapped;
    for (const NotificationAction &action : actions) {
        // The number is captured by value. If toast 7's handler shows another toast, m_generation
        // becomes 8, 7 no longer matches and the new toast stays.
        wrapped.append({action.label, [self, generation, handler = action.handler] {
                            if (handler)
                                handler();
                            // A handler that showed a toast of its own (say, why the file
                            // wouldn't open) must not take that one away.
                            if (self && self->m_generation == generation)
                                self->dismiss();
                        }});
    }

    // The old card may be the one whose button is running this: let it finish first.
    if (m_view) {
        // Hidden at once so that it takes no room beside the new card in the layout, but deleted
        // only when control is back in the event loop.
        m_view->hide();
        m_view->deleteLater();
    }
    auto *view = new NotificationView(
        message, detail, isSuccess, wrapped,
        [self] {
            if (self)
                self->dismiss();
        },
        m_env.accessibility->increasedContrast(), m_panel.get());
    m_panel->layout()->addWidget(view);
    m_view = view;

    const int width = ToastPlacement::width;
    view->setFixedWidth(width);
    // The height is asked for at the fixed width, because wrapped text needs more lines the
    // narrower it is. The -1 marks a card that can't say, and the size hint is used instead.
    int height = view->hasHeightForWidth() ? view->heightForWidth(width) : -1;
    if (height <= 0)
        height = view->sizeHint().height();
    m_panel->setFixedSize(width, height);

    // Placement needs the final height, so it comes after sizing. Without an origin the panel
    // stays where it last was.
    if (const auto origin = ToastPlacement::origin(anchor, m_env.screens(), m_env.fallbackVisibleFrame(), height))
        m_panel->move(*origin);

    const bool reduceMotion = m_env.accessibility->reduceMotion();
    // Made invisible before it is shown, so the card doesn't flash at full strength before the
    // fade begins.
    m_panel->setWindowOpacity(0.0);
    m_panel->show();
    m_panel->raise();
    if (reduceMotion)
        m_panel->setWindowOpacity(1.0);
    else
        m_env.fader->fade(m_panel.get(), 1.0, fadeInMs, {});

    // Screen readers speak an alert at once, whatever has the focus.
    QAccessibleEvent alert(view, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);

    // A failure stays until it is closed, however short: the user may be looking elsewhere.
    if (isSuccess) {
        // A toast with buttons has a duration of its own, separate from that of one that is only
        // read.
        const int ms = actions.isEmpty() ? successWithoutActionsMs : successWithActionsMs;
        m_dismissTimer = m_env.timers->singleShot(ms, [self] {
            if (self)
                self->dismiss();
        });
    }
}

void NotificationWindowController::dismiss()
{
    // Also reached by a click while the countdown is still running, which would otherwise dismiss
    // a second time.
    m_dismissTimer.reset();
    if (m_env.accessibility->reduceMotion()) {
        // With reduced motion the panel goes at once, and no callback is left to check the
        // generation.
        m_panel->setWindowOpacity(0.0);
        m_panel->hide();
        return;
    }
    const int generation = m_generation;
    QPointer<NotificationWindowController> self(this);
    // The panel is hidden only when the fade ends. If toast 5 appears while toast 4 fades out, the
    // callback holds 4, finds 5 and leaves the panel showing.
    m_env.fader->fade(m_panel.get(), 0.0, fadeOutMs, [self, generation] {
        if (self && self->m_generation == generation)
            self->m_panel->hide();
    });
}

} // namespace quillane
