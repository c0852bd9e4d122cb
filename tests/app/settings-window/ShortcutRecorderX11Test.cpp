/*
 * Runs the shortcut recorder against a real X server, with keys and clicks sent by xdotool and, in
 * one test, a second client holding a grab. The fixture takes the harness's services and swaps in
 * settings and a manager built over X11HotKeyFacility, so a recorded combination becomes a real
 * grab and its presses count in fired. Steps that go through the server are followed by waits,
 * because their events arrive later through the event loop. Another test draws the panes, sheets
 * and alert, and writes images when a folder is named.
 */
#include "app/desktop/KeyboardShortcutManager.h"
#include "app/settings-window/ShortcutRecorder.h"
#include "app/settings-window/ShortcutsSettingsPane.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/StatusLabel.h"
#include "platform/desktop/X11Connection.h"
#include "platform/desktop/X11HotKeyFacility.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::testing;
using testsupport::waitUntil;
using x11test::OtherClient;
using x11test::xdotool;

namespace {

class RecorderOnX11 : public x11test::X11Test
{
protected:
    void SetUp() override
    {
        x11test::X11Test::SetUp();
        // A fatal assertion in the base SetUp() returns only from that function, so the failure
        // has to be checked here before going on.
        if (HasFatalFailure())
            return;
        manager.configure([this] { ++fired; });
        services = harness.services();
        // The pane must use this manager; the harness's own one talks to the fake facility, where
        // a real key press would never arrive.
        services.settings = &settings;
        services.shortcuts = &manager;
    }

