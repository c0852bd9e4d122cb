/*
 * Drives the toast window controller through its real panel and view, while fades, timers and the
 * reduce-motion setting are fakes that the tests operate by hand. Showing or closing a toast
 * queues a fade in the fake fader, and the window reaches its final opacity only when the test
 * calls finishAll(). Automatic closing waits for advanceSeconds(), so no test sleeps. Checks on
 * the fade list therefore depend on earlier fades having been finished first.
 */
#include "app/toast/NotificationWindowController.h"

#include "app/toast/NotificationView.h"
#include "platform/core/TimerFactory.h"
#include "platform/desktop/AccessibilitySettings.h"
#include "tests/app/toast/FakeWindowFader.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QAbstractButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// The visible frame starts 25 below the screen's top, and both screen callbacks in the fixture
// answer from this one value.
const ToastPlacement::Screen screen{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)};

class NotificationWindowControllerTest : public ::testing::Test
{
protected:
    NotificationWindowControllerTest()
    {
        NotificationWindowController::Environment env;
        // The environment receives plain pointers to the fixture's own fakes, so tests can change
        // or inspect them while the controller is using them.
        env.timers = &timers;
        env.fader = &fader;
        env.accessibility = &accessibility;
        env.screens = [] { return QList<ToastPlacement::Screen>{screen}; };
        env.fallbackVisibleFrame = [] { return std::optional<QRect>(screen.visibleFrame); };
        toasts = std::make_unique<NotificationWindowController>(env);
    }

    // Each button appends its own index to pressed, so a test can tell which action ran and how
    // often.
    void success(const QString &message, int buttons = 2)
    {
        QList<NotificationAction> actions;
        for (int i = 0; i < buttons; ++i)
            actions.append({QStringLiteral("Button %1").arg(i), [this, i] { pressed.append(i); }});
        toasts->show(message, std::nullopt, true, actions, QRect(400, 300, 520, 380));
        // Ending the fade-in here leaves the fade list empty, so a fade found later comes from
        // what the test did next.
        fader.finishAll();
    }

    bool onScreen() const { return toasts->panel()->isVisible(); }

    FakeClock clock;
    FakeTimerFactory timers{clock};
    FakeWindowFader fader;
    FakeAccessibilitySettings accessibility;
    // Declared after the fakes because members are destroyed in reverse order: the controller goes
    // before the timers and fader it points to.
    std::unique_ptr<NotificationWindowController> toasts;
    QList<int> pressed;
};

TEST_F(NotificationWindowControllerTest, isANonActivatingWindowAbove)
{
    success(QStringLiteral("Saved"));
    QWidget *panel = toasts->panel();
    EXPECT_EQ(panel->windowFlags() & Qt::WindowType_Mask, Qt::ToolTip);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->width(), 340);
    // Right edges line up: 400 + 520 - 340 = 580. The bottom of the toast sits 8 above the
    // anchor's top at 300.
    EXPECT_EQ(panel->pos(), QPoint(580, 300 - 8 - panel->height()));
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
}

