/*
 * Keeps one window for its whole life and puts a new view and card into it for each showing. The
 * view ends through a callback that closes the guide first and then runs the completion, so the
 * window is already hidden by then. A close request takes the same path by completing the view.
 * Closing directly skips the callback and just takes the guide down.
 */
#include "app/onboarding/OnboardingWindowController.h"

#include "app/onboarding/OnboardingCard.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/settings/AppSettings.h"
#include "platform/desktop/WindowTranslucency.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace quillane {

OnboardingWindowController::OnboardingWindowController(OnboardingServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    m_window = std::make_unique<OnboardingWindow>(WindowTranslucency::isAvailable());
    QScreen *screen = QGuiApplication::primaryScreen();
    const int height = windowHeight(screen ? std::optional<int>(screen->availableGeometry().height()) : std::nullopt);
    m_window->setCardHeight(height);
    if (screen) {
        QRect frame = m_window->geometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->setOnCloseRequest([this] { windowShouldClose(); });
}

OnboardingWindowController::~OnboardingWindowController()
{
    close();
}

int OnboardingWindowController::windowHeight(std::optional<int> visibleScreenHeight)
{
    if (!visibleScreenHeight)
        return kNoScreenHeight;
    // Leaves 40 pixels of the screen free, within the two limits: 600 available gives 560, 1080
    // gives 660, and 500 gives 480 because the minimum wins.
    return std::max(kMinimumHeight, std::min(*visibleScreenHeight - 40, kMaximumHeight));
}

void OnboardingWindowController::show(std::function<void()> onComplete)
{
    m_onComplete = onComplete;
    // Takes down a guide that is still open, so its card is out of the window before the new one
    // goes in.
    close();
    QPointer<OnboardingWindowController> self(this);
    // The guide calls this once. The shell's completion travels with it, so it runs even when the
    // controller has already gone.
    auto guideDone = [self, onComplete = std::move(onComplete)] {
        if (self) {
            self->m_onComplete = nullptr;
            self->close();
        }
        if (onComplete)
            onComplete();
    };
    m_view = new OnboardingView(m_services, guideDone,
                                OnboardingPage::standardPages(QApplication::palette().color(QPalette::Highlight)));
    m_card = new OnboardingCard(*m_view);
    // The card becomes the view's parent, so deleting the card in `close` deletes the view too.
    m_view->setParent(m_card);
    m_window->setCard(m_card);
    // Gives the new card its size at an unchanged window height: a translucent window 696 high,
    // less two margins of 18, yields the card height of 660 again.
    m_window->setCardHeight(m_window->height() - 2 * m_window->margin());
    m_window->show();
    bringToFront();
}

void OnboardingWindowController::windowShouldClose()
{
    if (!m_view)
        return;
    // Ending through the guide marks completion once and comes back through `guideDone`.
    m_view->complete();
}

void OnboardingWindowController::close()
{
    if (m_window)
        m_window->hide();
    if (m_card) {
        // Later, not now: the guide may be ending from inside one of its own buttons.
        m_card->hide();
        // Detached from the window, the card can outlive it until the event loop deletes it, even
        // when the controller is being destroyed.
        m_card->setParent(nullptr);
        m_card->deleteLater();
        // The window holds a plain pointer, which would dangle once the card is deleted.
        m_window->setCard(nullptr);
    }
    m_card = nullptr;
    m_view = nullptr;
}

void OnboardingWindowController::bringToFront()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (m_card)
        m_card->setFocus();
}

OnboardingView *OnboardingWindowController::view() const
{
    return m_view;
}

OnboardingCard *OnboardingWindowController::card() const
{
    return m_card;
}

bool OnboardingWindowController::isVisible() const
{
    return m_window && m_window->isVisible();
}

} // namespace quillane
