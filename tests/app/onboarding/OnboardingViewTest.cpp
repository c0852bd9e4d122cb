/*
 * Drives the guide's view and card together, through calls to the view and through clicks and key
 * presses on the card. A test first calls makeGuide, and then showAndActivate where it needs the
 * card on screen. The view holds the page number and the animation state, the card reflects them
 * in its buttons, dots and page body, and the completion callback only counts. The delayed ripple
 * step waits in the harness's timers, so it runs when a test advances them.
 */
#include "app/onboarding/OnboardingView.h"

#include "app/onboarding/OnboardingCard.h"
#include "app/onboarding/OnboardingPageDots.h"
#include "tests/app/onboarding/OnboardingFakes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillane;
using namespace onboardingtest;

namespace {

class OnboardingViewTest : public ::testing::Test
{
protected:
    // Motion is reduced by default so that the tests meet end states at once; the entrance test
    // turns it on again before building its guide.
    void SetUp() override { h.accessibility.setReduceMotion(true); }

    void makeGuide()
    {
        view = std::make_unique<OnboardingView>(
            h.services(), [this] { ++completions; }, OnboardingPage::standardPages(QColor(0x00, 0x7a, 0xff)));
        card = std::make_unique<OnboardingCard>(*view);
        card->resize(OnboardingCard::kWidth, 620);
    }

    void showAndActivate()
    {
        card->show();
        QApplication::setActiveWindow(card.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(card.get()));
    }

