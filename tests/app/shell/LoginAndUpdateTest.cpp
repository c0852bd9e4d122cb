/*
 * Checks the two settings that act outside the application's own windows: starting at login and
 * looking for updates. The login tests drive a manager first over a fake service that counts
 * calls, then over the real autostart item, whose state is a desktop entry in a temporary folder.
 * The update tests share a fixture that stands in for the window system and records what the
 * manager does to it. A fake updater raises its reports there, and the manager takes them in later
 * from the event loop, so the tests wait for an outcome before checking it.
 */
#include "app/shell/LoginItemManager.h"
#include "app/shell/UpdateManager.h"
#include "platform/core/Clock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeLoginItemService.h"
#include "tests/support/fakes/FakeSoftwareUpdater.h"

#include <QFile>
#include <QLocale>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// --- Login item ---------------------------------------------------------------------------------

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
    // Turning on an item that waits for approval registers it again and opens the system settings
    // once, yet counts as success. Turning off a broken one still unregisters it, while asking for
    // the state already held makes no call at all. In the rows that turn off, afterRegister plays
    // no part, since no register call is expected.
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
        // A fresh service for each row, so that its call counts start from zero.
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

TEST(XdgAutostartTest, RegisteringWritesAnEntryThatStartsThisProgram)
{
    testsupport::TempDir dir;
    // The space and the apostrophe in the path have to survive being written into the entry's Exec
    // line and read back, or the status below would not be enabled.
    const QString program = dir.writeFile("bin dir/quillane's app", "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    XdgAutostartLoginItem item(dir.filePath("autostart"), program);
    LoginItemManager manager(item);

    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_TRUE(manager.setEnabled(true));
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    // The entry stays behind but now names a program that is gone, which is told apart from having
    // no entry. Turning the item off must still delete that file.
    QFile::remove(program);
    EXPECT_EQ(item.status(), LoginItemStatus::notFound);
    EXPECT_TRUE(manager.setEnabled(false));
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

TEST(XdgAutostartTest, EntriesTheUserChangedOrBroke)
{
    // Only this one path counts as installed, so the results don't depend on the machine running
    // the test.
    const auto exists = [](const QString &program) { return program == "/usr/bin/quillane"; };
    struct Case
    {
        QByteArray contents;
        LoginItemStatus status;
    };
    // An entry switched off by either key reads as not registered, even though its program exists.
    // One whose program is missing, unnamed or unreadable, as with the unclosed quote, reads as
    // not found.
    const Case cases[] = {
        {"[Desktop Entry]\nExec=/usr/bin/quillane\n", LoginItemStatus::enabled},
        {"[Desktop Entry]\nExec=/usr/bin/quillane\nHidden=true\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nExec=/usr/bin/quillane\nX-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nExec=/opt/old/quillane\n", LoginItemStatus::notFound},
        {"[Desktop Entry]\nName=Quillane\n", LoginItemStatus::notFound},
        {"[Desktop Entry]\nExec=\"/usr/bin/quillane\n", LoginItemStatus::notFound},
        {"garbage without a group\n", LoginItemStatus::notFound},
        {"\xff\xfe\x00\x01", LoginItemStatus::notFound},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XdgAutostartLoginItem::statusOfEntry(c.contents, exists), c.status) << c.contents.toStdString();
}

TEST(XdgAutostartTest, ABrokenEntryIsReplacedWhenTurnedOn)
{
    testsupport::TempDir dir;
    XdgAutostartLoginItem item(dir.filePath("autostart"), "/bin/sh");
    // The name must be the one the item uses for its entry; otherwise the status would be
    // notRegistered and nothing would be replaced.
    dir.writeFile("autostart/com.quillane.Quillane.desktop", "not an entry");
    EXPECT_EQ(item.status(), LoginItemStatus::notFound);
    EXPECT_TRUE(LoginItemManager(item).setEnabled(true));
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

// --- Updates ----------------------------------------------------------------------------------

class UpdateManagerTest : public ::testing::Test
{
protected:
    // The callbacks hold the fixture itself and read its window list when called, so a test may
    // fill the list after building its manager.
    UpdateManager::WindowSystem windowSystem()
    {
        UpdateManager::WindowSystem system;
        system.activateApplication = [this] { ++activations; };
        system.windows = [this] { return windows; };
        system.orderFrontRegardless = [this](QWidget *w) { fronted.append(w); };
        return system;
    }

    FakeClock clock;
    int activations = 0;
    QList<QWidget *> windows;
    QList<QWidget *> fronted;
};

TEST_F(UpdateManagerTest, BadgeFollowsTheUpdatersReportsAfterTheyReturn)
{
    auto updater = std::make_unique<FakeSoftwareUpdater>();
    // Taken before the move: the manager then owns the updater, and this pointer is the test's
    // only way to raise reports.
    FakeSoftwareUpdater *fake = updater.get();
    UpdateManager manager(std::move(updater), windowSystem(), clock, 0);
    QList<bool> badge;
    manager.setOnUpdateAvailabilityChanged([&](bool on) { badge.append(on); });
    EXPECT_TRUE(manager.supportsGentleReminders());

    fake->showUpdate(false);
    EXPECT_FALSE(manager.updateAvailable());  // queued, not during the report
    ASSERT_TRUE(testsupport::waitUntil([&] { return manager.updateAvailable(); }));
    fake->userAttends();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !manager.updateAvailable(); }));
    fake->endUpdate();
    // Waits on the number of calls because the value is already false by now and could not show
    // that the last report had arrived.
    ASSERT_TRUE(testsupport::waitUntil([&] { return badge.size() == 3; }));
    EXPECT_EQ(badge, (QList<bool>{true, false, false}));  // an unchanged value still redraws
}

