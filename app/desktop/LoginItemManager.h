#pragma once

#include "platform/desktop/LoginItemService.h"

namespace quillane {

// Turns starting at login on and off for the settings window's "Launch at login" switch and the
// welcome guide. Callers read the status afterwards to show what now holds (enabled counts as on).
class LoginItemManager
{
public:
    explicit LoginItemManager(LoginItemService &service) : m_service(service) {}

    // Made on first use over the XDG autostart entry of this program.
    static LoginItemManager &shared();

    // Whether the wanted state holds afterwards: when turning on, enabled or waiting for approval;
    // when turning off, not registered.
    bool setEnabled(bool enabled);

    LoginItemStatus status() const { return m_service.status(); }
    LoginItemService &service() const { return m_service; }

private:
    LoginItemService &m_service;
};

} // namespace quillane
