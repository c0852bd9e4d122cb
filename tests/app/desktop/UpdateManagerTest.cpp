/*
 * Drives UpdateManager with a fake updater and a set of callbacks in place of the real window
 * system, and checks what it tells the badge, the windows and the user. The fake's reports reach
 * the manager through the event loop, so the tests wait for their effect instead of reading it
 * straight after the call. The last two tests cover a manager that has no updater, and the wording
 * of the time of the last check.
 */
#include "app/desktop/UpdateManager.h"
#include "platform/core/Clock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeSoftwareUpdater.h"

#include <QLocale>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

class UpdateManagerTest : public ::testing::Test
{
protected:
    // The callbacks capture the fixture and write to its counters and lists, so a manager given
    // them must not outlive it; the tests keep theirs as locals. The window list is read at the
    // time of the call, so a test may fill it after building the manager.
    UpdateManager::WindowSystem windowSystem()
    {
        UpdateManager::WindowSystem system;
        system.activateApplication = [this] { ++activations; };
        system.windows = [this] { return windows; };
        system.orderFrontRegardless = [this](QWidget *w) { fronted.append(w); };
        system.tell = [this](const QString &text) { told.append(text); };
        return system;
    }

    FakeClock clock;
    int activations = 0;
    QList<QWidget *> windows;
    QList<QWidget *> fronted;
    QStringList told;
};

TEST_F(UpdateManagerTest, BadgeFollowsTheUpdatersReportsAfterTheyReturn)
{
    auto updater = std::make_unique<FakeSoftwareUpdater>();
    // Taken before the move, since the manager then owns the updater; the pointer holds only as
    // long as the manager does.
    FakeSoftwareUpdater *fake = updater.get();
    UpdateManager manager(std::move(updater), windowSystem(), clock, 0);
    QList<bool> badge;
    manager.setOnUpdateAvailabilityChanged([&](bool on) { badge.append(on); });
    EXPECT_TRUE(manager.supportsGentleReminders());

    fake->showUpdate(false);
    EXPECT_FALSE(manager.updateAvailable()); // queued, not during the report
    ASSERT_TRUE(testsupport::waitUntil([&] { return manager.updateAvailable(); }));
    fake->userAttends();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !manager.updateAvailable(); }));
    fake->endUpdate();
    // The third report leaves updateAvailable at false, so only the number of callbacks shows that
    // it has arrived.
    ASSERT_TRUE(testsupport::waitUntil([&] { return badge.size() == 3; }));
    EXPECT_EQ(badge, (QList<bool>{true, false, false})); // an unchanged value still redraws
}

TEST_F(UpdateManagerTest, ScheduledUpdateWindowIsFrontedWithoutActivatingAUserCheckActivates)
{
    auto updater = std::make_unique<FakeSoftwareUpdater>();
    FakeSoftwareUpdater *fake = updater.get();
    fake->alertClassName = "QDialog";
    UpdateManager manager(std::move(updater), windowSystem(), clock, 0);

    // Neither widget is of the class named in alertClassName, which forces the choice by title.
    // The plain one stands first in the list, so picking merely the first window would fail.
    QWidget plain;
    plain.setWindowTitle("Settings");
    QWidget titled;
    titled.setWindowTitle("Software Update");
    windows = {&plain, &titled};
    fake->showUpdate(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fronted.isEmpty(); }));
    EXPECT_EQ(fronted.first(), &titled); // no window of the alert class: the first titled "Update"
    EXPECT_EQ(activations, 0);

    fake->showUpdate(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return activations == 1; }));
    // The update the user asked for activates the application and fronts nothing more: the one
    // entry is from the scheduled update.
    EXPECT_EQ(fronted.size(), 1);
    manager.checkForUpdates(); // the updater answers for itself
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(UpdateManagerTest, WithoutAnUpdaterThereIsNothingToCheck)
{
    UpdateManager manager(nullptr, windowSystem(), clock);
    EXPECT_EQ(manager.lastCheckDescription(), "Never");
    EXPECT_FALSE(manager.automaticallyChecksForUpdates());
    // With no updater to hold the setting, turning it on is accepted and has no effect.
    manager.setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(manager.automaticallyChecksForUpdates());
    manager.checkForUpdates();
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(manager.updateAvailable());
    // The user asked; a window says why nothing was checked.
    EXPECT_EQ(told, QStringList{UpdateManager::noUpdaterText()});
    EXPECT_TRUE(told.first().contains("doesn't update itself"));
}

TEST_F(UpdateManagerTest, LastCheckIsToldRelativeToNow)
{
    // The default locale is shared by the whole process, so it is set back at the end of the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    auto updater = std::make_unique<FakeSoftwareUpdater>();
    // 7320 seconds back, which is 2 hours and 2 minutes: the description keeps the largest whole
    // unit and drops the rest.
    updater->lastCheck = clock.now().addSecs(-2 * 3600 - 120);
    UpdateManager manager(std::move(updater), windowSystem(), clock);
    EXPECT_EQ(manager.lastCheckDescription(), "2 hours ago");
    EXPECT_EQ(UpdateManager::relativeDescription(clock.now().addDays(-3), clock.now()), "3 days ago");
    EXPECT_EQ(UpdateManager::relativeDescription(clock.now().addSecs(-40), clock.now()), "40 seconds ago");
    // A count of one reads in the singular.
    EXPECT_EQ(UpdateManager::relativeDescription(clock.now().addSecs(-61), clock.now()), "1 minute ago");
    EXPECT_EQ(UpdateManager::relativeDescription(clock.now().addDays(-1), clock.now()), "1 day ago");
    QLocale::setDefault(QLocale::system());
}

} // namespace
