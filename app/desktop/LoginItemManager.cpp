/*
 * Turns starting at login on or off through a login-item service, judging success by the status
 * read back afterwards as well as by the call's own result.
 */
#include "app/desktop/LoginItemManager.h"

#include <QLoggingCategory>

namespace quillane {

namespace {
// Info is the lowest level on by default, so the "already" debug messages need a logging rule to
// show.
Q_LOGGING_CATEGORY(lcLoginItem, "com.quillane.LoginItemManager", QtInfoMsg)
}

LoginItemManager &LoginItemManager::shared()
{
    // Neither object is ever deleted, so both outlive static destruction at exit.
    static XdgAutostartLoginItem *service = new XdgAutostartLoginItem;
    static LoginItemManager *instance = new LoginItemManager(*service);
    return *instance;
}

bool LoginItemManager::setEnabled(bool enabled)
{
    const LoginItemStatus before = m_service.status();
    if (enabled) {
        if (before == LoginItemStatus::enabled) {
            qCDebug(lcLoginItem, "Login item already enabled");
            return true;
        }
        const auto registered = m_service.registerItem();
        if (!registered.ok()) {
            qCCritical(lcLoginItem, "Failed to update login item: %s", qUtf8Printable(registered.error()));
            return false;
        }
        qCInfo(lcLoginItem, "Login item registered successfully");
        // An item still awaiting approval registers again on a repeated enable, and the settings
        // open again.
        if (m_service.status() == LoginItemStatus::requiresApproval) {
            qCInfo(lcLoginItem, "Login item requires user approval");
            m_service.openSystemSettingsLoginItems();
        }
        // Read afresh, since the status may have changed; pending approval counts as success.
        const LoginItemStatus after = m_service.status();
        return after == LoginItemStatus::enabled || after == LoginItemStatus::requiresApproval;
    }
    // An item awaiting approval isn't skipped here: it gets unregistered too.
    if (before == LoginItemStatus::notRegistered) {
        qCDebug(lcLoginItem, "Login item already disabled");
        return true;
    }
    const auto unregistered = m_service.unregisterItem();
    if (!unregistered.ok()) {
        qCCritical(lcLoginItem, "Failed to update login item: %s", qUtf8Printable(unregistered.error()));
        return false;
    }
    qCInfo(lcLoginItem, "Login item unregistered successfully");
    return m_service.status() == LoginItemStatus::notRegistered;
}

} // namespace quillane
