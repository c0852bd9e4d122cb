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

} // namespace quillane