TEST_F(UpdateManagerTest, ScheduledUpdateWindowIsFrontedWithoutActivatingAUserCheckActivates)
{
    auto updater = std::make_unique<FakeSoftwareUpdater>();
    FakeSoftwareUpdater *fake = updater.get();
    fake->alertClassName = "QDialog";
    UpdateManager manager(std::move(updater), windowSystem(), clock, 0);

    QWidget plain;
    plain.setWindowTitle("Settings");
    QWidget titled;
    titled.setWindowTitle("Software Update");
    // The untitled match comes second, so simply fronting the first window in the list would fail.
    windows = {&plain, &titled};
    fake->showUpdate(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fronted.isEmpty(); }));
    EXPECT_EQ(fronted.first(), &titled);  // no window of the alert class: the first titled "Update"
    EXPECT_EQ(activations, 0);

    // A check the user asked for brings the whole application forward instead, so the count of
    // fronted windows stays at one.
    fake->showUpdate(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return activations == 1; }));
    EXPECT_EQ(fronted.size(), 1);
}

TEST_F(UpdateManagerTest, WithoutAnUpdaterThereIsNothingToCheck)
{
    UpdateManager manager(nullptr, windowSystem(), clock);
    EXPECT_EQ(manager.lastCheckDescription(), "Never");
    EXPECT_FALSE(manager.automaticallyChecksForUpdates());
    // With no updater to keep the choice, the setting is dropped and still reads false.
    manager.setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(manager.automaticallyChecksForUpdates());
    manager.checkForUpdates();
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(manager.updateAvailable());
}

TEST_F(UpdateManagerTest, LastCheckIsToldRelativeToNow)
{
    // The default locale belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    auto updater = std::make_unique<FakeSoftwareUpdater>();
    // 7320 seconds ago, or two hours and two minutes, which is told in whole hours.
    updater->lastCheck = clock.now().addSecs(-2 * 3600 - 120);
    UpdateManager manager(std::move(updater), windowSystem(), clock);
    EXPECT_EQ(manager.lastCheckDescription(), "2 hours ago");
    EXPECT_EQ(UpdateManager::relativeDescription(clock.now().addDays(-3), clock.now()), "3 days ago");
    EXPECT_EQ(UpdateManager::relativeDescription(clock.now().addSecs(-40), clock.now()), "40 seconds ago");
    QLocale::setDefault(QLocale::system());
}

} // namespace
