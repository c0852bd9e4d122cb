/*
 * Holds the one guide controller, reuses it while its window is visible, and frees it from the
 * event loop once the guide has reported its end.
 */
#include "app/onboarding/OnboardingPresenter.h"

#include "app/onboarding/OnboardingWindowController.h"

#include <QPointer>
#include <QTimer>

namespace quillane {

OnboardingPresenter::OnboardingPresenter(OnboardingServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

OnboardingPresenter::~OnboardingPresenter() = default;

void OnboardingPresenter::showOnboarding(std::function<void()> onComplete)
{
    if (m_controller && m_controller->isVisible()) {
        m_controller->bringToFront();
        return;
    }
    // Replacing the pointer also destroys a controller left over from a guide that is no longer
    // visible.
    m_controller = std::make_unique<OnboardingWindowController>(m_services);
    QPointer<OnboardingPresenter> self(this);
    OnboardingWindowController *controller = m_controller.get();
    controller->show([self, controller, onComplete = std::move(onComplete)] {
        // The controller is still on the call stack: it is dropped once control returns to the loop.
        if (self && self->m_controller.get() == controller)
            QTimer::singleShot(0, self, [self, controller] {
                // Checked again because a new guide may have taken its place before the loop ran;
                // the old pointer is compared, not followed.
                if (self && self->m_controller.get() == controller)
                    self->m_controller.reset();
            });
        if (onComplete)
            onComplete();
    });
}

} // namespace quillane
