// Runs with GSETTINGS_BACKEND=memory and GSETTINGS_SCHEMA_DIR set to our compiled test copies of the
// keybinding schemas (mutter's left out), so what the test writes is what the reader finds.

#include "platform/desktop/GnomeDesktopShortcuts.h"
#include "platform/desktop/DesktopShortcutsSnapshot.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdio>

// GLib names a struct member "signals"; Qt's keyword macro must not rewrite it.
#undef signals
#include <gio/gio.h>

#include <vector>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

constexpr HotKeyModifiers Ctrl = HotKeyModifier::Control;
constexpr HotKeyModifiers Alt = HotKeyModifier::Alt;
constexpr HotKeyModifiers Shift = HotKeyModifier::Shift;
constexpr HotKeyModifiers Super = HotKeyModifier::Super;

const char *const kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
const char *const kCustomRoot = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

class GnomeDesktopShortcutsTest : public ::testing::Test
{
protected:
    ~GnomeDesktopShortcutsTest() override
    {
        // The memory backend lives as long as the process: each test starts from the defaults.
        for (const char *id : {"org.gnome.desktop.wm.keybindings", "org.gnome.shell.keybindings", kMediaKeys})
            resetAll(id, nullptr);
        for (const std::string &path : customPaths)
            resetAll(GnomeDesktopShortcuts::kCustomSchema, path.c_str());
    }

    static void resetAll(const char *schemaID, const char *path)
    {
        GSettings *settings = path ? g_settings_new_with_path(schemaID, path) : g_settings_new(schemaID);
        GSettingsSchema *schema = nullptr;
        g_object_get(settings, "settings-schema", &schema, nullptr);
        gchar **keys = g_settings_schema_list_keys(schema);
        for (gchar **key = keys; *key; ++key)
            g_settings_reset(settings, *key);
        g_strfreev(keys);
        g_settings_schema_unref(schema);
        g_object_unref(settings);
    }

    static void setList(const char *schemaID, const char *key, const std::vector<const char *> &values)
    {
        GSettings *settings = g_settings_new(schemaID);
        std::vector<const char *> strv = values;
        strv.push_back(nullptr);
        g_settings_set_strv(settings, key, strv.data());
        g_object_unref(settings);
    }

    // Custom keybindings at custom0/, custom1/… with the given bindings.
    void setCustom(const QStringList &bindings, const QStringList &extraPaths = {})
    {
        std::vector<std::string> paths;
        for (qsizetype i = 0; i < bindings.size(); ++i) {
            paths.push_back(std::string(kCustomRoot) + "custom" + std::to_string(i) + "/");
            GSettings *binding = g_settings_new_with_path(GnomeDesktopShortcuts::kCustomSchema, paths.back().c_str());
            g_settings_set_string(binding, "binding", bindings.at(i).toUtf8().constData());
            g_settings_set_string(binding, "command", "true");
            g_object_unref(binding);
        }
        customPaths = paths;
        for (const QString &extra : extraPaths)
            paths.push_back(extra.toStdString());
        std::vector<const char *> list;
        for (const std::string &path : paths)
            list.push_back(path.c_str());
        setList(kMediaKeys, GnomeDesktopShortcuts::kCustomListKey, list);
    }

    // The three schemas our test folder has, and one that no desktop installs.
    GnomeDesktopShortcuts gnome{{u"org.gnome.desktop.wm.keybindings"_s, u"org.gnome.shell.keybindings"_s,
                                 QString::fromLatin1(kMediaKeys), u"org.quillane.test.absent"_s}};
    std::vector<std::string> customPaths;
};

