#pragma once

#include "platform/desktop/SoftwareUpdater.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillane {

class Clock;

// Connects the application to an updater and turns its reports into one observable flag,
// `updateAvailable`, from which the tray icon draws its update badge. The application runs on Linux
// without an updater (its packages are updated by the distribution): checking then activates the
// application and says so in a window of its own, the last check reads "Never" and automatic checks
// are off. Main thread only.
class UpdateManager : public QObject, public SoftwareUpdaterDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
public:
    // What the manager does with the application's windows; tests replace it.
    struct WindowSystem
    {
        std::function<void()> activateApplication;
        std::function<QList<QWidget *>()> windows;
        // Puts the window in front without activating this application.
        std::function<void(QWidget *)> orderFrontRegardless;
        // Brings forward a window that says `text`: a check the user asked for with no updater to
        // ask must still answer.
        std::function<void(const QString &text)> tell;
    };
    static WindowSystem applicationWindowSystem();

    static constexpr int kFrontingDelayMs = 300;
    // What a check without an updater says.
    static QString noUpdaterText();

    // `updater` absent: no updater.
    UpdateManager(std::unique_ptr<SoftwareUpdater> updater, WindowSystem windowSystem, const Clock &clock,
                  int frontingDelayMs = kFrontingDelayMs, QObject *parent = nullptr);
    ~UpdateManager() override;

    // The application's one manager, without an updater.
    static UpdateManager &shared();

    SoftwareUpdater *updaterController() const { return m_updater.get(); }
    bool updateAvailable() const { return m_updateAvailable; }
    // Replaces the previous callback; runs on the main thread with each new value.
    void setOnUpdateAvailabilityChanged(std::function<void(bool)> callback) { m_onChanged = std::move(callback); }

    void checkForUpdates();
    // "Last checked: " is followed by this: the last check relative to now ("2 hours ago"), or "Never".
    QString lastCheckDescription() const;
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // SoftwareUpdaterDelegate
    bool supportsGentleReminders() const override { return true; }
    void willShowUpdate(bool userInitiated) override;
    void didReceiveUserAttention() override;
    void updateWillEnd() override;

    void bringUpdateAlertToFront(bool userInitiated);
    QWidget *findUpdateWindow() const;

    // Relative text for a moment against now, in the user's language ("2 hours ago", "in 3 days").
    static QString relativeDescription(const QDateTime &date, const QDateTime &now);

signals:
    void updateAvailableChanged(bool available);

private:
    void setUpdateAvailable(bool available);
    void queueUpdateAvailable(bool available);

    std::unique_ptr<SoftwareUpdater> m_updater;
    WindowSystem m_windowSystem;
    const Clock &m_clock;
    int m_frontingDelayMs;
    bool m_updateAvailable = false;
    std::function<void(bool)> m_onChanged;
};

} // namespace quillane