    SettingsHarness harness; // the rest of the services
    FakePreferenceStore store;
    AppSettings settings{store, nullptr};
    X11HotKeyFacility facility;
    // Given no desktop snapshot, unlike the harness's manager. It is declared after settings and
    // facility so that it is destroyed before them.
    KeyboardShortcutManager manager{settings, facility};
    SettingsServices services;
    int fired = 0;
};

TEST_F(RecorderOnX11, ARecordedCombinationFiresWhenPressed)
{
    ShortcutsSettingsPane pane(services);
    pane.resize(600, 500);
    pane.show();
    pane.activateWindow();
    // xdotool sends keys to whichever window has the focus, so a press before activation could
    // miss the pane.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &pane; }, 10000));
    pane.appear();
    pane.shortcutButton()->click();
    ASSERT_TRUE(pane.recorder().isRecording());

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+super+j"}));
    ASSERT_TRUE(waitUntil([&] { return !pane.recorder().isRecording(); }, 10000));
    EXPECT_EQ(settings.keyboardShortcutKey(), "j");
    EXPECT_EQ(settings.keyboardShortcutModifiers(), 11);
    EXPECT_EQ(manager.status(), KeyboardShortcutManager::Status::active);
    // The press that records the combination must not also trigger it; only the second one, sent
    // after the recording, may count.
    EXPECT_EQ(fired, 0);

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+super+j"}));
    ASSERT_TRUE(waitUntil([&] { return fired == 1; }, 10000));
    pane.disappear();
}

TEST_F(RecorderOnX11, ACombinationAnotherProgramHoldsIsReported)
{
    OtherClient other;
    // Control is a fixed modifier bit in X, while Alt and Super depend on the keyboard mapping, so
    // the facility is asked for their bits. Key and mask must match what the recorder will
    // register, since X refuses a grab only when it clashes with one already held.
    ASSERT_TRUE(
        other.grab('k', XCB_MOD_MASK_CONTROL | facility.modifierMask(HotKeyModifier::Alt | HotKeyModifier::Super)));
    ShortcutsSettingsPane pane(services);
    pane.appear();
    pane.shortcutButton()->click();
    pane.recorder().handleKey(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_FALSE(pane.recorder().isRecording());
    EXPECT_EQ(settings.keyboardShortcutKey(), "k"); // stored all the same
    EXPECT_EQ(manager.status(), KeyboardShortcutManager::Status::unavailable);
    EXPECT_FALSE(pane.conflictWarning()->isHidden());
    EXPECT_EQ(pane.conflictWarning()->text(), "Another app is using this shortcut. Choose a different one.");
    pane.disappear();
}

} // namespace

// Every pane, both editor sheets and the profile alert drawn on a real display; saved as PNGs for a
// look when QUILLANE_SCREENSHOT_DIR names a folder.
#include "app/settings-window/FilingSettingsPane.h"
#include "app/settings-window/NotePanelSettingsPane.h"
#include "app/settings-window/SettingsWindowController.h"

#include <QMessageBox>
#include <QScrollArea>

namespace {

void save(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    // Lets pending layout and paint work run before the grab. The image is checked on every run;
    // the folder decides only whether it is written.
    QCoreApplication::processEvents();
    const QImage image = widget->grab().toImage();
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    if (!dir.isEmpty())
        image.save(dir + u'/' + name + QStringLiteral(".png"));
}

TEST_F(RecorderOnX11, EveryPaneDraws)
{
    settings.setFirmName("Harbour & Pike Lawyers");
    settings.setLetterheadDetail("Level 4, 12 Quay Street, Sydney NSW 2000\nPhone 02 9000 0000");
    settings.setAuthorName("Jane Pike");
    settings.setSnippets({{QUuid::createUuid(), "Closing", "Kind regards,\n{author}"}});
    harness.assistant.remote = QString();
    SettingsWindowController controller(services);
    controller.show();
    for (const SettingsSection &section : SettingsSection::allCases()) {
        controller.navigation().setSelectedSection(section);
        QCoreApplication::processEvents();
        save(controller.window(), QStringLiteral("pane-") + section.storedValue());
        // The whole form, below the fold too.
        if (auto *scroll = controller.currentPane()->findChild<QScrollArea *>())
            save(scroll->widget(), QStringLiteral("form-") + section.storedValue());
    }
    controller.navigation().setSelectedSection(SettingsSection::notePanel);
    auto *notePanel = qobject_cast<NotePanelSettingsPane *>(controller.currentPane());
    ASSERT_NE(notePanel, nullptr);
    // editTemplate() hands the sheet back while it is open, so the test can fill it, grab it and
    // reject it before the next one opens.
    auto *templateSheet = notePanel->editTemplate(NoteType::adviceNote());
    templateSheet->setTemplateText("Advice given:\n\nNext steps:");
    save(templateSheet, "sheet-template");
    templateSheet->reject();
    auto *snippetSheet = notePanel->editSnippet({QUuid::createUuid(), "Closing", "Kind regards,\n{author}"});
    save(snippetSheet, "sheet-snippet");
    snippetSheet->reject();

    controller.navigation().setSelectedSection(SettingsSection::filing);
    auto *filing = qobject_cast<FilingSettingsPane *>(controller.currentPane());
    ASSERT_NE(filing, nullptr);
    settings.setSubfolderNames({"Letters"});
    filing->selectProfile(IndustryProfile::medical());
    // The alert must already be open when selectProfile() returns, as the lines below grab it and
    // then reject it.
    ASSERT_NE(filing->profileAlert(), nullptr);
    save(filing->profileAlert(), "alert-profile");
    filing->profileAlert()->reject();
}

// Each click on the recorder in the settings window starts a recording, however many came before:
// a refused key and a combination recorded, then a second recording, each combination then pressed
// as the global shortcut. The recorder is clicked where it shows, and must show whole: a form wider
// than the window put it partly out of sight, and its shorter text after the first recording moved
// it away from where it had been clicked.
TEST_F(RecorderOnX11, EveryClickInTheSettingsWindowStartsARecording)
{
    SettingsWindowController controller(services);
    controller.show();
    controller.navigation().setSelectedSection(SettingsSection::shortcuts);
    auto *pane = qobject_cast<ShortcutsSettingsPane *>(controller.currentPane());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == controller.window(); }, 10000));
    // The region is in the widget's own coordinates and is clipped by its parents, so it equals
    // rect() only when the widget shows whole. A button 200 px wide with 50 px cut off at one side
    // would give a width of 150.
    const auto inSight = [](QWidget *widget) { return widget->visibleRegion().boundingRect(); };
    struct Round
    {
        QStringList refused;
        QString combination;
        QString key;
        int modifiers;
    };
    // The modifiers are the stored masks: Super alone is 8, Ctrl+Alt+Super is 1 + 2 + 8 = 11. The
    // first round starts from the default combination; the second starts from the shorter Super+Q
    // that the first one leaves on the button.
    const Round rounds[] = {
        {{"n"}, "super+q", "q", 8},
        {{}, "ctrl+alt+super+j", "j", 11},
    };
    int pressed = 0;
    for (const Round &round : rounds) {
        SCOPED_TRACE(round.combination.toStdString());
        QPushButton *button = pane->shortcutButton();
        ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }, 10000));
        EXPECT_EQ(inSight(button), button->rect())
            << "the recorder shows " << inSight(button).width() << " of its " << button->width() << " px";
        // Worked out anew in each round, since the button may have moved when its text changed.
        // The point is global because xdotool's mousemove works in screen coordinates.
        const QPoint spot = button->mapToGlobal(inSight(button).center());
        ASSERT_TRUE(xdotool({"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "1"}));
        ASSERT_TRUE(waitUntil([&] { return pane->recorder().isRecording(); }, 5000))
            << "the click started no recording";
        QPushButton *cancel = pane->cancelButton();
        EXPECT_EQ(inSight(cancel), cancel->rect())
            << "Cancel shows " << inSight(cancel).width() << " of its " << cancel->width() << " px";
        for (const QString &key : round.refused) {
            ASSERT_TRUE(xdotool({"key", key}));
            // Waiting for the hint makes sure the refusal has been handled before the combination
            // is sent.
            ASSERT_TRUE(waitUntil([&] { return pane->recorder().hint().has_value(); }, 10000));
        }
        ASSERT_TRUE(xdotool({"key", round.combination}));
        ASSERT_TRUE(waitUntil([&] { return !pane->recorder().isRecording(); }, 10000));
        EXPECT_EQ(settings.keyboardShortcutKey(), round.key);
        EXPECT_EQ(settings.keyboardShortcutModifiers(), round.modifiers);
        EXPECT_EQ(manager.status(), KeyboardShortcutManager::Status::active);

        ASSERT_TRUE(xdotool({"key", round.combination}));
        // fired adds up over the rounds, so it must reach 1 in the first and 2 in the second. A
        // recording press that also fired would push it past these numbers.
        ++pressed;
        EXPECT_TRUE(waitUntil([&] { return fired == pressed; }, 10000)) << "the recorded shortcut started no note";
    }
}

} // namespace
