/*
 * Checks how a shortcut is recorded, on the recorder alone and through the settings pane that
 * shows it. A test starts a recording, feeds it Qt keys, and compares the recorder's state and
 * hint, the stored key and modifier mask, the registration at the fake facility and what the pane
 * shows. Starting a recording releases the global shortcut; ending it, by an accepted key, Escape,
 * a stop or the pane's destruction, registers the stored one again. Another group covers the
 * panel-key rows, whose caps and accessible names must agree.
 */
#include "app/settings-window/ShortcutRecorder.h"
#include "app/settings-window/ShortcutsSettingsPane.h"
#include "app/widgets/StatusLabel.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace quillane;
using namespace quillane::testing;

namespace {

// The Super key reaches Qt as MetaModifier, so kCmd here pairs with HotKeyModifier::Super in the
// expectations.
constexpr Qt::KeyboardModifiers kCmd = Qt::MetaModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
// The settings store the modifiers as a bit mask: Ctrl is 1, Alt 2, Shift 4 and Super 8. The
// default is therefore key n with 1 + 2 + 8 = 11, the number the tests compare against.
const HotKeyCombination kDefault{'n', HotKeyModifier::Control | HotKeyModifier::Alt | HotKeyModifier::Super};

// Tests begin with the default combination registered, because SetUp configures the manager over
// fresh settings. The recorder works on the harness's settings and manager, so it is declared
// after the harness and destroyed before it.
class ShortcutRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override { harness.configureShortcut(); }
    SettingsHarness harness;
    ShortcutRecorder recorder{harness.settings, harness.shortcuts};
};

TEST_F(ShortcutRecorderTest, RefusedKeysExplainWhyAndStoreNothing)
{
    // What this desktop keeps for itself.
    harness.setDesktopHeld({{'q', HotKeyModifier::Super},
                            {'q', HotKeyModifier::Shift | HotKeyModifier::Super},
                            {',', HotKeyModifier::Super},
                            {' ', HotKeyModifier::Super},
                            {'t', HotKeyModifier::Control | HotKeyModifier::Alt}});
    // Taken after setDesktopHeld(), whose change causes a read of its own; from here on the count
    // must stand still.
    const int readsBefore = harness.desktop->reads();
    // The expected hints also fix which refusal wins. Super+comma is neither letter nor digit, yet
    // it reports the desktop's hold, which takes precedence over the kind of key. Alt+Super+/ is
    // not in the held list and gets the letter-or-number hint.
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *hint;
    } cases[] = {
        {"N alone", Qt::Key_N, {}, "Shortcut must include Ctrl, Alt or Super."},
        {"Shift+N", Qt::Key_N, kShift, "Shortcut must include Ctrl, Alt or Super."},
        {"Super+Q", Qt::Key_Q, kCmd, "Super+Q is reserved by the desktop — choose another shortcut."},
        {"Shift+Super+Q", Qt::Key_Q, kShift | kCmd,
         "Shift+Super+Q is reserved by the desktop — choose another shortcut."},
        {"Super+comma", Qt::Key_Comma, kCmd, "Super+, is reserved by the desktop — choose another shortcut."},
        {"Super+Space", Qt::Key_Space, kCmd, "Super+Space is reserved by the desktop — choose another shortcut."},
        {"Ctrl+Alt+T", Qt::Key_T, kCtrl | kAlt, "Ctrl+Alt+T is reserved by the desktop — choose another shortcut."},
        {"Ctrl+Alt+F5", Qt::Key_F5, kCtrl | kAlt, "Use a letter (A–Z) or number key."},
        {"Super+Up", Qt::Key_Up, kCmd, "Use a letter (A–Z) or number key."},
        {"Alt+Super+/", Qt::Key_Slash, kAlt | kCmd, "Use a letter (A–Z) or number key."},
        {"dead key", Qt::Key_Dead_Acute, kCtrl | kAlt, "Use a letter (A–Z) or number key."},
        {"AltGr character", Qt::Key_At, kCtrl | kAlt, "Use a letter (A–Z) or number key."},
        {"a shifted symbol that is no digit", Qt::Key_Plus, kShift | kCtrl, "Use a letter (A–Z) or number key."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder.startRecording();
        recorder.handleKey(c.key, c.modifiers);
        EXPECT_TRUE(recorder.isRecording());
        EXPECT_EQ(recorder.hint().value_or(""), QString::fromUtf8(c.hint));
        EXPECT_EQ(harness.settings.keyboardShortcutKey(), "n");
        EXPECT_EQ(harness.settings.keyboardShortcutModifiers(), 11);
        EXPECT_FALSE(harness.shortcuts.hasRegistration()); // released while recording
        // Lets the manager register again, so that the next round's check of hasRegistration()
        // sees a fresh release and not one left over from this round.
        recorder.stopRecording();
    }
    // Each key is checked against the snapshot: the desktop's file or settings are not read again.
    EXPECT_EQ(harness.desktop->reads(), readsBefore);
}

