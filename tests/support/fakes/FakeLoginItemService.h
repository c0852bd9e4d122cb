#pragma once

#include "platform/desktop/LoginItemService.h"

namespace quillane {

// A login item that tests set; counts the calls that change it.
class FakeLoginItemService final : public LoginItemService
{
public:
    LoginItemStatus status() const override { return m_status; }
    Result<void, QString> registerItem() override;
    Result<void, QString> unregisterItem() override;
    void openSystemSettingsLoginItems() override { ++openSettingsCount; }

    LoginItemStatus m_status = LoginItemStatus::notRegistered;
    // What status a successful registration leaves (enabled, or requiresApproval).
    LoginItemStatus statusAfterRegister = LoginItemStatus::enabled;
    QString failure; // non-empty: the next calls fail with it
    int registerCount = 0;
    int unregisterCount = 0;
    int openSettingsCount = 0;
};

} // namespace quillane
