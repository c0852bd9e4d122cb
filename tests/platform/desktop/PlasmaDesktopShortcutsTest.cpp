#include "platform/desktop/PlasmaDesktopShortcuts.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

constexpr HotKeyModifiers Ctrl = HotKeyModifier::Control;
constexpr HotKeyModifiers Alt = HotKeyModifier::Alt;
constexpr HotKeyModifiers Shift = HotKeyModifier::Shift;
constexpr HotKeyModifiers Super = HotKeyModifier::Super;

TEST(PlasmaDesktopShortcutsTest, ReadsTheShortcutsInForceAndPassesOverTheRest)
{
    LogCapture log;
    const PlasmaDesktopShortcuts plasma(testsupport::sourcePath(u"platform/desktop/fixtures/kglobalshortcutsrc"_s));
    const QList<HotKeyCombination> held = plasma.heldCombinations();

    // Character keys only, each once; a default the user replaced (Meta+Q) and keys no shortcut of
    // ours can use (Alt+F4, Ctrl+F1, Meta+PgUp, Print) are not there.
    const QList<HotKeyCombination> expected{{'w', Super}, {'d', Super},      {'l', Super},
                                            {'1', Super}, {'t', Ctrl | Alt}, {'s', Super | Shift}};
    EXPECT_EQ(held.size(), expected.size());
    for (const HotKeyCombination &combination : expected)
        EXPECT_TRUE(held.contains(combination)) << char(combination.keysym) << int(combination.modifiers);

    EXPECT_TRUE(log.contains(u"\"Ctrl+Alt+Nonsense\" is not a shortcut"_s)) << log.messages().join('\n').toStdString();
    EXPECT_TRUE(log.contains(u"not an entry"_s));
}

TEST(PlasmaDesktopShortcutsTest, AMissingFileHoldsNothing)
{
    LogCapture log;
    testsupport::TempDir dir;
    EXPECT_TRUE(PlasmaDesktopShortcuts(dir.filePath(u"kglobalshortcutsrc"_s)).heldCombinations().isEmpty());
    EXPECT_TRUE(log.contains(u"No Plasma shortcuts to check"_s));
}

TEST(PlasmaDesktopShortcutsTest, ParsesShortcutsAsQtWritesThem)
{
    struct Case
    {
        const char *text;
        std::optional<HotKeyCombination> expected;
    };
    const Case cases[] = {
        {"Meta+Ctrl+Alt+N", HotKeyCombination{'n', Ctrl | Alt | Super}},
        {"Ctrl+Shift+Meta+0", HotKeyCombination{'0', Ctrl | Shift | Super}},
        {"Meta+,", HotKeyCombination{',', Super}},
        {"Alt+F4", HotKeyCombination{0, Alt}},
        {"Ctrl+A, Ctrl+B", HotKeyCombination{0, {}}}, // a chord
        {"Ctrl+Alt+Nonsense", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlasmaDesktopShortcuts::parseShortcut(QString::fromUtf8(c.text)), c.expected) << c.text;
}

} // namespace
