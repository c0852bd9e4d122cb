/*
 * Checks that the general pane mirrors the state of settings, shortcut registration, login item
 * and updater, and that its toggles write back to them. Each test prepares the harness, brings a
 * pane on screen with appear() and then reads or clicks its controls. While on screen the pane
 * keeps one repeating timer, which the harness clockwork moves by hand, and disappear() has to end
 * it.
 */
#include "app/settings-window/GeneralSettingsPane.h"
#include "app/settings-window/SettingsNavigation.h"
#include "app/widgets/StatusLabel.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::testing;

namespace {

class GeneralPaneTest : public ::testing::Test
{
protected:
    std::unique_ptr<GeneralSettingsPane> makePane()
    {
        // The pane is given the fixture's navigation and harness services, so it must not outlive
        // the test body that holds it.
        auto pane = std::make_unique<GeneralSettingsPane>(navigation, harness.services());
        pane->appear();
        return pane;
    }
    SettingsHarness harness;
    SettingsNavigation navigation;
};

TEST_F(GeneralPaneTest, ShortcutRowAndConflictWarning)
{
    // Stored modifiers 11 and 0 both have to read Ctrl+Alt+Super+N. The warning needs a refused
    // shortcut that is also turned on; a refusal alone is not enough.
    const struct
    {
        const char *name;
        bool enabled;
        int modifiers;
        bool refused;
        const char *text;
        bool warning;
    } cases[] = {
        {"registered default", true, 11, false, "Ctrl+Alt+Super+N", false},
        {"modifiers stored as 0 read as the default", true, 0, false, "Ctrl+Alt+Super+N", false},
        {"turned off", false, 11, false, "None", false},
        {"held by another program", true, 11, true, "Ctrl+Alt+Super+N", true},
        {"held by another program but turned off", false, 11, true, "None", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        harness.settings.setGlobalShortcutEnabled(c.enabled);
        harness.settings.setKeyboardShortcutKey("n");
        harness.settings.setKeyboardShortcutModifiers(c.modifiers);
        // The harness is shared by all the cases, so a refusal left from an earlier one would
        // raise the warning in a later one.
        harness.hotKeys.clearRefusals();
        if (c.refused)
            harness.hotKeys.refuse({'n', HotKeyModifier::Control | HotKeyModifier::Alt | HotKeyModifier::Super});
        // Registration runs after the refusal is in place and before the pane is built, so the
        // pane finds its outcome when it appears.
        harness.configureShortcut();
        auto pane = makePane();
        EXPECT_EQ(pane->shortcutValue()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(!pane->conflictWarning()->isHidden(), c.warning);
    }
}

TEST_F(GeneralPaneTest, LaunchAtLoginFollowsTheLoginItem)
{
    auto pane = makePane();
    EXPECT_FALSE(pane->launchAtLoginToggle()->isChecked());
    // The three clicks in this test turn the item on, then off, then try to turn it on again with
    // a failure set.
    pane->launchAtLoginToggle()->click();
    EXPECT_EQ(harness.login.registerCount, 1);
    EXPECT_TRUE(pane->launchAtLoginToggle()->isChecked());
    EXPECT_TRUE(pane->approvalRow()->isHidden());

    // A failed registration shows what the service reports afterwards: off.
    pane->launchAtLoginToggle()->click();
    harness.login.failure = "no autostart folder";
    pane->launchAtLoginToggle()->click();
    EXPECT_FALSE(pane->launchAtLoginToggle()->isChecked());
}

TEST_F(GeneralPaneTest, WithoutAnUpdaterAutomaticChecksStayOffAndTheLastCheckIsNever)
{
    auto pane = makePane();
    EXPECT_EQ(pane->lastCheckedLabel()->text(), "Last checked: Never");
    // The click asks for automatic checks, but with no updater to carry them out the toggle has to
    // fall back to off.
    pane->automaticUpdatesToggle()->click();
    EXPECT_FALSE(pane->automaticUpdatesToggle()->isChecked());
}

TEST_F(GeneralPaneTest, TheLastCheckIsReadAgainEveryTwoSeconds)
{
    auto updater = std::make_unique<FakeSoftwareUpdater>();
    // Ownership of the updater moves to the manager below. This plain pointer stays usable because
    // the manager lives until the end of the test.
    FakeSoftwareUpdater *fake = updater.get();
    UpdateManager updates(
        std::move(updater),
        UpdateManager::WindowSystem{[] {}, [] { return QList<QWidget *>(); }, [](QWidget *) {}, [](const QString &) {}},
        harness.clock);
    SettingsServices services = harness.services();
    services.updates = &updates;
    // Declared after the manager, so the pane is destroyed before the manager it reads from.
    GeneralSettingsPane pane(navigation, services);
    pane.appear();
    EXPECT_EQ(pane.lastCheckedLabel()->text(), "Last checked: Never");
    EXPECT_TRUE(pane.automaticUpdatesToggle()->isChecked());
    fake->lastCheck = harness.clock.now().addSecs(-3600);
    // 1900 ms stops just short of the two-second refresh, so the old text must remain. The next
    // 100 ms reach 2000 ms and bring the new one.
    harness.timers.advanceMs(1900);
    EXPECT_EQ(pane.lastCheckedLabel()->text(), "Last checked: Never");
    harness.timers.advanceMs(100);
    // The expected text comes from the manager's own formatter, so this checks the refresh and not
    // the wording for an hour ago.
    EXPECT_EQ(pane.lastCheckedLabel()->text(),
              "Last checked: " + UpdateManager::relativeDescription(*fake->lastCheck, harness.clock.now()));
    pane.automaticUpdatesToggle()->click();
    EXPECT_FALSE(fake->automaticChecks);
}

TEST_F(GeneralPaneTest, TogglesWriteTheirSettings)
{
    auto pane = makePane();
    pane->showInTaskbarToggle()->click();
    EXPECT_TRUE(harness.settings.showDockIcon());
    pane->searchIndexToggle()->click();
    EXPECT_FALSE(harness.settings.spotlightIndexingEnabled());
}

TEST_F(GeneralPaneTest, OneTimerWhileOnScreenAndNoneAfter)
{
    auto pane = makePane();
    // makePane() has already called appear(), so this second call checks that appearing twice does
    // not start a second timer.
    pane->appear();
    EXPECT_EQ(harness.timers.pendingCount(), 1);
    pane->disappear();
    EXPECT_EQ(harness.timers.pendingCount(), 0);
    pane->appear();
    EXPECT_EQ(harness.timers.pendingCount(), 1);
}

} // namespace