    OnboardingHarness h;
    std::unique_ptr<OnboardingView> view;
    std::unique_ptr<OnboardingCard> card;
    int completions = 0;
};

TEST_F(OnboardingViewTest, ButtonsFollowThePage)
{
    makeGuide();
    struct Case
    {
        int page;
        bool skip, back, next, getStarted;
    };
    const Case cases[] = {
        {0, true, false, true, false}, {1, true, true, true, false}, {2, true, true, true, false},
        {3, true, true, true, false},  {4, true, true, true, false}, {5, false, true, false, true},
    };
    for (const Case &c : cases) {
        view->goToPage(c.page);
        SCOPED_TRACE(c.page);
        EXPECT_EQ(view->currentPage(), c.page);
        // The card is not shown in this test, and isHidden tells an explicitly hidden button from
        // one whose parent is merely not on screen.
        EXPECT_EQ(!card->skipButton()->isHidden(), c.skip);
        EXPECT_EQ(!card->backButton()->isHidden(), c.back);
        EXPECT_EQ(!card->nextButton()->isHidden(), c.next);
        EXPECT_EQ(!card->getStartedButton()->isHidden(), c.getStarted);
        EXPECT_EQ(card->titleLabel()->text(), view->pages().at(c.page).title);
    }
    view->goToPage(1);
    EXPECT_EQ(card->backButton()->accessibleDescription(), QStringLiteral("Go to previous page: Welcome to Quillane"));
    EXPECT_EQ(card->nextButton()->accessibleDescription(), QStringLiteral("Go to next page: Your Details"));
}

TEST_F(OnboardingViewTest, OutOfRangeAndCurrentPagesChangeAndAnnounceNothing)
{
    makeGuide();
    view->goToPage(2);
    h.announcements.clear();
    // Valid pages are 0 to 5: -1 and 6 lie just outside, 100 far outside, and 2 is the current
    // page.
    for (int index : {-1, 6, 2, 100}) {
        view->goToPage(index);
        EXPECT_EQ(view->currentPage(), 2) << index;
    }
    // A click on the current dot must not switch its check mark off, hence the last check below.
    card->dots()->dot(2)->click();
    EXPECT_EQ(view->currentPage(), 2);
    EXPECT_TRUE(h.announcements.isEmpty());
    EXPECT_TRUE(card->dots()->dot(2)->isChecked());
}

TEST_F(OnboardingViewTest, EachPageChangeIsAnnouncedButShowingIsNot)
{
    makeGuide();
    showAndActivate();
    EXPECT_TRUE(h.announcements.isEmpty());
    card->nextButton()->click();
    card->dots()->dot(0)->click();
    // Spoken page numbers count from one: index 1 is announced as page 2 of 6, and dot 3 is named
    // page 4.
    EXPECT_EQ(h.announcements, QStringList({QStringLiteral("Page 2 of 6: What's Your Industry?"),
                                            QStringLiteral("Page 1 of 6: Welcome to Quillane")}));
    EXPECT_EQ(card->dots()->dot(3)->accessibleName(), QStringLiteral("Page 4 of 6: Matters Folder"));
    EXPECT_EQ(card->dots()->accessibleName(), QStringLiteral("Page navigation"));
}

TEST_F(OnboardingViewTest, EveryWayOfEndingMarksCompletionAndCallsBackOnce)
{
    struct Case
    {
        const char *name;
        int page;
        std::function<void(OnboardingCard &)> end;
    };
    const Case cases[] = {
        {"Esc", 0, [](OnboardingCard &c) { QTest::keyClick(&c, Qt::Key_Escape); }},
        {"Ctrl+W", 2, [](OnboardingCard &c) { QTest::keyClick(&c, Qt::Key_W, Qt::ControlModifier); }},
        {"close button", 3, [](OnboardingCard &c) { c.closeButton()->click(); }},
        {"Skip", 1, [](OnboardingCard &c) { c.skipButton()->click(); }},
        {"Get Started", 5, [](OnboardingCard &c) { c.getStartedButton()->click(); }},
        {"Return on the last page", 5, [](OnboardingCard &c) { QTest::keyClick(&c, Qt::Key_Return); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The harness outlives the loop pass, so the flag and the counter are cleared for each
        // case; otherwise the flag check would pass without this way of ending having worked.
        h.settings.setHasCompletedOnboarding(false);
        completions = 0;
        makeGuide();
        showAndActivate();
        view->goToPage(c.page);
        c.end(*card);
        EXPECT_TRUE(h.settings.hasCompletedOnboarding());
        EXPECT_EQ(completions, 1);
        // A second way of ending after the first changes nothing.
        card->closeButton()->click();
        QTest::keyClick(card.get(), Qt::Key_Escape);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(OnboardingViewTest, ReturnMovesOnUntilTheLastPageAndTenFastPressesEndOnIt)
{
    makeGuide();
    showAndActivate();
    QTest::keyClick(card.get(), Qt::Key_Return);
    EXPECT_EQ(view->currentPage(), 1);
    // Return has already led to page 1, so four presses reach page 5 and the other six do nothing.
    // They neither complete the guide nor announce anything, which leaves 1 + 4 = 5 announcements.
    for (int i = 0; i < 10; ++i)
        card->nextButton()->click();
    EXPECT_EQ(view->currentPage(), 5);
    EXPECT_EQ(h.announcements.size(), 5);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(h.settings.hasCompletedOnboarding());
}

TEST_F(OnboardingViewTest, ReduceMotionShowsTheEndStateAtOnce)
{
    makeGuide();
    showAndActivate();
    EXPECT_TRUE(view->animateIn());
    EXPECT_DOUBLE_EQ(view->appearProgress(), 1.0);
    EXPECT_DOUBLE_EQ(view->dropletOffset(), 0.0);
    EXPECT_DOUBLE_EQ(view->dropletOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(view->rippleOpacity(), 0.0);
    EXPECT_FALSE(view->isRipplePending());
    // Coming back to the first page restarts the entrance, so this round trip shows that reduced
    // motion holds there too.
    view->goToPage(1);
    view->goToPage(0);
    EXPECT_FALSE(view->isRipplePending());
    EXPECT_FALSE(card->isTransitionRunning());
    // The widths are already at their final values: 20 for the current dot, 8 for another.
    EXPECT_DOUBLE_EQ(card->dots()->dotWidth(0), 20.0);
    EXPECT_DOUBLE_EQ(card->dots()->dotWidth(1), 8.0);
}

TEST_F(OnboardingViewTest, TheEntranceRunsWithMotionAndItsRippleStepDiesWithTheGuide)
{
    h.accessibility.setReduceMotion(false);
    makeGuide();
    showAndActivate();
    // The offset still has its starting value of -60, and the ripple step is waiting in the
    // harness's timers.
    EXPECT_DOUBLE_EQ(view->dropletOffset(), -60.0);
    EXPECT_TRUE(view->isRipplePending());
    h.timers.advanceMs(OnboardingView::kRippleDelayMs);
    EXPECT_FALSE(view->isRipplePending());

    view->goToPage(1);
    EXPECT_TRUE(card->isTransitionRunning());
    view->goToPage(0); // back on the first page the droplet falls again
    EXPECT_TRUE(view->isRipplePending());
    EXPECT_DOUBLE_EQ(view->dropletOffset(), -60.0);

    // Closed mid-animation: nothing of the guide may run afterwards.
    card.reset();
    // The card goes first, since it was built on the view.
    view.reset();
    // The ripple step left pending by the return to page 0 has to be cancelled with the view.
    // Advancing the time afterwards would run a callback still aimed at the deleted objects.
    EXPECT_EQ(h.timers.pendingCount(), 0);
    h.timers.advanceMs(5000);
}

TEST_F(OnboardingViewTest, IncreasedContrastStrengthensTheOtherDots)
{
    makeGuide();
    EXPECT_DOUBLE_EQ(card->dots()->inactiveOpacity(), 0.3);
    h.accessibility.setIncreasedContrast(true);
    EXPECT_TRUE(view->increasedContrast());
    EXPECT_DOUBLE_EQ(card->dots()->inactiveOpacity(), 0.6);
}

TEST_F(OnboardingViewTest, ThePageBodyIsBuiltAfreshForEachPage)
{
    makeGuide();
    view->goToPage(2);
    // A QPointer turns null when its widget is deleted, which lets the test see the deletion
    // without touching a dead object.
    QPointer<QWidget> details = card->pageBody();
    view->goToPage(3);
    // A widget released with deleteLater would survive until an event loop runs, so pending
    // deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(details.isNull());
    EXPECT_NE(card->pageBody(), nullptr);
}

// A screen reader user meets every control of every page by a name.
TEST_F(OnboardingViewTest, EveryControlOfEveryPageHasAName)
{
    makeGuide();
    showAndActivate();
    for (int page = 0; page < 6; ++page) {
        view->goToPage(page);
        // Outstanding file manager checks are answered first, so that the controls are looked at
        // in the state that follows the answer.
        h.fileManager.answerChecks();
        for (QWidget *control : card->findChildren<QWidget *>()) {
            if (!control->isVisibleTo(card.get()) || control->focusPolicy() == Qt::NoFocus)
                continue;
            if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLineEdit *>(control))
                continue;
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(iface, nullptr);
            // Trimmed, so that a name made of spaces fails like an empty one.
            EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty())
                << "page " << page << ": " << control->metaObject()->className() << " "
                << control->objectName().toStdString();
        }
    }
}

} // namespace
