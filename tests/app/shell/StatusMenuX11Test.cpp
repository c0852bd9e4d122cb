// The tray menu on a real X display: long recent notes must not make a submenu as wide as the
// screen. The screenshot goes to QUILLANE_SCREENSHOT_DIR when it is set.

#include "app/shell/StatusMenu.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

using StatusMenuX11Test = x11test::X11Test;

TEST_F(StatusMenuX11Test, LongRecentNotesKeepTheSubmenusBesideTheMenu)
{
    StatusMenu menu;
    StatusMenu::Contents contents;
    for (int i = 0; i < 3; ++i) {
        RecentNote n;
        n.id = QUuid::createUuid();
        n.fileURL = QUrl::fromLocalFile(QStringLiteral("/m/01345%1/note.pdf").arg(i));
        n.matterNumber = QStringLiteral("01345%1").arg(i);
        n.clientName = QStringLiteral("SMITH-WORTHINGTON Margaret Anne");
        n.noteTypeName = QStringLiteral("Telephone Attendance");
        n.noteDescription = QStringLiteral("Call with the other side's solicitor about the settlement offer, the "
                                           "costs order, the timetable for evidence and the mediation in March");
        n.outputFormat = QStringLiteral("pdf");
        n.createdAt = QDateTime(QDate(2026, 1, 8), QTime(14, 30 + i));
        contents.recentNotes.append(n);
    }
    menu.rebuild(contents);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    menu.menu()->popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.menu()));
    QMenu *recent = menu.recentNotesMenu();
    menu.menu()->setActiveAction(recent->menuAction());
    recent->popup(menu.menu()->geometry().topRight());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(recent));
    QMenu *editMenu = menu.editNoteMenu();

    // Side by side, and readable: a submenu about as wide as 60 characters of its font and its margins.
    const int readable = recent->fontMetrics().averageCharWidth() * 100;
    EXPECT_LE(recent->width(), readable);
    EXPECT_LE(editMenu->sizeHint().width(), readable);
    EXPECT_LE(menu.menu()->width() + recent->width(), screen.width() / 2);

    const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QCoreApplication::processEvents();
        const QRect area = menu.menu()->geometry().united(recent->geometry()).adjusted(-10, -10, 10, 10);
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QDir(folder).filePath(QStringLiteral("tray-menu-long-recent-notes.png")));
    }
    recent->hide();
    menu.menu()->hide();
}

} // namespace
