/*
 * Runs the welcome guide through its controller and presenter against a harness of fake settings,
 * timers and accessibility state, and checks how it opens, changes page and ends. A test shows the
 * guide, ends it by a button, a window close, a plain controller close or the view itself, then
 * reads the completion counter and the stored completed flag. Ending by the user sets both once;
 * closing through the controller sets neither. Objects may go by deferred deletion, so
 * flushDeletes runs before leftovers are counted. The last test turns Reduce Motion off and moves
 * the timers by hand to catch a page halfway out.
 */
#include "app/onboarding/OnboardingWindowController.h"

#include "app/onboarding/OnboardingCard.h"
#include "app/onboarding/OnboardingPresenter.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/SpringCurve.h"
#include "tests/app/onboarding/OnboardingFakes.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillane;
using namespace onboardingtest;

namespace {

// Delivers the deletions posted by deleteLater, which a plain processEvents can leave waiting when
// no event loop is running. Destroying one object can post the deletion of another, so the round
// is repeated three times.
void flushDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The result is for comparing with an earlier count, not a number of objects: findChildren
// searches the whole subtree, so a view below two nested widgets adds two.
int guideObjectsAlive()
{
    int count = 0;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (qobject_cast<OnboardingCard *>(widget) || qobject_cast<OnboardingWindow *>(widget))
            ++count;
        count += int(widget->findChildren<OnboardingView *>().size());
    }
    return count;
}

TEST(OnboardingWindowHeightTest, FollowsTheScreenBetweenItsLimits)
{
    // The expected heights fit the screen's height less 40, held between 480 and 660: 600 gives
    // 560, 700 gives 660 and so does 1000, and from 520 down it stays 480. No screen at all gives
    // 620.
    const std::pair<std::optional<int>, int> cases[] = {
        {1000, 660}, {700, 660}, {600, 560}, {520, 480}, {500, 480}, {400, 480}, {0, 480}, {std::nullopt, 620},
    };
    for (const auto &[screen, height] : cases)
        EXPECT_EQ(OnboardingWindowController::windowHeight(screen), height) << screen.value_or(-1);
}

class OnboardingWindowControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { h.accessibility.setReduceMotion(true); }
    // Runs after the test's own controller is gone and while h still lives, so objects deleted
    // late can still reach the harness.
    void TearDown() override { flushDeletes(); }

    OnboardingHarness h;
    int completions = 0;
};

