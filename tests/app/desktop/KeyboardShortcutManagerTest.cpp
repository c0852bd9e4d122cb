/*
 * Covers the rules for the global shortcut and the life of its registration. The first tests check
 * which keys and modifiers count, what the desktop reserves and how the stored shortcut is shown.
 * The fixture tests then drive a manager against a fake hot-key facility: configure takes the
 * shortcut from the settings, repairs what can't work and registers it, and until then
 * updateShortcut does nothing. releaseRegistration lets go of the keys but keeps the action, while
 * tearDown drops both. Where a desktop snapshot is given, it is read asynchronously, and a later
 * change in it can take the live registration away or give it back.
 */
#include "app/desktop/KeyboardShortcutManager.h"
#include "app/settings/AppSettings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeDesktopShortcuts.h"
#include "tests/support/fakes/FakeHotKeyFacility.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QCoreApplication>

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillane;
using KSM = KeyboardShortcutManager;

namespace {

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;
// Shown as Super in the display text. In the stored mask the bits are 1 for Control, 2 for Alt, 4
// for Shift and 8 for this one, so the default 11 is 1 + 2 + 8.
constexpr auto Cmd = Qt::MetaModifier;

TEST(ShortcutRules, KeyTableHoldsLettersAndMainRowDigitsOnly)
{
    struct Case
    {
        QString name;
        std::optional<quint32> keysym;
    };
    // A letter's keysym is its lower-case code, so "N" and "n" both give 'n'. Longer names such as
    // "space" and "f1" find nothing, nor does a single character outside a to z and 0 to 9, such
    // as "é".
    const Case cases[] = {{"n", 'n'}, {"N", 'n'},    {"a", 'a'}, {"z", 'z'}, {"0", '0'}, {"9", '9'}, {"", {}},
                          {" ", {}},  {"space", {}}, {",", {}},  {"f1", {}}, {"é", {}},  {"nn", {}}};
    for (const Case &c : cases) {
        const auto key = KSM::keyNamed(c.name);
        // Must stop the test on a mismatch, because the expected keysym is dereferenced whenever a
        // key was found.
        ASSERT_EQ(key.has_value(), c.keysym.has_value()) << c.name.toStdString();
        if (key) {
            EXPECT_EQ(key->keysym, *c.keysym) << c.name.toStdString();
        }
    }
}

TEST(ShortcutRules, MaskAndFlagsAreInversesAndAnEmptyMaskMeansTheDefault)
{
    // 1 to 15 are all the non-empty sets of the four bits. 0 is left out because it can't
    // round-trip: it turns into the default modifiers, whose mask is 11.
    for (int mask = 1; mask < 16; ++mask)
        EXPECT_EQ(KSM::modifierBitmask(KSM::modifierFlags(mask)), mask) << mask;
    EXPECT_EQ(KSM::modifierFlags(0), Ctrl | Alt | Cmd);
    EXPECT_EQ(KSM::modifierFlags(16), Ctrl | Alt | Cmd); // no known bit
    // The keypad modifier has no bit in the mask and is dropped.
    EXPECT_EQ(KSM::modifierBitmask(Ctrl | Alt | Cmd | Qt::KeypadModifier), 11);
}

TEST(ShortcutRules, ValidityNeedsAKeyAndControlOptionOrCommand)
{
    EXPECT_TRUE(KSM::isValidCombination(KSM::keyNamed("n"), Cmd));
    // Shift may accompany another modifier but doesn't count on its own.
    EXPECT_TRUE(KSM::isValidCombination(KSM::keyNamed("n"), Alt | Shift));
    EXPECT_FALSE(KSM::isValidCombination(KSM::keyNamed("n"), Shift));
    EXPECT_FALSE(KSM::isValidCombination(KSM::keyNamed("n"), {}));
    // An unknown name gives an empty key, which is invalid whatever the modifiers.
    EXPECT_FALSE(KSM::isValidCombination(KSM::keyNamed("space"), Cmd));
}

TEST(ShortcutRules, ReservedShortcutsAreTheOnesTheDesktopHolds)
{
    FakePreferenceStore store;
    AppSettings settings{store, nullptr};
    FakeHotKeyFacility facility;
    const auto desktop = std::make_shared<FakeDesktopShortcuts>();
    desktop->setHeld({{'q', HotKeyModifier::Super},
                      {',', HotKeyModifier::Super | HotKeyModifier::Shift},
                      {' ', HotKeyModifier::Super},
                      {'l', HotKeyModifier::Control | HotKeyModifier::Alt}});
    const DesktopShortcutsSnapshot snapshot(desktop);
    // The snapshot is filled asynchronously; asked earlier, it would not yet know the held
    // shortcuts.
    ASSERT_TRUE(testsupport::waitUntil([&] { return snapshot.isRead(); }));
    const KSM manager{settings, facility, &snapshot};
    struct Case
    {
        QString name;
        Qt::KeyboardModifiers flags;
        bool reserved;
    };
    // The modifiers must match exactly: holding Super+Q reserves neither Shift+Super+Q nor
    // Ctrl+Super+Q. Comma and space can be reserved although the key table has neither, but space
    // only as the character " ", not as the word.
    const Case cases[] = {
        {"q", Cmd, true},         {"Q", Cmd, true},  {"q", Cmd | Shift, false}, {"q", Ctrl | Cmd, false},
        {",", Cmd | Shift, true}, {",", Cmd, false}, {" ", Cmd, true},          {"l", Ctrl | Alt, true},
        {"l", Ctrl, false},       {"w", Cmd, false}, {"space", Cmd, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(manager.isReservedShortcut(c.name, c.flags), c.reserved) << c.name.toStdString() << int(c.flags);

    // Without a reader of the desktop (neither GNOME nor Plasma) nothing is reserved up front.
    const KSM elsewhere{settings, facility};
    EXPECT_FALSE(elsewhere.isReservedShortcut("q", Cmd));
}

TEST(ShortcutRules, DisplayStringOfTheSettingsReadsTheirStoredForm)
{
    // The settings' stored form: a mask without a known modifier bit reads as the default's.
    FakePreferenceStore store;
    AppSettings settings{store, nullptr};
    struct Case
    {
        int modifiers;
        const char *key;
        const char *text;
    };
    // 12 is 4 + 8, hence Shift+Super. In the last case the mask 15 is valid but the key isn't, and
    // then the modifiers fall back to the default together with the key.
    for (const Case &c :
         {Case{11, "n", "Ctrl+Alt+Super+N"}, Case{12, "k", "Shift+Super+K"}, Case{1, "1", "Ctrl+1"},
          Case{0, "n", "Ctrl+Alt+Super+N"}, Case{16, "n", "Ctrl+Alt+Super+N"}, Case{15, "ß", "Ctrl+Alt+Super+N"}}) {
        settings.setKeyboardShortcutModifiers(c.modifiers);
        settings.setKeyboardShortcutKey(QString::fromUtf8(c.key));
        EXPECT_EQ(KSM::displayString(settings), QString::fromUtf8(c.text)) << c.modifiers;
    }
}

TEST(ShortcutRules, TheStoredShortcutIsShownAsTheKeyItRegisters)
{
    // A stored key the shortcut can't use is shown as the default it is repaired to, never as the
    // key its upper case looks like.
    struct Case
    {
        QString key;
        int mask;
        const char *shown;
    };
    const Case cases[] = {
        {"n", 11, "Ctrl+Alt+Super+N"}, {"K", 0, "Ctrl+Alt+Super+K"},  {"k", 12, "Shift+Super+K"},
        {"1", 16, "Ctrl+Alt+Super+1"}, {"ı", 11, "Ctrl+Alt+Super+N"}, {"ß", 8, "Ctrl+Alt+Super+N"},
        {"j", 4, "Ctrl+Alt+Super+N"},  {"", 11, "Ctrl+Alt+Super+N"},  {"space", 8, "Ctrl+Alt+Super+N"},
    };
    for (const Case &c : cases) {
        // A fresh store for each case, so no stored key or mask carries over.
        FakePreferenceStore store;
        AppSettings settings{store, nullptr};
        settings.setKeyboardShortcutKey(c.key);
        settings.setKeyboardShortcutModifiers(c.mask);
        EXPECT_EQ(KSM::displayString(settings), QString::fromUtf8(c.shown)) << c.key.toStdString() << ' ' << c.mask;
    }
}

TEST(ShortcutRules, HotKeyFormUsesControlAltShiftSuper)
{
    const auto combination = KSM::hotKeyCombination(*KSM::keyNamed("n"), Ctrl | Alt | Shift | Cmd);
    EXPECT_EQ(combination.keysym, quint32('n'));
    EXPECT_EQ(combination.modifiers,
              HotKeyModifier::Control | HotKeyModifier::Alt | HotKeyModifier::Shift | HotKeyModifier::Super);
}

// The members build on each other in this order: the settings use the store, and the manager uses
// the settings and the facility.
class ShortcutManagerTest : public ::testing::Test
{
protected:
    // The key must be one the table knows, since the look-up result is dereferenced unchecked.
    HotKeyCombination combo(const char *key, int mask) const
    {
        return KSM::hotKeyCombination(*KSM::keyNamed(key), KSM::modifierFlags(mask));
    }

    FakePreferenceStore store;
    AppSettings settings{store, nullptr};
    FakeHotKeyFacility facility;
    KSM manager{settings, facility};
    int fired = 0;
    std::function<void()> action = [this] { ++fired; };
};

TEST_F(ShortcutManagerTest, ShowsDisabledUntilConfiguredThenRegistersTheDefault)
{
    EXPECT_EQ(manager.status(), KSM::Status::disabled);
    QSignalSpy changes(&manager, &KSM::statusChanged);
    manager.configure(action);
    EXPECT_EQ(manager.status(), KSM::Status::active);
    // Disabled to active is reported as one change, with no state in between.
    EXPECT_EQ(changes.count(), 1);
    ASSERT_TRUE(facility.press(combo("n", 11)));
    EXPECT_EQ(fired, 1);
}

TEST_F(ShortcutManagerTest, CombinationsThatCantWorkAreRepairedToTheDefault)
{
    struct Case
    {
        QString key;
        int mask;
    };
    // Each pair fails for one reason: "space", ",", the empty name and "f5" are no usable keys,
    // and 4 is Shift alone. Key and mask are both written back, even where only one was wrong.
    const Case cases[] = {{"space", 8}, {",", 8}, {"n", 4}, {"", 11}, {"f5", 3}};
    for (const Case &c : cases) {
        settings.setKeyboardShortcutKey(c.key);
        settings.setKeyboardShortcutModifiers(c.mask);
        manager.configure(action);
        EXPECT_EQ(settings.keyboardShortcutKey(), "n") << c.key.toStdString();
        EXPECT_EQ(settings.keyboardShortcutModifiers(), 11) << c.key.toStdString();
        // Comparing the whole list also shows that configuring again replaces the registration of
        // the round before instead of adding a second one.
        EXPECT_EQ(facility.liveRegistrations(), QList<HotKeyCombination>{combo("n", 11)}) << c.key.toStdString();
    }
}

TEST_F(ShortcutManagerTest, StoredKeyMatchesWithoutCaseAndMaskZeroMeansDefaultModifiers)
{
    settings.setKeyboardShortcutKey("K");
    settings.setKeyboardShortcutModifiers(0);
    manager.configure(action);
    EXPECT_EQ(facility.liveRegistrations(), QList<HotKeyCombination>{combo("k", 11)});
    EXPECT_EQ(settings.keyboardShortcutKey(), "K"); // valid, so left as stored
}

TEST_F(ShortcutManagerTest, RefusedCombinationIsUnavailableAndSettingsStay)
{
    settings.setKeyboardShortcutKey("j");
    settings.setKeyboardShortcutModifiers(9);
    // 9 is Control and Super, a valid choice. A refusal by the facility is therefore not repaired:
    // the user's setting stays and only the status tells that it doesn't work.
    facility.refuse(combo("j", 9));
    manager.configure(action);
    EXPECT_EQ(manager.status(), KSM::Status::unavailable);
    EXPECT_FALSE(manager.hasRegistration());
    EXPECT_EQ(settings.keyboardShortcutKey(), "j");
    EXPECT_EQ(settings.keyboardShortcutModifiers(), 9);
}

TEST_F(ShortcutManagerTest, ACombinationTheDesktopHoldsIsUnavailableWithoutATestGrab)
{
    // GNOME's and Plasma's daemons often take their shortcuts without an X grab: the test grab
    // would succeed and the shortcut would never fire.
    const auto desktop = std::make_shared<FakeDesktopShortcuts>();
    desktop->setHeld({combo("n", 11)});
    const DesktopShortcutsSnapshot snapshot(desktop);
    ASSERT_TRUE(testsupport::waitUntil([&] { return snapshot.isRead(); }));
    KSM onGnome{settings, facility, &snapshot};
    QSignalSpy changes(&onGnome, &KSM::statusChanged);
    onGnome.configure(action);
    EXPECT_EQ(onGnome.status(), KSM::Status::unavailable);
    EXPECT_FALSE(onGnome.hasRegistration());
    // The snapshot is consulted before the facility, so a held combination never reaches a test
    // registration.
    EXPECT_EQ(facility.testRegistrationCount(), 0);
    EXPECT_EQ(changes.count(), 1);

    // A combination the desktop left free is registered as before.
    onGnome.updateShortcut("k", 11);
    EXPECT_EQ(onGnome.status(), KSM::Status::active);
    EXPECT_EQ(facility.liveRegistrations(), QList<HotKeyCombination>{combo("k", 11)});

    // The desktop takes it meanwhile: the live shortcut gives way without a call of ours, and
    // the desktop is read once per change, not once per registration.
    desktop->setHeld({combo("n", 11), combo("k", 11)});
    ASSERT_TRUE(testsupport::waitUntil([&] { return onGnome.status() == KSM::Status::unavailable; }));
    EXPECT_TRUE(facility.liveRegistrations().isEmpty());
    onGnome.updateShortcut("k", 11);
    onGnome.updateShortcut("n", 11);
    // One reading when the snapshot was created and one for the change; the two updates just
    // before used what was already read.
    EXPECT_EQ(desktop->reads(), 2);

    // …and gives it back.
    onGnome.updateShortcut("k", 11);
    // The update to "k" has to come first, because the last one had asked for "n", which the
    // desktop still holds.
    desktop->setHeld({combo("n", 11)});
    ASSERT_TRUE(testsupport::waitUntil([&] { return onGnome.status() == KSM::Status::active; }));
    EXPECT_EQ(facility.liveRegistrations(), QList<HotKeyCombination>{combo("k", 11)});
}

TEST_F(ShortcutManagerTest, TheStartDoesNotWaitForTheDesktopsShortcuts)
{
    // The snapshot's first reading comes in after the start has registered the shortcut.
    const auto desktop = std::make_shared<FakeDesktopShortcuts>();
    desktop->setHeld({combo("n", 11)});
    const DesktopShortcutsSnapshot snapshot(desktop);
    KSM onPlasma{settings, facility, &snapshot};
    onPlasma.configure(action);
    // Nothing has run the event loop since the snapshot was created. A wait placed before this
    // line would let the reading in and spoil the case.
    ASSERT_FALSE(snapshot.isRead());
    EXPECT_EQ(onPlasma.status(), KSM::Status::active);
    ASSERT_TRUE(testsupport::waitUntil([&] { return onPlasma.status() == KSM::Status::unavailable; }));
    EXPECT_TRUE(facility.liveRegistrations().isEmpty());

    // While the recorder holds the shortcut released, a change registers nothing behind its back.
    onPlasma.updateShortcut("k", 11);
    onPlasma.releaseRegistration();
    desktop->setHeld({combo("k", 11)});
    // Waits on the snapshot because the manager is expected not to react, so its status can't show
    // that the change arrived. Processing events afterwards gives a wrong reaction the chance to
    // appear.
    ASSERT_TRUE(testsupport::waitUntil([&] { return snapshot.holds(combo("k", 11)); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(facility.liveRegistrations().isEmpty());
    EXPECT_EQ(onPlasma.status(), KSM::Status::active);
}

TEST_F(ShortcutManagerTest, TurnedOffMakesNoTestRegistration)
{
    manager.configure(action);
    settings.setGlobalShortcutEnabled(false);
    manager.configure(action);
    EXPECT_EQ(manager.status(), KSM::Status::disabled);
    // The one test registration comes from the first configure; the second, with the shortcut
    // turned off, adds none and removes the live one.
    EXPECT_EQ(facility.testRegistrationCount(), 1);
    EXPECT_TRUE(facility.liveRegistrations().isEmpty());
    // The action survives being turned off, so the shortcut can be configured with it again.
    EXPECT_TRUE(manager.onShortcutTriggered());
}

TEST_F(ShortcutManagerTest, UpdateBeforeConfigureDoesNothingAfterwardItReplacesTheShortcut)
{
    // Shift alone would call for a repair, so the unchanged mask below shows that the call returns
    // before touching the settings.
    manager.updateShortcut("x", 4);
    EXPECT_EQ(manager.status(), KSM::Status::disabled);
    EXPECT_EQ(settings.keyboardShortcutModifiers(), 11); // not repaired either
    EXPECT_EQ(facility.testRegistrationCount(), 0);

    manager.configure(action);
    manager.updateShortcut("x", 3);
    EXPECT_EQ(facility.liveRegistrations(), QList<HotKeyCombination>{combo("x", 3)});
    // The old combination must be gone, or both would fire the action.
    EXPECT_FALSE(facility.press(combo("n", 11)));
    facility.press(combo("x", 3));
    EXPECT_EQ(fired, 1);

    manager.updateShortcut("x", 4); // shift only: repaired
    EXPECT_EQ(facility.liveRegistrations(), QList<HotKeyCombination>{combo("n", 11)});
    EXPECT_EQ(settings.keyboardShortcutKey(), "n");
}

TEST_F(ShortcutManagerTest, RecordingReleasesAndTearDownForgetsTheAction)
{
    manager.configure(action);
    manager.releaseRegistration();
    EXPECT_FALSE(facility.press(combo("n", 11)));
    EXPECT_EQ(manager.status(), KSM::Status::active); // recording doesn't change the status
    // The manager hands back the action it kept through the recording, which is how the shortcut
    // resumes with the same effect.
    manager.configure(manager.onShortcutTriggered());
    EXPECT_TRUE(facility.press(combo("n", 11)));
    manager.tearDown();
    EXPECT_FALSE(facility.press(combo("n", 11)));
    EXPECT_FALSE(manager.onShortcutTriggered());
    // Only the press after the second configure counted; the ones during recording and after the
    // tear-down met no registration.
    EXPECT_EQ(fired, 1);
}

} // namespace
