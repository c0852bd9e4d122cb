/*
 * Stands in for an updater with plain fields that tests read and set, and passes reports to a
 * delegate when a test calls for them. Asking for a check only raises a counter; no report follows
 * by itself. The delegate is not owned, so it must outlive its use here or be replaced with null
 * first.
 */
#pragma once

#include "platform/desktop/SoftwareUpdater.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillane {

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
    void showUpdate(bool userInitiated)
    {
        if (m_delegate)
            m_delegate->willShowUpdate(userInitiated);
    }
    void userAttends()
    {
        if (m_delegate)
            m_delegate->didReceiveUserAttention();
    }
    void endUpdate()
    {
        if (m_delegate)
            m_delegate->updateWillEnd();
    }
    SoftwareUpdaterDelegate *delegate() const { return m_delegate; }

    int checkCount = 0;
    // Empty until a test sets it; checkForUpdates() leaves it alone.
    std::optional<QDateTime> lastCheck;
    bool automaticChecks = true;
    QString alertClassName = QStringLiteral("UpdateAlertWindow");

private:
    // While this is null, the three reports do nothing.
    SoftwareUpdaterDelegate *m_delegate = nullptr;
};

} // namespace quillane
