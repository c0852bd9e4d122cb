/*
 * Checks the text shown for a shortcut, built from a key and its modifiers, both as one string and
 * as the list of its keys. The modifiers come out in a fixed order, whatever order they are
 * combined in.
 */
#include "app/widgets/ShortcutText.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Cmd = Qt::MetaModifier;

TEST(ShortcutText, DisplayStringWritesTheModifiersAsTheDesktopNamesThem)
{
    EXPECT_EQ(ShortcutText::displayString("n", Ctrl | Alt | Cmd), "Ctrl+Alt+Super+N");
    EXPECT_EQ(ShortcutText::displayString("N", Ctrl | Alt | Shift | Cmd), "Ctrl+Alt+Shift+Super+N");
    // A space character is spelled out as Space, while the word "space" is merely put in capitals
    // like a letter.
    EXPECT_EQ(ShortcutText::displayString(" ", Cmd), "Super+Space");
    EXPECT_EQ(ShortcutText::displayString("space", Cmd), "Super+SPACE");
    EXPECT_EQ(ShortcutText::displayString(",", Cmd | Shift), "Shift+Super+,");
    EXPECT_EQ(ShortcutText::displayString("1", Ctrl), "Ctrl+1");
}

TEST(ShortcutText, DisplayPartsAreTheKeysOfTheDisplayString)
{
    EXPECT_EQ(ShortcutText::displayParts("f", Ctrl | Alt), (QStringList{"Ctrl", "Alt", "F"}));
    EXPECT_EQ(ShortcutText::displayParts(QKeyCombination(Ctrl, Qt::Key_Return)), (QStringList{"Ctrl", "Return"}));
    EXPECT_EQ(ShortcutText::displayString(QKeyCombination(Qt::Key_Escape)), "Esc");
}

} // namespace
