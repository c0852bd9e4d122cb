// Runs with GSETTINGS_BACKEND=memory over the schemas this machine has installed (the package
// gsettings-desktop-schemas), so what is read is GNOME's own defaults as a new user has them.

#include "platform/desktop/GnomeDesktopShortcuts.h"

#include <gtest/gtest.h>

#undef signals
#include <gio/gio.h>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

constexpr HotKeyModifiers Alt = HotKeyModifier::Alt;
constexpr HotKeyModifiers Shift = HotKeyModifier::Shift;
constexpr HotKeyModifiers Super = HotKeyModifier::Super;

TEST(GnomeDesktopShortcutsInstalledTest, ReadsTheWindowManagersDefaults)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.wm.keybindings", TRUE)
                                     : nullptr;
    if (!schema)
        GTEST_SKIP() << "gsettings-desktop-schemas is not installed";
    g_settings_schema_unref(schema);

    // Of its defaults only these hold a character key with our modifiers: the window menu
    // (<Alt>space), the input sources (<Super>space, <Shift><Super>space) and hiding (<Super>h).
    const QList<HotKeyCombination> held =
        GnomeDesktopShortcuts({u"org.gnome.desktop.wm.keybindings"_s}).heldCombinations();
    const QList<HotKeyCombination> expected{{' ', Alt}, {' ', Super}, {' ', Shift | Super}, {'h', Super}};
    for (const HotKeyCombination &combination : expected)
        EXPECT_TRUE(held.contains(combination)) << char(combination.keysym) << int(combination.modifiers);
    EXPECT_EQ(held.size(), expected.size());
}

} // namespace