TEST_F(ShortcutRecorderTest, AcceptedKeysAreStoredRegisteredAndEndTheRecording)
{
    // Each mask is a sum of bits: Shift+Super+W gives 4 + 8 = 12, Ctrl+Alt+7 gives 1 + 2 = 3. With
    // Shift held the 1 key can arrive as an exclamation mark, which is stored as key 1 with 1 + 4
    // = 5. Keypad and group-switch flags add nothing, so Ctrl+J stays 1.
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *storedKey;
        int mask;
    } cases[] = {
        {"Shift+Super+W", Qt::Key_W, kShift | kCmd, "w", 12},
        {"Ctrl+Alt+Super+N", Qt::Key_N, kCtrl | kAlt | kCmd, "n", 11},
        {"Ctrl+Alt+7", Qt::Key_7, kCtrl | kAlt, "7", 3},
        {"Shift+Ctrl+1 arriving as !", Qt::Key_Exclam, kShift | kCtrl, "1", 5},
        {"keypad and lock flags are ignored", Qt::Key_J, kCtrl | Qt::KeypadModifier | Qt::GroupSwitchModifier, "j", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Turned off in each round, so that globalShortcutEnabled() being true at the end can only
        // come from the accepted key.
        harness.settings.setGlobalShortcutEnabled(false);
        recorder.startRecording();
        recorder.handleKey(Qt::Key_N, {}); // a refusal first: the hint goes on acceptance
        recorder.handleKey(c.key, c.modifiers);
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_FALSE(recorder.hint().has_value());
        EXPECT_EQ(harness.settings.keyboardShortcutKey(), c.storedKey);
        EXPECT_EQ(harness.settings.keyboardShortcutModifiers(), c.mask);
        EXPECT_TRUE(harness.settings.globalShortcutEnabled());
        EXPECT_TRUE(harness.shortcuts.hasRegistration());
        EXPECT_EQ(harness.shortcuts.status(), KeyboardShortcutManager::Status::active);
    }
}

TEST_F(ShortcutRecorderTest, EscapeAndLoneModifiers)
{
    recorder.startRecording();
    recorder.handleKey(Qt::Key_N, {});
    recorder.handleKey(Qt::Key_Control, kCtrl); // building a chord is no refusal
    recorder.handleKey(Qt::Key_Meta, kCtrl | kCmd);
    EXPECT_TRUE(recorder.isRecording());
    // Escape cancels even with Ctrl and Super held down; it isn't taken as the key of a chord.
    recorder.handleKey(Qt::Key_Escape, kCtrl | kCmd);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.hint().value_or(""), "Shortcut must include Ctrl, Alt or Super."); // survives Escape
    EXPECT_TRUE(harness.hotKeys.liveRegistrations().contains(kDefault));
    // The old hint goes when a new recording starts, not when the last one ends.
    recorder.startRecording();
    EXPECT_FALSE(recorder.hint().has_value());
}

// Reset to Default while recording stores the default but leaves it unregistered until the
// recording ends, so the default can't start a note while the user is typing a combination.
TEST_F(ShortcutRecorderTest, ResetDuringARecordingRegistersOnlyWhenTheRecordingEnds)
{
    // A stored key other than the default, so that the reset has something to change; the
    // modifiers are already the default's 11.
    harness.settings.setKeyboardShortcutKey("k");
    harness.configureShortcut();
    recorder.startRecording();
    recorder.resetToDefault();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(harness.settings.keyboardShortcutKey(), "n");
    EXPECT_EQ(harness.settings.keyboardShortcutModifiers(), 11);
    EXPECT_TRUE(harness.hotKeys.liveRegistrations().isEmpty());
    // press() tells whether a live registration took the key. This one finds none and is not
    // counted, which is why the total below is 1 and not 2.
    EXPECT_FALSE(harness.hotKeys.press(kDefault));
    recorder.stopRecording();
    EXPECT_TRUE(harness.hotKeys.press(kDefault));
    EXPECT_EQ(harness.shortcutPresses, 1);
}

