/*
 * Checks the text TrayMenuStyle::withShortcutText gives for menu items, and that StatusMenu's menu
 * draws with that style. The shortcut cases take their input from a real QMenu, so they start from
 * whatever the running Qt appends after the tab rather than from a string written here.
 */
#include "app/shell/TrayMenuStyle.h"

#include "app/shell/StatusMenu.h"

#include <QAction>
#include <QMenu>
#include <QStyleOptionMenuItem>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Gives the text QMenu hands its style for an item: the label, a tab and Qt's own shortcut text.
class OpenMenu : public QMenu
{
public:
    QString itemText(QAction *action) const
    {
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        return option.text;
    }
};

TEST(TrayMenuStyleTest, TheShortcutQtAppendsIsWrittenAsTheRestOfTheApplicationWritesIt)
{
    struct Case
    {
        QKeyCombination shortcut;
        const char *drawn;
    };
    const Case cases[] = {
        {Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::Key_N, "New File Note\tCtrl+Alt+Super+N"},
        {Qt::ShiftModifier | Qt::MetaModifier | Qt::Key_7, "New File Note\tShift+Super+7"},
        {Qt::ControlModifier | Qt::Key_Comma, "New File Note\tCtrl+,"},
    };
    for (const Case &c : cases) {
        OpenMenu menu;
        QAction *item = menu.addAction(QStringLiteral("New File Note"));
        item->setShortcut(QKeySequence(c.shortcut));
        EXPECT_EQ(TrayMenuStyle::withShortcutText(menu.itemText(item)), QString::fromUtf8(c.drawn));
    }
    // A tab alone does not make a shortcut: "Odd\tnot a key" comes back whole because what follows
    // the tab names no key.
    for (const char *unchanged : {"About Quillane", "Odd\tnot a key", ""})
        EXPECT_EQ(TrayMenuStyle::withShortcutText(QString::fromUtf8(unchanged)), QString::fromUtf8(unchanged));
}

TEST(TrayMenuStyleTest, TheTrayMenuDrawsWithIt)
{
    StatusMenu menu;
    // The cast gives null for a style of another type, so a menu left with the application's style
    // fails here.
    EXPECT_NE(dynamic_cast<TrayMenuStyle *>(menu.menu()->style()), nullptr);
}

} // namespace
