#pragma once

#include "app/toast/NotificationAction.h"
#include "app/toast/ToastPlacement.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quillane {

class AccessibilitySettings;
class NotificationView;
class OneShotTimer;
class TimerFactory;
class WindowFader;

// The application's one toast: a small card that comes up without taking the keyboard from
// whatever the user is working in, fades in, is announced to screen readers as an alert, and
// either closes by itself (successes) or stays until closed with its close button (failures). A
// new toast replaces the one on screen. Main thread only.
class NotificationWindowController : public QObject
{
    Q_OBJECT

public:
    static constexpr int successWithActionsMs = 4500;
    static constexpr int successWithoutActionsMs = 2000;
    static constexpr int fadeInMs = 200;
    static constexpr int fadeOutMs = 300;

    // What the controller reaches outside itself; absent parts are the real ones.
    struct Environment
    {
        TimerFactory *timers = nullptr;
        WindowFader *fader = nullptr;
        AccessibilitySettings *accessibility = nullptr;
        // The screens in the system's order; QGuiApplication::screens() when absent.
        std::function<QList<ToastPlacement::Screen>()> screens;
        // The visible frame of the active window's screen, else the primary screen's.
        std::function<std::optional<QRect>()> fallbackVisibleFrame;
    };

    // Made on first use; lives as long as the application.
    static NotificationWindowController &shared();

    NotificationWindowController();
    explicit NotificationWindowController(Environment environment, QObject *parent = nullptr);
    ~NotificationWindowController() override;

    // Shows this toast in place of any on screen. `anchor` is the frame of the window the toast
    // reports on (the note panel at the moment of the save); none centres it near the top.
    void show(const QString &message, const std::optional<QString> &detail, bool isSuccess,
              const QList<NotificationAction> &actions, const std::optional<QRect> &anchor);
    // Closes the toast on screen, fading it out.
    void dismiss();

    // The toast window (made once) and the card it shows now (null before the first toast).
    QWidget *panel() const { return m_panel.get(); }
    NotificationView *view() const;
    int generation() const { return m_generation; }
    bool isDismissPending() const;

private:
    Environment m_env;
    std::unique_ptr<QWidget> m_panel;
    QPointer<NotificationView> m_view;
    std::unique_ptr<OneShotTimer> m_dismissTimer;
    int m_generation = 0;
};

} // namespace quillane
