/*
 * Exercises the guide's last page: the test-note button, the how-to list and the launch-at-login
 * switch. The completion callback and the opening of a note panel both write to one harness log,
 * so a test can check their order as well as their number. Tests call makePage themselves, because
 * some need settings or fake states in place before the page is built.
 */
#include "app/onboarding/OnboardingReadyPage.h"

#include "app/onboarding/OnboardingView.h"
#include "tests/app/onboarding/OnboardingFakes.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quillane;
using namespace onboardingtest;

namespace {

class OnboardingReadyPageTest : public ::testing::Test
{
protected:
    void makePage()
    {
        view = std::make_unique<OnboardingView>(
            h.services(),
            [this] {
                // The flag is read inside the callback, so the log line shows that completion was
                // stored before the guide was told to close.
                h.log << QStringLiteral("guide closed")
                             + (h.settings.hasCompletedOnboarding() ? QStringLiteral(" (completed)") : QString());
                // The window drops the guide as it closes.
                page.reset();
            },
            OnboardingPage::standardPages(Qt::blue));
        view->goToPage(5);
        page = std::make_unique<OnboardingReadyPage>(*view);
    }

    OnboardingHarness h;
    std::unique_ptr<OnboardingView> view;
    std::unique_ptr<OnboardingReadyPage> page;
};

TEST_F(OnboardingReadyPageTest, ACancelledChooserKeepsTheGuideOpen)
{
    makePage();
    // No answer is queued, and the fake chooser treats that as a cancel: the request is recorded
    // and nothing else happens.
    page->testNoteButton()->click();
    ASSERT_EQ(h.chooser.requests.size(), 1);
    EXPECT_EQ(h.chooser.requests[0].title, QStringLiteral("Create a Test Note"));
    EXPECT_EQ(h.chooser.requests[0].message, QStringLiteral("Choose a matter folder for your first note"));
    EXPECT_TRUE(h.log.isEmpty());
    EXPECT_FALSE(h.settings.hasCompletedOnboarding());
    EXPECT_NE(page, nullptr);
}

TEST_F(OnboardingReadyPageTest, AFolderEndsTheGuideAndThenOpensThePanelForIt)
{
    testsupport::TempDir dir;
    const QString matter = dir.mkdir(QStringLiteral("013456 - SMITH John - Estate of"));
    h.settings.setGrantedMattersFolderPath(dir.path());
    makePage();
    h.chooser.answers.push_back(matter);
    // The completion callback destroys the page while this click is still being handled, so
    // opening the panel afterwards cannot rely on the page.
    page->testNoteButton()->click();
    EXPECT_EQ(h.chooser.requests.value(0).startFolder, dir.path());
    EXPECT_EQ(h.log, QStringList({QStringLiteral("guide closed (completed)"),
                                  QStringLiteral("open panel ") + matter + QStringLiteral(" (completed)")}));
}

TEST_F(OnboardingReadyPageTest, AGuideClosedWhileTheChooserIsOpenOpensNoPanel)
{
    makePage();
    h.chooser.answers.push_back(QStringLiteral("/tmp"));
    h.chooser.whileOpen = [this] { view->complete(); };
    // With the fixture's pointer emptied, the callback's reset has nothing to delete, and the page
    // on the stack outlives its own click.
    page.reset();
    OnboardingReadyPage standalone(*view);
    standalone.testNoteButton()->click();
    EXPECT_EQ(h.log, QStringList(QStringLiteral("guide closed (completed)")));
}

TEST_F(OnboardingReadyPageTest, TheChooserNamesTheProfilesFolders)
{
    const std::pair<IndustryProfile, QString> cases[] = {
        {IndustryProfile::simple(), QStringLiteral("Choose a folder folder for your first note")},
        {IndustryProfile::medical(), QStringLiteral("Choose a patient folder for your first note")},
    };
    makePage();
    // The profile changes after the view was made, so the request has to be put together from the
    // current settings at each call.
    for (const auto &[profile, message] : cases) {
        h.settings.applyIndustryProfile(profile);
        EXPECT_EQ(view->testNoteRequest().message, message);
        EXPECT_EQ(view->testNoteRequest().startFolder, QString());
    }
}

TEST_F(OnboardingReadyPageTest, TheShortcutRowFollowsTheShortcutSetting)
{
    makePage();
    EXPECT_EQ(page->howToTitles(), QStringList({QStringLiteral("Right-click a folder in the file manager"),
                                                QStringLiteral("Press Ctrl+Alt+Super+N in any app"),
                                                QStringLiteral("Click the tray icon")}));
    h.settings.setGlobalShortcutEnabled(false);
    EXPECT_EQ(page->howToTitles().size(), 2);
    EXPECT_FALSE(page->howToTitles().join(QLatin1Char('|')).contains(QStringLiteral("Press")));
    // The key is stored in lower case while the row is absent; once the shortcut is on again, the
    // title shows it as a capital K.
    h.settings.setKeyboardShortcutKey(QStringLiteral("k"));
    h.settings.setGlobalShortcutEnabled(true);
    EXPECT_EQ(page->howToTitles().value(1), QStringLiteral("Press Ctrl+Alt+Super+K in any app"));
}

TEST_F(OnboardingReadyPageTest, TheLaunchSwitchShowsWhatTheLoginItemReallyIs)
{
    struct Case
    {
        const char *name;
        QString failure;
        LoginItemStatus afterRegister;
        bool switchOn, approvalShown;
    };
    // In the second row the status after registering would be enabled, yet the failure text keeps
    // the switch off: the error wins. In the third, waiting for approval counts as on and also
    // reveals the approval row.
    const Case cases[] = {
        {"registered", {}, LoginItemStatus::enabled, true, false},
        {"registration failed", QStringLiteral("read-only autostart folder"), LoginItemStatus::enabled, false, false},
        {"waiting for approval", {}, LoginItemStatus::requiresApproval, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fake outlives the loop pass, so its status is put back before the new page reads it;
        // otherwise the switch would already start on after the first case.
        h.loginItem.m_status = LoginItemStatus::notRegistered;
        h.loginItem.failure = c.failure;
        h.loginItem.statusAfterRegister = c.afterRegister;
        makePage();
        EXPECT_FALSE(page->launchSwitch()->isChecked());
        page->launchSwitch()->click();
        EXPECT_EQ(page->launchSwitch()->isChecked(), c.switchOn);
        EXPECT_EQ(view->launchAtLoginEnabled(), c.switchOn);
        // The page is never shown here, so isVisible would be false for the row in either case;
        // isHidden tells the two apart.
        EXPECT_EQ(!page->approvalRow()->isHidden(), c.approvalShown);
    }
    // Showing the page reads the status again.
    h.loginItem.failure.clear();
    h.loginItem.m_status = LoginItemStatus::enabled;
    makePage();
    EXPECT_TRUE(page->launchSwitch()->isChecked());
    page->launchSwitch()->click();
    EXPECT_FALSE(page->launchSwitch()->isChecked());
    EXPECT_EQ(h.loginItem.m_status, LoginItemStatus::notRegistered);
}

} // namespace