TEST_F(NotificationWindowControllerTest, successesCloseThemselvesFailuresStay)
{
    struct Case
    {
        const char *name;
        bool isSuccess;
        int buttons;
        std::optional<QString> detail;
        // Seconds from showing to the start of the fade-out; empty means the toast stays until its
        // close button is clicked.
        std::optional<double> closesAfter;
    } cases[] = {
        {"success with buttons", true, 2, std::nullopt, 4.5},
        {"success without buttons", true, 0, std::nullopt, 2.0},
        {"failure", false, 0, QStringLiteral("Free some space, then save again."), std::nullopt},
        {"failure with a button", false, 1, std::nullopt, std::nullopt},
        {"a failure of one line without buttons", false, 0, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<NotificationAction> actions;
        for (int i = 0; i < c.buttons; ++i)
            actions.append({QStringLiteral("Go"), [] {}});
        // All cases share one controller, so each must end with the toast hidden and no fade
        // pending before the next begins.
        toasts->show(QStringLiteral("Message"), c.detail, c.isSuccess, actions, std::nullopt);
        fader.finishAll();
        // Only a failure can be closed by hand.
        EXPECT_EQ(toasts->view()->closeButton() != nullptr, !c.isSuccess);
        if (c.closesAfter) {
            // Tests both sides of the deadline: with 4.5 nothing has begun at 4.49, and the
            // fade-out is queued at 4.5. Finishing fades does not move the fake clock, so the
            // whole delay is counted from show().
            timers.advanceSeconds(*c.closesAfter - 0.01);
            EXPECT_TRUE(fader.fades.isEmpty());
            timers.advanceSeconds(0.01);
            ASSERT_EQ(fader.fades.size(), 1);
            EXPECT_EQ(fader.fades.first().to, 0.0);
            EXPECT_EQ(fader.fades.first().durationMs, 300);
            fader.finishAll();
            EXPECT_FALSE(onScreen());
        } else {
            timers.advanceSeconds(3600);
            EXPECT_TRUE(fader.fades.isEmpty());
            EXPECT_TRUE(onScreen());
            toasts->view()->closeButton()->click();
            fader.finishAll();
            EXPECT_FALSE(onScreen());
        }
    }
}

TEST_F(NotificationWindowControllerTest, aSecondToastRestartsTheClock)
{
    success(QStringLiteral("First"));
    timers.advanceSeconds(1.0);
    success(QStringLiteral("Second"));
    // This is 5.0 seconds after the first toast, past its 4.5 limit, but only 4.0 after the
    // second. The next half second reaches the second toast's own limit.
    timers.advanceSeconds(4.0);
    EXPECT_TRUE(fader.fades.isEmpty());
    timers.advanceSeconds(0.5);
    EXPECT_EQ(fader.fades.size(), 1);

    // A failure replacing a success cancels its automatic close.
    success(QStringLiteral("Third"));
    // The third toast's timer is still running here, and the ten seconds below would take it well
    // past 4.5.
    toasts->show(QStringLiteral("Failed"), QStringLiteral("Try again."), false, {}, std::nullopt);
    fader.finishAll();
    timers.advanceSeconds(10);
    EXPECT_TRUE(onScreen());
}

TEST_F(NotificationWindowControllerTest, aToastShownDuringAFadeOutStays)
{
    success(QStringLiteral("First"));
    toasts->dismiss();
    ASSERT_EQ(fader.fades.size(), 1); // fading out
    toasts->show(QStringLiteral("Second"), std::nullopt, false, {}, std::nullopt);
    // The fake keeps the unfinished fade-out in its list, so finishAll() below runs that fade's
    // completion first and the new fade-in after it. The late completion must not hide the second
    // toast.
    EXPECT_EQ(fader.fades.last().to, 1.0);
    EXPECT_EQ(fader.fades.last().durationMs, 200);
    fader.finishAll(); // the old fade-out ends late
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(toasts->view()->accessibleText(), QStringLiteral("Second"));
}

TEST_F(NotificationWindowControllerTest, aButtonRunsItsActionThenCloses)
{
    success(QStringLiteral("Saved"));
    ASSERT_EQ(toasts->view()->actionButtons().size(), 2);
    toasts->view()->actionButtons()[1]->click();
    EXPECT_EQ(pressed, QList<int>{1});
    // The action has already run by now, and the click has also queued a single fade-out.
    ASSERT_EQ(fader.fades.size(), 1);
    fader.finishAll();
    EXPECT_FALSE(onScreen());
    EXPECT_FALSE(toasts->isDismissPending());
}

// The action calls show() from inside the click handler, so the close that normally follows a
// button must leave the replacement toast alone.
TEST_F(NotificationWindowControllerTest, aButtonThatShowsAnotherToastKeepsIt)
{
    toasts->show(QStringLiteral("First"), std::nullopt, true,
                 {{QStringLiteral("Next"),
                   [this] { toasts->show(QStringLiteral("Second"), std::nullopt, false, {}, std::nullopt); }}},
                 std::nullopt);
    fader.finishAll();
    toasts->view()->actionButtons().first()->click();
    fader.finishAll();
    // Lets events already posted by the click run before the check, so a late close would be
    // noticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(toasts->view()->accessibleText(), QStringLiteral("Second"));
}

TEST_F(NotificationWindowControllerTest, reduceMotionShowsAndHidesWithoutFading)
{
    // Set before show(), since the fade-in is decided there. With no fade queued, the controller
    // itself has to bring the opacity to 1.0.
    accessibility.setReduceMotion(true);
    toasts->show(QStringLiteral("Saved"), std::nullopt, true, {}, std::nullopt);
    EXPECT_TRUE(fader.fades.isEmpty());
    EXPECT_DOUBLE_EQ(toasts->panel()->windowOpacity(), 1.0);
    timers.advanceSeconds(2.0);
    EXPECT_TRUE(fader.fades.isEmpty());
    EXPECT_FALSE(onScreen());
}

TEST_F(NotificationWindowControllerTest, aLongDetailGrowsTheToastNotItsWidth)
{
    toasts->show(QStringLiteral("Saved"), std::nullopt, false, {}, QRect(400, 300, 520, 380));
    // Height of a toast with a message and no detail, the baseline for the comparison below.
    const int shortHeight = toasts->panel()->height();
    toasts->show(
        QStringLiteral("The note couldn't be saved."),
        QString(QStringLiteral("Check that the folder is available and has free space, then save again. ")).repeated(4),
        false, {}, QRect(400, 300, 520, 380));
    QWidget *panel = toasts->panel();
    EXPECT_EQ(panel->width(), 340);
    EXPECT_GT(panel->height(), shortHeight + 30);
    // The bottom edge stays at 292, so extra height moves the top upwards instead of covering the
    // anchor.
    EXPECT_EQ(panel->y(), 300 - 8 - panel->height()) << panel->height() << " short " << shortHeight;
}

} // namespace