TEST_F(GnomeDesktopShortcutsTest, ParsesAcceleratorsAsGtkWritesThem)
{
    struct Case
    {
        const char *text;
        std::optional<HotKeyCombination> expected;
    };
    const Case cases[] = {
        {"<Primary><Alt>t", HotKeyCombination{'t', Ctrl | Alt}},
        {"<Control><Alt><Super>n", HotKeyCombination{'n', Ctrl | Alt | Super}},
        {"<Shift><Super>S", HotKeyCombination{'s', Shift | Super}},
        {"<super>1", HotKeyCombination{'1', Super}},
        {"<Ctrl>comma", HotKeyCombination{',', Ctrl}}, // character keys by their names
        {"<Super>period", HotKeyCombination{'.', Super}},
        {"<Super>space", HotKeyCombination{' ', Super}},
        {"<Primary>bracketleft", HotKeyCombination{'[', Ctrl}},
        {"<Alt>apostrophe", HotKeyCombination{'\'', Alt}},
        {"<Super>backslash", HotKeyCombination{'\\', Super}},
        {"<Super>grave", HotKeyCombination{'`', Super}},
        {"<Super>Comma", HotKeyCombination{0, Super}}, // X's names are written in their own case
        {"<Alt>F4", HotKeyCombination{0, Alt}},
        {"<Hyper>n", HotKeyCombination{0, {}}}, // a modifier ours never carry
        {"n", HotKeyCombination{'n', {}}},
        {"<Bogus>n", std::nullopt},
        {"<Super", std::nullopt},
        {"<Super>", std::nullopt},
        {"Ctrl+Alt+T", std::nullopt},
        {"<Super>é", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GnomeDesktopShortcuts::parseAccelerator(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(GnomeDesktopShortcutsTest, ReadsEverySchemaAndTheCustomKeybindings)
{
    LogCapture log;
    setList("org.gnome.desktop.wm.keybindings", "show-desktop", {"<Super>d", "disabled"});
    setList("org.gnome.shell.keybindings", "toggle-message-tray", {"not an accelerator", "<Super>v"});
    setCustom({u"<Primary><Alt><Super>n"_s, u""_s, u"<Super>Return"_s},
              {u"/no/trailing/slash"_s, QString::fromLatin1(kCustomRoot) + u"unset/"_s});

    const QList<HotKeyCombination> held = gnome.heldCombinations();
    const QList<HotKeyCombination> expected{
        {'h', Super},              // window manager, default
        {'d', Super},              // window manager, set by the user
        {'v', Super},              // the shell, beside a value that can't be read
        {'1', Super},              // the shell, default
        {'l', Super},              // media keys, a list
        {'t', Ctrl | Alt},         // media keys, an older single string
        {'n', Ctrl | Alt | Super}, // a custom keybinding
    };
    EXPECT_EQ(held.size(), expected.size());
    for (const HotKeyCombination &combination : expected)
        EXPECT_TRUE(held.contains(combination)) << char(combination.keysym) << int(combination.modifiers);
    // Named keys (Alt+F4, Super+Home, Shift+Print, Super+Return) can't clash with ours.
    EXPECT_FALSE(held.contains(HotKeyCombination{'m', Super})); // replaced by the user

    const QString logged = log.messages().join(u'\n');
    EXPECT_TRUE(logged.contains(u"\"not an accelerator\" is not an accelerator"_s)) << logged.toStdString();
    EXPECT_TRUE(logged.contains(u"No schema org.quillane.test.absent"_s)) << logged.toStdString();
    EXPECT_TRUE(logged.contains(u"\"/no/trailing/slash\": not a settings path"_s)) << logged.toStdString();
}

TEST_F(GnomeDesktopShortcutsTest, NothingSetAndNothingInstalledHoldNothing)
{
    LogCapture log;
    setList("org.gnome.desktop.wm.keybindings", "minimize", {});
    setList("org.gnome.shell.keybindings", "toggle-message-tray", {});
    setList("org.gnome.shell.keybindings", "switch-to-application-1", {});
    setList(kMediaKeys, "screensaver", {});
    {
        GSettings *media = g_settings_new(kMediaKeys);
        g_settings_set_string(media, "terminal", "");
        g_object_unref(media);
    }
    EXPECT_TRUE(gnome.heldCombinations().isEmpty());
    EXPECT_TRUE(GnomeDesktopShortcuts({u"org.quillane.test.absent"_s}).heldCombinations().isEmpty());
    EXPECT_TRUE(log.contains(u"No schema org.quillane.test.absent"_s));
}

TEST_F(GnomeDesktopShortcutsTest, ThousandsOfCustomKeybindingsAreReadQuickly)
{
    QStringList bindings;
    for (int i = 0; i < 3000; ++i)
        bindings.append(i == 2999 ? u"<Super><Alt>k"_s : u"<Super>F%1"_s.arg(i % 12 + 1));
    setCustom(bindings);

    QElapsedTimer timer;
    timer.start();
    const QList<HotKeyCombination> held = gnome.heldCombinations();
    const qint64 elapsed = timer.elapsed();
    EXPECT_TRUE(held.contains(HotKeyCombination{'k', Super | Alt}));
    // Read at each registration and at each recorded key; a Debug build on a busy machine stays
    // well inside this.
    EXPECT_LT(elapsed, 1000) << "3000 custom keybindings took " << elapsed << " ms";
    std::printf("3000 custom keybindings read in %lld ms\n", static_cast<long long>(elapsed));
}

TEST_F(GnomeDesktopShortcutsTest, CustomKeybindingsPastTheLimitAreNotRead)
{
    LogCapture log;
    // 100,000 listed: only the first 10,000 paths are opened.
    QStringList bindings(DesktopShortcuts::kMaxEntries + 1);
    bindings.front() = u"<Super><Alt>j"_s;
    bindings.back() = u"<Super><Alt>k"_s;
    QStringList extra;
    for (int i = DesktopShortcuts::kMaxEntries + 1; i < 100000; ++i)
        extra.append(QString::fromLatin1(kCustomRoot) + u"custom%1/"_s.arg(i));
    setCustom(bindings, extra);

    const QList<HotKeyCombination> held = gnome.heldCombinations();
    EXPECT_TRUE(held.contains(HotKeyCombination{'j', Super | Alt}));
    EXPECT_FALSE(held.contains(HotKeyCombination{'k', Super | Alt}));
    EXPECT_TRUE(log.contains(u"100000 custom shortcuts: only the first 10000 are read"_s));
}

TEST_F(GnomeDesktopShortcutsTest, TheSnapshotFollowsTheSettings)
{
    DesktopShortcutsSnapshot snapshot(std::make_shared<GnomeDesktopShortcuts>(gnome));
    ASSERT_TRUE(testsupport::waitUntil([&] { return snapshot.isRead(); }));
    EXPECT_TRUE(snapshot.holds({'h', Super}));
    EXPECT_FALSE(snapshot.holds({'d', Super}));

    // GSettings tells of each change; nothing is read in between.
    setList("org.gnome.desktop.wm.keybindings", "show-desktop", {"<Super>d"});
    EXPECT_TRUE(testsupport::waitUntil([&] { return snapshot.holds({'d', Super}); }));
    setList("org.gnome.desktop.wm.keybindings", "minimize", {});
    EXPECT_TRUE(testsupport::waitUntil([&] { return !snapshot.holds({'h', Super}); }));
    // A custom keybinding added to the list.
    setCustom({u"<Primary><Alt>period"_s});
    EXPECT_TRUE(testsupport::waitUntil([&] { return snapshot.holds({'.', Ctrl | Alt}); }));
}

} // namespace