TEST_F(ShortcutRecorderTest, TurnOffKeepsTheCombinationAndResetTurnsItOn)
{
    recorder.turnOff();
    EXPECT_FALSE(harness.settings.globalShortcutEnabled());
    EXPECT_EQ(harness.shortcuts.status(), KeyboardShortcutManager::Status::disabled);
    EXPECT_TRUE(harness.hotKeys.liveRegistrations().isEmpty());
    EXPECT_EQ(harness.settings.keyboardShortcutKey(), "n");
    recorder.resetToDefault();
    EXPECT_TRUE(harness.settings.globalShortcutEnabled());
    EXPECT_TRUE(harness.hotKeys.liveRegistrations().contains(kDefault));
}

TEST_F(ShortcutRecorderTest, WhileRecordingKeysReachNoWidget)
{
    QLineEdit field;
    field.show();
    recorder.startRecording();
    // Qt sends ShortcutOverride ahead of the key press, and accepting it tells Qt not to run a
    // matching shortcut. The event is aimed at the field, so its acceptance shows that the
    // recorder steps in on events meant for other widgets.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_J, kCtrl | kAlt | kCmd);
    QApplication::sendEvent(&field, &override);
    EXPECT_TRUE(override.isAccepted());
    // The event carries the text j, so a press that slipped through could show up in the field.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_J, kCtrl | kAlt | kCmd, QStringLiteral("j"));
    QApplication::sendEvent(&field, &press);
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(harness.settings.keyboardShortcutKey(), "j");
    // Recording over: typing reaches the field again.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, {}, QStringLiteral("a"));
    QApplication::sendEvent(&field, &typed);
    EXPECT_EQ(field.text(), "a");
}

TEST(ShortcutsPaneTest, TheButtonHintsAndWarningsFollowTheRecorder)
{
    SettingsHarness harness;
    harness.hotKeys.refuse({'k', HotKeyModifier::Control | HotKeyModifier::Super});
    harness.configureShortcut();
    ShortcutsSettingsPane pane(harness.services());
    pane.appear();
    EXPECT_EQ(pane.shortcutButton()->text(), "Ctrl+Alt+Super+N");
    EXPECT_EQ(pane.shortcutButton()->accessibleName(), "Keyboard shortcut: Ctrl+Alt+Super+N");
    pane.shortcutButton()->click();
    // The pane is never shown in this test, so isVisible() would be false for its children
    // throughout; isHidden() reads each widget's own show or hide state instead.
    EXPECT_TRUE(pane.shortcutButton()->isHidden());
    EXPECT_FALSE(pane.recordingGroup()->isHidden());
    pane.recorder().handleKey(Qt::Key_N, {});
    EXPECT_FALSE(pane.hintLine()->isHidden());
    EXPECT_EQ(pane.hintLine()->accessibleName(), "Shortcut not accepted: Shortcut must include Ctrl, Alt or Super.");
    // Ctrl+Super+K passes the recorder's checks and ends the recording; it fails only at
    // registration. That is why it brings up the conflict warning and not a refusal hint.
    pane.recorder().handleKey(Qt::Key_K, kCtrl | kCmd); // held by another program
    EXPECT_EQ(harness.shortcuts.status(), KeyboardShortcutManager::Status::unavailable);
    EXPECT_FALSE(pane.conflictWarning()->isHidden());
    EXPECT_EQ(pane.conflictWarning()->text(), "Another app is using this shortcut. Choose a different one.");
    pane.shortcutButton()->click();
    EXPECT_TRUE(pane.conflictWarning()->isHidden()); // not during a later recording
    pane.cancelButton()->click();
    pane.turnOffButton()->click();
    // The text follows whether the shortcut is on, not just the stored key, which turning off
    // leaves in place.
    EXPECT_EQ(pane.shortcutButton()->text(), "None");
    EXPECT_TRUE(pane.turnOffButton()->isHidden());
    pane.disappear();
}

// The texts of a panel-key row's caps, left to right (the description is the row's own label).
QStringList capTexts(const QWidget &row)
{
    QStringList texts;
    // findChildren() searches every level. The description label sits directly in the row and is
    // left out, while the caps' labels sit deeper. The order is that of the object tree, so it
    // reads left to right only while the caps are created in that order.
    for (const QLabel *label : row.findChildren<QLabel *>())
        if (label->parentWidget() != &row)
            texts.append(label->text());
    return texts;
}