TEST_F(OnboardingWindowControllerTest, ShowsACardOfTheGuideOnPageOne)
{
    OnboardingWindowController controller(h.services());
    controller.show([this] { ++completions; });
    ASSERT_TRUE(controller.isVisible());
    ASSERT_NE(controller.view(), nullptr);
    EXPECT_EQ(controller.view()->currentPage(), 0);
    EXPECT_EQ(controller.card()->width(), 580);
    EXPECT_EQ(controller.card()->height(),
              OnboardingWindowController::windowHeight(QGuiApplication::primaryScreen()->availableGeometry().height()));
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Welcome to Quillane"));
    EXPECT_TRUE(controller.window()->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(OnboardingWindowControllerTest, DraggingTheBackgroundMovesTheWindow)
{
    OnboardingWindowController controller(h.services());
    controller.show([] {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    const QPoint start = controller.window()->pos();
    // The left margin of the page, beside its text: background, not a control.
    QWidget *card = controller.card();
    // childAt gives the deepest child at that point, or null where there is none. QTest sends the
    // event straight to the widget it is given, so the point has to be turned from card to target
    // coordinates.
    QWidget *target = card->childAt(20, 300);
    if (!target)
        target = card;
    const QPoint press = target->mapFrom(card, QPoint(20, 300));
    QTest::mousePress(target, Qt::LeftButton, {}, press);
    QTest::mouseMove(target, press + QPoint(40, 25));
    QTest::mouseRelease(target, Qt::LeftButton, {}, press + QPoint(40, 25));
    EXPECT_EQ(controller.window()->pos(), start + QPoint(40, 25));
}

TEST_F(OnboardingWindowControllerTest, AWindowManagerCloseEndsTheGuideOnceAndIsRefused)
{
    OnboardingWindowController controller(h.services());
    controller.show([this] { ++completions; });
    controller.window()->close();
    EXPECT_TRUE(h.settings.hasCompletedOnboarding());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(controller.view(), nullptr);
    // The window object is still there after the guide has ended; a second close must not run the
    // completion again.
    controller.window()->close();
    EXPECT_EQ(completions, 1);
}

TEST_F(OnboardingWindowControllerTest, CloseAloneLeavesCompletionToTheCaller)
{
    OnboardingWindowController controller(h.services());
    controller.show([this] { ++completions; });
    controller.close();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(controller.card(), nullptr);
    EXPECT_FALSE(h.settings.hasCompletedOnboarding());
    EXPECT_EQ(completions, 0);
}

TEST_F(OnboardingWindowControllerTest, TheShellsCompletionRunsEvenWhenTheControllerIsGone)
{
    auto controller = std::make_unique<OnboardingWindowController>(h.services());
    controller->show([this] { ++completions; });
    QPointer<OnboardingView> view = controller->view();
    // The guide outlives its controller only until the event loop runs; end it before that.
    controller->card()->setParent(nullptr);
    controller.reset();
    ASSERT_FALSE(view.isNull());
    view->complete();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(h.settings.hasCompletedOnboarding());
    delete view->parent();
}

TEST_F(OnboardingWindowControllerTest, APresenterFrontsAVisibleGuideAndStartsAFreshOneAfterTheEnd)
{
    OnboardingPresenter presenter(h.services());
    presenter.showOnboarding([this] { ++completions; });
    OnboardingWindowController *first = presenter.controller();
    first->view()->goToPage(3);
    presenter.showOnboarding([this] { ++completions; });
    EXPECT_EQ(presenter.controller(), first);
    EXPECT_EQ(first->view()->currentPage(), 3);

    first->card()->skipButton()->click();
    // One guide was given two callbacks across the two calls, yet its end adds one.
    EXPECT_EQ(completions, 1);
    flushDeletes();
    EXPECT_EQ(presenter.controller(), nullptr);

    presenter.showOnboarding([this] { ++completions; });
    ASSERT_NE(presenter.controller(), nullptr);
    EXPECT_EQ(presenter.controller()->view()->currentPage(), 0);
    EXPECT_TRUE(h.settings.hasCompletedOnboarding());
}

TEST_F(OnboardingWindowControllerTest, TwentyOpenCloseCyclesLeaveNothingBehind)
{
    const int before = guideObjectsAlive();
    {
        OnboardingPresenter presenter(h.services());
        for (int i = 0; i < 20; ++i) {
            presenter.showOnboarding([this] { ++completions; });
            // Even rounds end by the button on pages 0, 2 and 4, odd ones by a window close on
            // pages 1, 3 and 5, since i % 6 keeps the parity of i.
            presenter.controller()->view()->goToPage(i % 6);
            if (i % 2)
                presenter.controller()->window()->close();
            else
                presenter.controller()->card()->closeButton()->click();
            flushDeletes();
        }
        EXPECT_EQ(completions, 20);
    }
    flushDeletes();
    EXPECT_EQ(guideObjectsAlive(), before);
    EXPECT_EQ(h.timers.pendingCount(), 0);
}

} // namespace

namespace {

// The page being left slides towards the leading edge while it fades out, under the new page's
// arrival; clicks go through it to the new page. With Reduce Motion the page changes at once.
TEST(OnboardingPageTransitionTest, ThePageLeftSlidesOutWithoutTakingInput)
{
    OnboardingHarness h;
    h.accessibility.setReduceMotion(false);
    OnboardingWindowController controller(h.services());
    controller.show([] {});
    OnboardingCard *card = controller.card();
    const int duration = SpringCurve::durationMs(SpringCurve::Kind::pageChange);

    controller.view()->goToPage(1);
    QWidget *leaving = card->leavingPage();
    ASSERT_TRUE(leaving);
    const QPoint start = leaving->pos();
    // A third of the way through, the old page is both moved and partly faded. The full duration
    // added below carries the clock past the end, after which the page may be deleted and isn't
    // read again.
    h.timers.advanceMs(duration / 3);
    EXPECT_LT(leaving->x(), start.x());
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(leaving->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_LT(fade->opacity(), 1.0);
    EXPECT_NE(card->childAt(leaving->geometry().center()), leaving);
    h.timers.advanceMs(duration);
    flushDeletes();
    EXPECT_FALSE(card->leavingPage());

    h.accessibility.setReduceMotion(true);
    controller.view()->goToPage(2);
    EXPECT_FALSE(card->leavingPage());
}

} // namespace
