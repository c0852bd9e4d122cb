// The tray menu on a real X display, measured in its real font: recent notes show whole up to half
// the screen, and longer ones must not make a submenu as wide as the screen. The screenshots go to
// QUILLANE_SCREENSHOT_DIR when it is set.

#include "app/shell/StatusMenu.h"
#include "platform/core/VisibleText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"

#include <QAccessible>
#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

using StatusMenuX11Test = x11test::X11Test;

RecentNote recentNote(const QString &number, const QString &client, const QString &type, const QString &description,
                      int minute)
{
    RecentNote n;
    n.id = QUuid::createUuid();
    n.fileURL = QUrl::fromLocalFile(QStringLiteral("/m/%1/note%2.pdf").arg(number).arg(minute));
    n.matterNumber = number;
    n.clientName = client;
    n.noteTypeName = type;
    n.noteDescription = description;
    n.outputFormat = QStringLiteral("pdf");
    n.createdAt = QDateTime(QDate(2026, 1, 8), QTime(14, minute));
    return n;
}

void saveScreenshot(const QRect &area, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QDir(folder).filePath(name));
}

// Opens the menu and its recent notes beside it, as a user hovering "Recent Notes" sees them.
bool openRecentNotes(StatusMenu &menu)
{
    menu.menu()->popup(QPoint(40, 40));
    if (!QTest::qWaitForWindowExposed(menu.menu()))
        return false;
    QMenu *recent = menu.recentNotesMenu();
    menu.menu()->setActiveAction(recent->menuAction());
    recent->popup(menu.menu()->geometry().topRight());
    return QTest::qWaitForWindowExposed(recent);
}

TEST_F(StatusMenuX11Test, LongRecentNotesKeepTheSubmenusBesideTheMenu)
{
    StatusMenu menu;
    StatusMenu::Contents contents;
    for (int i = 0; i < 3; ++i) {
        contents.recentNotes.append(
            recentNote(QStringLiteral("01345%1").arg(i), QStringLiteral("SMITH-WORTHINGTON Margaret Anne"),
                       QStringLiteral("Telephone Attendance"),
                       QStringLiteral("Call with the other side's solicitor about the settlement offer, the costs "
                                      "order, the timetable for evidence and the mediation in March"),
                       30 + i));
    }
    menu.rebuild(contents);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(openRecentNotes(menu));
    QMenu *recent = menu.recentNotesMenu();
    QMenu *editMenu = menu.editNoteMenu();

    // Side by side, and readable: no submenu much wider than half the screen, room for the menu beside it.
    const int readable = screen.width() / 2 + recent->fontMetrics().averageCharWidth() * 12;
    EXPECT_LE(recent->width(), readable);
    EXPECT_LE(editMenu->sizeHint().width(), readable);
    EXPECT_LE(menu.menu()->width() + recent->width(), screen.width());

    saveScreenshot(menu.menu()->geometry().united(recent->geometry()).adjusted(-10, -10, 10, 10),
                   QStringLiteral("tray-menu-long-recent-notes.png"));
    recent->hide();
    menu.menu()->hide();
}

