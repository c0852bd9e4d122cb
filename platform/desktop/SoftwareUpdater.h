#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillane {

// What an updater reports about an update it is about to show or has finished with; main thread.
class SoftwareUpdaterDelegate
{
public:
    virtual ~SoftwareUpdaterDelegate() = default;
    virtual bool supportsGentleReminders() const = 0;
    virtual void willShowUpdate(bool userInitiated) = 0;
    virtual void didReceiveUserAttention() = 0;
    virtual void updateWillEnd() = 0;
};

// An updater that checks for, shows and installs new versions. On Linux the distribution's packages
// update the application, so the application runs without one; this interface serves the update
// manager's rules and the tests that drive them.
class SoftwareUpdater
{
public:
    virtual ~SoftwareUpdater() = default;

    virtual void setDelegate(SoftwareUpdaterDelegate *delegate) = 0;
    virtual void checkForUpdates() = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // The class name of the widget that shows an update, so the manager can find its window.
    virtual QString updateAlertClassName() const = 0;
};

// An updater that tests drive by hand.
class FakeSoftwareUpdater final : public SoftwareUpdater
{
public:
    void setDelegate(SoftwareUpdaterDelegate *delegate) override { m_delegate = delegate; }
    void checkForUpdates() override { ++checkCount; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck; }
    bool automaticallyChecksForUpdates() const override { return automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool on) override { automaticChecks = on; }
    QString updateAlertClassName() const override { return alertClassName; }

    // The reports a real updater would send.
    void showUpdate(bool userInitiated) { if (m_delegate) m_delegate->willShowUpdate(userInitiated); }
    void userAttends() { if (m_delegate) m_delegate->didReceiveUserAttention(); }
    void endUpdate() { if (m_delegate) m_delegate->updateWillEnd(); }
    SoftwareUpdaterDelegate *delegate() const { return m_delegate; }

    int checkCount = 0;
    std::optional<QDateTime> lastCheck;
    bool automaticChecks = true;
    QString alertClassName = QStringLiteral("UpdateAlertWindow");

private:
    SoftwareUpdaterDelegate *m_delegate = nullptr;
};

} // namespace quillane
