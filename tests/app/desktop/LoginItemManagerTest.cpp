/*
 * Runs setEnabled through a table of starting statuses and checks its result together with how
 * often the service was asked to register, unregister or open the settings. Each case gets its own
 * fake service, filled in before the manager is built on it, so counts can't carry over between
 * cases. Failures print the name of the case.
 */
#include "app/desktop/LoginItemManager.h"
#include "tests/support/fakes/FakeLoginItemService.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(LoginItemManagerTest, FollowsTheStatusRules)
{
    struct Case
    {
        const char *name;
        LoginItemStatus before;
        bool enable;
        LoginItemStatus afterRegister;
        QString failure;
        bool result;
        int registers;
        int unregisters;
        int openSettings;
    };
    using S = LoginItemStatus;
    // Needing approval counts as success: the manager registers once, opens the settings once and
    // returns true although the status stays at requiresApproval. A status of notFound isn't taken
    // as off, so turning off from it still unregisters once.
    const Case cases[] = {
        {"on while enabled", S::enabled, true, S::enabled, {}, true, 0, 0, 0},
        {"on while not registered", S::notRegistered, true, S::enabled, {}, true, 1, 0, 0},
        {"on needing approval", S::requiresApproval, true, S::requiresApproval, {}, true, 1, 0, 1},
        {"on while not found", S::notFound, true, S::enabled, {}, true, 1, 0, 0},
        {"on failing", S::notRegistered, true, S::enabled, "disk full", false, 1, 0, 0},
        {"off while not registered", S::notRegistered, false, S::enabled, {}, true, 0, 0, 0},
        {"off while enabled", S::enabled, false, S::enabled, {}, true, 0, 1, 0},
        {"off while broken", S::notFound, false, S::enabled, {}, true, 0, 1, 0},
        {"off failing", S::enabled, false, S::enabled, "read-only", false, 0, 1, 0},
    };
    for (const Case &c : cases) {
        FakeLoginItemService service;
        service.m_status = c.before;
        service.statusAfterRegister = c.afterRegister;
        service.failure = c.failure;
        LoginItemManager manager(service);
        EXPECT_EQ(manager.setEnabled(c.enable), c.result) << c.name;
        EXPECT_EQ(service.registerCount, c.registers) << c.name;
        EXPECT_EQ(service.unregisterCount, c.unregisters) << c.name;
        EXPECT_EQ(service.openSettingsCount, c.openSettings) << c.name;
    }
}

} // namespace