// What the user reads in the real menu: a title that fits half the screen is whole, so two notes of
// one matter are told apart; a wider one loses only its end, and its tooltip holds it whole.
TEST_F(StatusMenuX11Test, RecentNoteTitlesAreWholeUnlessWiderThanHalfTheScreen)
{
    const QString agent = QStringLiteral("Call with agent");
    const QString valuer = QStringLiteral("Call with valuer about the inspection");
    const QString tooWide = QStringLiteral(
        "Conference with counsel, the executors and the accountant about the estate's tax position, the sale of "
        "the family home, the claim by the late testator's nephew and the timetable for the grant of probate");
    struct Case
    {
        RecentNote note;
        bool whole;
    };
    const Case cases[] = {
        {recentNote(QStringLiteral("013456"), QStringLiteral("SMITH John"), QStringLiteral("Telephone Attendance"),
                    agent, 30),
         true},
        {recentNote(QStringLiteral("013456"), QStringLiteral("SMITH John"), QStringLiteral("Telephone Attendance"),
                    valuer, 31),
         true},
        {recentNote(QStringLiteral("013456"), QStringLiteral("SMITH John"), QStringLiteral("Conference Note"), tooWide,
                    32),
         false},
    };
    StatusMenu menu;
    StatusMenu::Contents contents;
    for (const Case &c : cases)
        contents.recentNotes.append(c.note);
    menu.rebuild(contents);
    ASSERT_TRUE(openRecentNotes(menu));
    QMenu *recent = menu.recentNotesMenu();

    const int halfScreen = QGuiApplication::primaryScreen()->availableGeometry().width() / 2;
    const QFontMetrics metrics = recent->fontMetrics();
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const QString title = cases[i].note.menuTitle(contents.timeFormat);
        for (const QMenu *list : {recent, menu.editNoteMenu()}) {
            const QAction *item = list->actions().at(i);
            const QString shown = item->text();
            if (cases[i].whole) {
                EXPECT_EQ(shown.toStdString(), title.toStdString());
                continue;
            }
            EXPECT_LE(metrics.horizontalAdvance(shown), halfScreen) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
            EXPECT_TRUE(title.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_TRUE(
                shown.startsWith(QStringLiteral("013456 SMITH John — Conference Note — Conference with counsel")))
                << shown.toStdString();
            EXPECT_EQ(item->toolTip().section(u'\n', 0, 0), title);
        }
    }
    EXPECT_NE(recent->actions().at(0)->text(), recent->actions().at(1)->text());

    saveScreenshot(menu.menu()->geometry().united(recent->geometry()).adjusted(-10, -10, 10, 10),
                   QStringLiteral("tray-menu-recent-note-titles.png"));
    recent->hide();
    menu.menu()->hide();
}

// Qt's accessibility turns on once the accessibility bus runs, as a desktop session starts it at
// login.
bool startAccessibility()
{
    QDBusMessage start = QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s,
                                                        u"GetAddress"_s);
    return QDBusConnection::sessionBus().call(start, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage
           && testsupport::waitUntil([] { return QAccessible::isActive(); }, 10000);
}

// The names of a menu's items as a screen reader is told them.
QStringList spokenItems(QMenu *menu)
{
    QStringList names;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; list && i < list->childCount(); ++i)
        names << list->child(i)->text(QAccessible::Name);
    return names;
}

// Folder names a file system takes, which shown as they are would turn a row around ("… exe.txt"),
// split it over the next one, or show as boxes: every menu that names the folder shows them with
// those characters written out, to the eye and to a screen reader alike.
TEST_F(StatusMenuX11Test, HostileFolderNamesAreShownWithTheirControlsWrittenOut)
{
    ASSERT_TRUE(startAccessibility());
    struct Case
    {
        QString client;
        QString shown;
    };
    const Case cases[] = {
        {u"SMITH \u202Etxt.exe"_s, u"SMITH \\u202etxt.exe"_s},
        {u"JONES\u2028Second Line"_s, u"JONES\\u2028Second Line"_s},
        {u"BROWN \x1B[31mRED"_s, u"BROWN \\x1b[31mRED"_s},
        {u"GREEN \aBELL"_s, u"GREEN \\x07BELL"_s},
        // Not a control, but a menu would take it for the mark of the item's key and drop it.
        {u"SMITH & JONES"_s, u"SMITH & JONES"_s},
    };
    StatusMenu menu;
    StatusMenu::Contents contents;
    for (int i = 0; i < int(std::size(cases)); ++i)
        contents.recentNotes.append(recentNote(QStringLiteral("01345%1").arg(i), cases[i].client,
                                               QStringLiteral("Telephone Attendance"), QStringLiteral("Call"), 30 + i));
    menu.rebuild(contents);
    menu.setNewNoteFolder(cases[0].client);
    ASSERT_TRUE(openRecentNotes(menu));
    QMenu *recent = menu.recentNotesMenu();
    QMenu *newNoteIn = nullptr;
    for (QAction *item : recent->actions()) {
        if (item->menu() && item->text() == u"New Note In"_s)
            newNoteIn = item->menu();
    }
    ASSERT_NE(newNoteIn, nullptr);

    const auto visible = [](const QString &name) {
        return std::none_of(name.begin(), name.end(), VisibleText::actsOnText);
    };
    const QStringList tray = spokenItems(menu.menu());
    ASSERT_FALSE(tray.isEmpty());
    EXPECT_TRUE(visible(tray.first()) && tray.first().contains(cases[0].shown)) << tray.first().toStdString();
    const QStringList recentNotes = spokenItems(recent);
    const QStringList editNote = spokenItems(menu.editNoteMenu());
    const QStringList matters = spokenItems(newNoteIn);
    ASSERT_GE(recentNotes.size(), qsizetype(std::size(cases)));
    ASSERT_GE(editNote.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].shown.toStdString());
        for (const QString &name : {recentNotes.at(i), editNote.at(i)})
            EXPECT_TRUE(visible(name) && name.startsWith(QStringLiteral("01345%1 %2 — ").arg(i).arg(cases[i].shown)))
                << name.toStdString();
        // Its own submenu: Open, Edit, Reveal.
        const QStringList actions = spokenItems(recent->actions().at(i)->menu());
        for (const QString &name : actions)
            EXPECT_TRUE(visible(name)) << name.toStdString();
        EXPECT_TRUE(std::any_of(matters.begin(), matters.end(), [&](const QString &name) {
            return name == QStringLiteral("01345%1 %2").arg(i).arg(cases[i].shown);
        })) << matters.join(u'|').toStdString();
    }

    saveScreenshot(menu.menu()->geometry().united(recent->geometry()).adjusted(-10, -10, 10, 10),
                   QStringLiteral("tray-menu-hostile-names.png"));
    recent->hide();
    menu.menu()->hide();
}

