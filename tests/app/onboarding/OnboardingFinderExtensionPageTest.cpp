/*
 * Checks how the guide finds out that the file manager actions are installed. Building the page
 * asks for a check and starts a poll, whose state the view keeps; it ends when an answer says the
 * actions are there or when the page goes away. Tests play both sides by hand: advanceMs() moves
 * the fake clock so the poll can ask, and answerChecks() releases the held answers. Nothing
 * changes on the page until an answer is released.
 */
#include "app/onboarding/OnboardingFinderExtensionPage.h"

#include "app/onboarding/OnboardingView.h"
#include "app/widgets/StatusLabel.h"
#include "tests/app/onboarding/OnboardingFakes.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quillane;
using namespace onboardingtest;

namespace {

class OnboardingFinderExtensionPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.accessibility.setReduceMotion(true);
        view = std::make_unique<OnboardingView>(
            h.services(), [] {}, OnboardingPage::standardPages(Qt::blue));
    }

    OnboardingHarness h;
    std::unique_ptr<OnboardingView> view;
};

TEST_F(OnboardingFinderExtensionPageTest, TurnOnInstallsTheActionsAndThePollStopsOnceTheyAreFound)
{
    auto page = std::make_unique<OnboardingFinderExtensionPage>(*view);
    // The first check comes from building the page, before any fake time has passed.
    EXPECT_EQ(h.fileManager.checkCount, 1);
    EXPECT_TRUE(view->isExtensionCheckRunning());
    h.fileManager.answerChecks();
    EXPECT_EQ(page->actionsStatus()->text(), QStringLiteral("Off"));
    EXPECT_FALSE(page->turnOnButton()->isHidden());
    EXPECT_TRUE(page->showsMenuPicture());

    // Two seconds of fake time bring exactly one more check. Its answer is again no, so the poll
    // must keep running.
    h.timers.advanceMs(2000);
    EXPECT_EQ(h.fileManager.checkCount, 2);
    h.fileManager.answerChecks();
    EXPECT_TRUE(view->isExtensionCheckRunning());

    // The fake clock stands still between the click and the answer, so the page has to learn of
    // the install without waiting for the next round of the poll.
    page->turnOnButton()->click();
    EXPECT_EQ(h.fileManager.installCount, 1);
    h.fileManager.answerChecks();
    EXPECT_TRUE(view->finderExtensionEnabled());
    EXPECT_EQ(page->actionsStatus()->text(), QStringLiteral("On"));
    EXPECT_EQ(page->actionsStatus()->kind(), StatusLabel::Kind::ok);
    EXPECT_TRUE(page->turnOnButton()->isHidden());
    EXPECT_FALSE(page->showsMenuPicture());
    EXPECT_FALSE(view->isExtensionCheckRunning());
    // Counted after the poll has stopped. Ten seconds is five times the span that brought the
    // second check, so a poll still alive would raise the count.
    const int checks = h.fileManager.checkCount;
    h.timers.advanceMs(10'000);
    EXPECT_EQ(h.fileManager.checkCount, checks);
}

TEST_F(OnboardingFinderExtensionPageTest, ActionsAlreadyInPlaceAreFoundByTheFirstAnswerAndALaterVisitPollsNot)
{
    h.fileManager.installed = true;
    {
        OnboardingFinderExtensionPage page(*view);
        EXPECT_TRUE(view->isExtensionCheckRunning()); // the state was still off when the poll started
        h.fileManager.answerChecks();
        EXPECT_FALSE(view->isExtensionCheckRunning());
    }
    // No answer is released for this second page: the view remembers what the first visit found,
    // so the page opens on "On" and starts no poll.
    OnboardingFinderExtensionPage again(*view);
    EXPECT_FALSE(view->isExtensionCheckRunning());
    EXPECT_EQ(again.actionsStatus()->text(), QStringLiteral("On"));
}

TEST_F(OnboardingFinderExtensionPageTest, LeavingThePageStopsThePollAndALateAnswerFindsNoPage)
{
    {
        OnboardingFinderExtensionPage page(*view);
        EXPECT_TRUE(view->isExtensionCheckRunning());
    }
    EXPECT_FALSE(view->isExtensionCheckRunning());
    // The poll's timer must really be gone, not merely ignored when it fires.
    EXPECT_EQ(h.timers.pendingCount(), 0);
    view.reset();
    h.fileManager.installed = true;
    h.fileManager.answerChecks(); // the guide has gone: nothing may run
}

TEST_F(OnboardingFinderExtensionPageTest, TheFolderCardSaysWhetherTheFileManagerSharesItsFolder)
{
    const std::pair<bool, QString> cases[] = {
        {true, QStringLiteral("Allowed")},
        {false, QStringLiteral("Not available with this file manager")},
    };
    for (const auto &[published, status] : cases) {
        // Set before the page is built, because the fake answers the folder check within the call
        // and the status is read straight afterwards.
        h.fileManager.publishesFolders = published;
        OnboardingFinderExtensionPage page(*view);
        EXPECT_EQ(page.folderStatus()->text(), status);
        // Linux asks nothing: the card never offers a button.
        EXPECT_TRUE(page.folderDescription()->parentWidget()->findChildren<QPushButton *>().isEmpty());
    }
}

} // namespace
