#pragma once

#include "app/onboarding/OnboardingServices.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class OnboardingCard;
class OnboardingView;
class OnboardingWindow;

// Owns the window of the welcome guide: builds a fresh guide on `show`, brings it forward, and
// when the guide ends (or the window manager closes the window) marks onboarding completed, tears
// the guide down and calls the completion, once. Main thread.
class OnboardingWindowController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kNoScreenHeight = 620;
    static constexpr int kMaximumHeight = 660;
    static constexpr int kMinimumHeight = 480;

    explicit OnboardingWindowController(OnboardingServices services, QObject *parent = nullptr);
    ~OnboardingWindowController() override;

    // The card's height for the available height of the screen (without panels), or for no screen.
    static int windowHeight(std::optional<int> visibleScreenHeight);

    // Builds the guide on page 1 and shows it; `onComplete` replaces any earlier completion.
    void show(std::function<void()> onComplete);
    // A close request from the window manager: ends the guide like its close button.
    void windowShouldClose();
    // Hides the window and drops the guide; completion and settings are left alone.
    void close();
    // Brings the shown window and the application forward.
    void bringToFront();

    bool isVisible() const;
    OnboardingWindow *window() const { return m_window.get(); }
    OnboardingView *view() const;
    OnboardingCard *card() const;

private:
    OnboardingServices m_services;
    std::unique_ptr<OnboardingWindow> m_window;
    QPointer<OnboardingView> m_view;
    QPointer<OnboardingCard> m_card;
    std::function<void()> m_onComplete;
};

} // namespace quillane