// A backslash acts on no text, and a terminal's doubling of it has no place in a menu: the user's own
// description, note type and draft show it once, as typed, and so does a folder's name, in which
// only what does act on the text is written out.
TEST_F(StatusMenuX11Test, ABackslashIsShownAsTypedAndOnlyFolderNamesHaveTheirControlsWrittenOut)
{
    ASSERT_TRUE(startAccessibility());
    StatusMenu menu;
    StatusMenu::Contents contents;
    contents.recentNotes.append(
        recentNote(u"013456"_s, u"SMITH\\JONES \u202Etxt.exe"_s, u"Costs\\Fees"_s, u"Invoice 12\\2026"_s, 30));
    contents.drafts.append(NoteDraft{.contextSavePath = u"/m/020001 - BROWN\\GREEN - Lease"_s,
                                     .noteDescription = u"Invoice 12\\2026"_s,
                                     .bodyText = u"Paid 12\\2026 in full"_s,
                                     .updatedAt = QDateTime(QDate(2026, 1, 8), QTime(12, 30))});
    contents.now = QDateTime(QDate(2026, 1, 8), QTime(14, 30));
    menu.rebuild(contents);
    menu.setNewNoteFolder(u"013456 - SMITH\\JONES"_s);
    ASSERT_TRUE(openRecentNotes(menu));
    QMenu *recent = menu.recentNotesMenu();

    const QString title = u"013456 SMITH\\JONES \\u202etxt.exe \u2014 Costs\\Fees \u2014 Invoice 12\\2026 \u2014 "_s;
    const QStringList recentNotes = spokenItems(recent);
    const QStringList editNote = spokenItems(menu.editNoteMenu());
    ASSERT_FALSE(recentNotes.isEmpty());
    ASSERT_FALSE(editNote.isEmpty());
    EXPECT_TRUE(recentNotes.first().startsWith(title)) << recentNotes.first().toStdString();
    EXPECT_TRUE(editNote.first().startsWith(title)) << editNote.first().toStdString();
    const QStringList actions = spokenItems(recent->actions().first()->menu());
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions.at(1).startsWith(u"Edit: "_s + title)) << actions.at(1).toStdString();
    EXPECT_TRUE(spokenItems(menu.menu()).first().contains(u"in 013456 - SMITH\\JONES"_s))
        << spokenItems(menu.menu()).first().toStdString();
    const QStringList drafts = spokenItems(menu.draftsMenu());
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(drafts.first().toStdString(),
              "020001 \u2013 BROWN\\GREEN \u2014 Paid 12\\2026 in full \u2014 2 hours ago");

    saveScreenshot(menu.menu()->geometry().united(recent->geometry()).adjusted(-10, -10, 10, 10),
                   QStringLiteral("tray-menu-backslashes.png"));
    recent->hide();
    menu.menu()->hide();
}

} // namespace