TEST(ShortcutsPaneTest, PanelKeysReadAsOneElementEach)
{
    SettingsHarness harness;
    ShortcutsSettingsPane pane(harness.services());
    const QList<QWidget *> rows = pane.panelKeyRows();
    ASSERT_EQ(rows.size(), 14);
    EXPECT_EQ(rows.first()->accessibleName(), "Ctrl+Return: Save note");
    EXPECT_EQ(rows.at(6)->accessibleName(), "Ctrl+Alt+F: Switch output format (PDF, Markdown, Both)");

    // The caps of the note panel's own keys, in the order and with the names the tray menu and the
    // panel's tooltips use.
    const QList<std::pair<int, QStringList>> caps = {
        {0, {"Ctrl", "Return"}},   {1, {"Esc"}},          {3, {"Ctrl", "1–9"}}, {5, {"Ctrl", "Shift", "A"}},
        {6, {"Ctrl", "Alt", "F"}}, {8, {"Shift", "Tab"}}, {9, {"F6"}},
    };
    for (const auto &[index, texts] : caps)
        EXPECT_EQ(capTexts(*rows.at(index)), texts) << capTexts(*rows.at(index)).join(u'|').toStdString();
    EXPECT_EQ(rows.at(1)->accessibleName(), "Esc: Cancel and close");
    EXPECT_EQ(rows.at(3)->accessibleName(), "Ctrl+1–9: Choose the first to ninth note type");
    EXPECT_EQ(rows.at(9)->accessibleName(), "F6: To the note's toolbar (dictation, list, formatting guide) and back");
}

TEST(ShortcutsPaneTest, KeyCapsAndTheirSpokenNameWriteAShortcutAsTheDesktopDoes)
{
    // One key combination and the two forms it must take: the caps side by side, and the same
    // names joined by plus signs. The modifiers come out as Ctrl, Alt, Shift, Super whatever order
    // they are combined in, so Shift | Ctrl | T reads Ctrl+Shift+T.
    struct Case
    {
        QKeyCombination keys;
        QStringList caps;
        QString spoken;
    };
    const Case cases[] = {
        {Qt::ControlModifier | Qt::Key_Return, {"Ctrl", "Return"}, "Ctrl+Return"},
        {QKeyCombination(Qt::Key_Escape), {"Esc"}, "Esc"},
        {Qt::ShiftModifier | Qt::Key_Tab, {"Shift", "Tab"}, "Shift+Tab"},
        {Qt::AltModifier | Qt::Key_Left, {"Alt", "Left"}, "Alt+Left"},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Down, {"Ctrl", "Shift", "Down"}, "Ctrl+Shift+Down"},
        {QKeyCombination(Qt::Key_F5), {"F5"}, "F5"},
        {Qt::AltModifier | Qt::Key_F12, {"Alt", "F12"}, "Alt+F12"},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::Key_T,
         {"Ctrl", "Shift", "T"},
         "Ctrl+Shift+T"}, // Shift after Ctrl
        {Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::Key_N,
         {"Ctrl", "Alt", "Shift", "Super", "N"},
         "Ctrl+Alt+Shift+Super+N"}, // Super last, as the desktop writes it
        {Qt::ControlModifier | Qt::Key_Space, {"Ctrl", "Space"}, "Ctrl+Space"},
    };
    for (const Case &c : cases) {
        // The test owns the row that panelKeyRow() returns; the unique_ptr deletes it at the end
        // of each round.
        const std::unique_ptr<QWidget> row(
            ShortcutsSettingsPane::panelKeyRow(ShortcutsSettingsPane::panelKey(c.keys, QStringLiteral("Do it"))));
        EXPECT_EQ(capTexts(*row), c.caps) << capTexts(*row).join(u'|').toStdString();
        EXPECT_EQ(row->accessibleName(), c.spoken + QStringLiteral(": Do it")) << row->accessibleName().toStdString();
    }
}

} // namespace

namespace {

TEST(ShortcutsPaneTest, APaneDestroyedWhileRecordingGivesTheShortcutBack)
{
    SettingsHarness harness;
    harness.configureShortcut();
    {
        // The inner block ends the pane's life in the middle of a recording, with no cancel and no
        // disappear() first. The harness lives on, so its manager can be asked afterwards.
        ShortcutsSettingsPane pane(harness.services());
        pane.shortcutButton()->click();
        ASSERT_FALSE(harness.shortcuts.hasRegistration());
    }
    EXPECT_TRUE(harness.shortcuts.hasRegistration());
    QLineEdit field;
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, {}, QStringLiteral("a"));
    QApplication::sendEvent(&field, &typed);
    EXPECT_EQ(field.text(), "a"); // no filter left behind
}

} // namespace
