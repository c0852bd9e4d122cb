/*
 * Presses real keys through xdotool on a test X server and counts how often the shortcut's
 * callback runs. The fixture wires settings and an X11 facility into one manager; configure reads
 * the settings, registers the combination and leaves the outcome in status. Key events arrive
 * asynchronously, so the tests wait on counters instead of checking them at once.
 */
#include "platform/desktop/X11HotKeyFacility.h"
#include "app/desktop/KeyboardShortcutManager.h"
#include "app/settings/AppSettings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <gtest/gtest.h>

using namespace quillane;
using namespace x11test;

namespace {

class HotKeyTest : public X11Test
{
protected:
    // The order of these members matters: each is built from the ones above it and destroyed
    // before them.
    FakePreferenceStore store;
    AppSettings settings{store, nullptr};
    X11HotKeyFacility facility;
    KeyboardShortcutManager manager{settings, facility};
    int fired = 0;
};

TEST_F(HotKeyTest, TheGrabbedCombinationFiresWithAndWithoutTheLockKeys)
{
    manager.configure([this] { ++fired; });
    ASSERT_EQ(manager.status(), KeyboardShortcutManager::Status::active);

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+super+n"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return fired == 1; }));

    // X11 grabs match modifiers exactly and a lock key adds its own bit, so a plain grab would
    // miss these presses. Pressing the lock again turns it off for the next round; two rounds take
    // fired from 1 to 3.
    for (const char *lock : {"Num_Lock", "Caps_Lock"}) {
        ASSERT_TRUE(xdotool({"key", lock}));
        ASSERT_TRUE(xdotool({"key", "ctrl+alt+super+n"}));
        ASSERT_TRUE(xdotool({"key", lock}));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return fired == 3; }));

    // Another key with the same modifiers is not ours; a sentinel shows that its event has passed.
    int sentinel = 0;
    auto other = facility.registerHotKey({'k', HotKeyModifier::Control | HotKeyModifier::Alt}, [&] { ++sentinel; });
    ASSERT_TRUE(other);
    manager.tearDown();
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+super+n", "ctrl+alt+k"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sentinel == 1; }));
    EXPECT_EQ(fired, 3);
}

TEST_F(HotKeyTest, ACombinationHeldByAnotherClientIsUnavailableAndSettingsStay)
{
    {
        // The block ends this client's life, which frees the combination for the second configure
        // below.
        OtherClient other;
        ASSERT_TRUE(other.grab('m', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4));
        settings.setKeyboardShortcutKey("m");
        settings.setKeyboardShortcutModifiers(11);
        manager.configure([this] { ++fired; });
        EXPECT_EQ(manager.status(), KeyboardShortcutManager::Status::unavailable);
        EXPECT_EQ(settings.keyboardShortcutKey(), "m");
        EXPECT_EQ(settings.keyboardShortcutModifiers(), 11);
    }
    // Once the other program lets go, the same combination registers.
    manager.configure(manager.onShortcutTriggered());
    EXPECT_EQ(manager.status(), KeyboardShortcutManager::Status::active);
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+super+m"}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return fired == 1; }));
}

} // namespace
