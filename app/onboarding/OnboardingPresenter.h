#pragma once

#include "app/onboarding/OnboardingServices.h"

#include <QObject>

#include <functional>
#include <memory>

namespace quillane {

class OnboardingWindowController;

// The shell's side of the welcome guide: at most one guide at a time. Asking while one is on
// screen only brings it forward; after it ended the next request starts a fresh guide on page 1.
// The application makes one with its services and hands `showOnboarding` to the tray's "Welcome
// Guide…" and to the end of launch. Main thread.
class OnboardingPresenter : public QObject
{
    Q_OBJECT

public:
    explicit OnboardingPresenter(OnboardingServices services, QObject *parent = nullptr);
    ~OnboardingPresenter() override;

    // `onComplete` runs once when this guide ends.
    void showOnboarding(std::function<void()> onComplete = {});
    OnboardingWindowController *controller() const { return m_controller.get(); }

private:
    OnboardingServices m_services;
    std::unique_ptr<OnboardingWindowController> m_controller;
};

} // namespace quillane
