/*
 * Pins down when StatusItem shows its small window and what it says about updates. Each test
 * builds a StatusMenu first and hands it to the item with a flag for whether a tray exists.
 * Without a tray the window is the way to the menu and stays visible; with one,
 * setShowsInTaskbar() decides.
 */
#include "app/shell/StatusItem.h"
#include "app/shell/StatusMenu.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillane;

TEST(StatusItem, WithoutATrayTheMenuStaysReachableInASmallWindow)
{
    StatusMenu menu;
    int newNotes = 0;
    QObject::connect(&menu, &StatusMenu::newFileNoteRequested, [&newNotes] { ++newNotes; });
    StatusItem item(menu, /*trayAvailable=*/false);
    ASSERT_NE(item.window(), nullptr);
    EXPECT_TRUE(item.window()->isVisible());
    EXPECT_EQ(item.trayIcon(), nullptr);
    auto *more = item.window()->findChild<QToolButton *>();
    ASSERT_NE(more, nullptr);
    // Pointer equality: the button opens the very QMenu that StatusMenu holds, not one built
    // alike.
    EXPECT_EQ(more->menu(), menu.menu());
    // The menu's arrow beside "Menu", not drawn over its end.
    const testsupport::MenuArrowSpacing drawn = testsupport::menuArrowSpacing(more);
    ASSERT_GE(drawn.gap, 0);
    // Both limits grow with the drawing's scale: at 1.5 the gap must be at least 6 and the arrow
    // at most 18.
    EXPECT_GE(drawn.gap, int(4 * drawn.scale));
    EXPECT_LE(drawn.arrowWidth, int(12 * drawn.scale));
    item.window()->findChild<QPushButton *>()->click();
    EXPECT_EQ(newNotes, 1);
    // Leaving the taskbar never hides the only way in.
    item.setShowsInTaskbar(false);
    EXPECT_TRUE(item.window()->isVisible());
}

TEST(StatusItem, TheTaskbarSwitchShowsAndHidesTheWindowBesideTheTray)
{
    StatusMenu menu;
    StatusItem item(menu, /*trayAvailable=*/true);
    // Before the switch is used the window may be missing or merely hidden; both pass.
    EXPECT_TRUE(item.window() == nullptr || !item.window()->isVisible());
    item.setShowsInTaskbar(true);
    ASSERT_NE(item.window(), nullptr);
    EXPECT_TRUE(item.window()->isVisible());
    item.setShowsInTaskbar(false);
    EXPECT_FALSE(item.window()->isVisible());
}

TEST(StatusItem, TheUpdateBadgeChangesIconTooltipAndSpokenName)
{
    StatusMenu menu;
    StatusItem item(menu, false);
    EXPECT_EQ(item.toolTip(), "Quillane — Create file notes");
    EXPECT_EQ(item.accessibleName(), "Quillane");
    item.setUpdateAvailable(true);
    EXPECT_EQ(item.toolTip(), "Quillane — Update available");
    EXPECT_EQ(item.window()->accessibleName(), "Quillane, 1 update available");
    const QImage badged = StatusItem::badgedIcon(StatusItem::applicationIcon()).pixmap(32, 32).toImage();
    ASSERT_FALSE(badged.isNull());
    // Pixel (28, 4) of a 32 by 32 image lies near the top right corner, where the badge must show
    // strong red with little green.
    const QColor corner = badged.pixelColor(28, 4);
    EXPECT_GT(corner.red(), 200);
    EXPECT_LT(corner.green(), 100);
    item.setUpdateAvailable(false);
    EXPECT_EQ(item.toolTip(), "Quillane — Create file notes");
}
