/*
 * Drives the settings window from the stored name of a section to the pane on screen. Most tests
 * build a controller over a harness of fakes, choose a section through its navigation, and read
 * back the title, the sidebar row, the current pane and the number of pending timers. The harness
 * is shared by whatever controllers a test builds, which is how a size kept by one is found by the
 * next. What a test needs in the settings is put there before the controller is made. The last
 * test leaves the fakes and uses the shared controller.
 */
#include "app/settings-window/SettingsWindowController.h"
#include "app/settings-window/GeneralSettingsPane.h"
#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/SettingsSection.h"
#include "app/settings-window/ShortcutRecorder.h"
#include "app/settings-window/ShortcutsSettingsPane.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::testing;

namespace {

// Stored values are matched exactly: the title "Note Panel" is not the value "notePanel",
// "General" fails on its capital, and empty text gives no section.
TEST(SettingsSectionTest, OnlyTheFiveStoredValuesMakeASection)
{
    const struct
    {
        const char *text;
        std::optional<SettingsSection::Value> section;
    } cases[] = {
        {"general", SettingsSection::general},
        {"filing", SettingsSection::filing},
        {"notePanel", SettingsSection::notePanel},
        {"document", SettingsSection::document},
        {"shortcuts", SettingsSection::shortcuts},
        {"Note Panel", std::nullopt},
        {"General", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto section = SettingsSection::fromStoredValue(QString::fromUtf8(c.text));
        // Stopping here on a mismatch means that both optionals hold a value when they are read
        // below.
        ASSERT_EQ(section.has_value(), c.section.has_value());
        if (section) {
            EXPECT_EQ(SettingsSection::Value(*section), *c.section);
        }
    }
    // Title and label are joined into one string per section, so a single comparison covers both
    // texts, the number of sections and their order. The sidebar rows used in later tests follow
    // this order.
    QStringList titles;
    for (const SettingsSection &s : SettingsSection::allCases())
        titles.append(s.title() + u'|' + s.accessibilityLabel());
    EXPECT_EQ(titles,
              QStringList({"General|General settings", "Filing|Filing settings", "Note Panel|Note Panel settings",
                           "Document|Document settings", "Shortcuts|Shortcuts settings"}));
}

// Builds the controller on demand, so a test can prepare the harness first. The harness has to
// outlive the controller, which works with its services.
class SettingsWindowTest : public ::testing::Test
{
protected:
    // The controller goes first, while the harness it was built over is still whole.
    void TearDown() override { controller.reset(); }
    // A second call would destroy the first controller, and references to it would dangle. A test
    // that needs two builds the other one itself.
    SettingsWindowController &make()
    {
        controller = std::make_unique<SettingsWindowController>(harness.services());
        return *controller;
    }
    // The title is read after the pending events have run, so a title set by a queued update
    // counts too.
    static QString titleAfterTurn(QWidget *window)
    {
        QCoreApplication::processEvents();
        return window->windowTitle();
    }

    SettingsHarness harness;
    std::unique_ptr<SettingsWindowController> controller;
};

// Rows count from 0 in section order: General is 0, Filing 1, Note Panel 2 and Document 3.
TEST_F(SettingsWindowTest, FirstShowIsGeneralAt720By580AndTheTitleFollowsTheSection)
{
    SettingsWindowController &c = make();
    EXPECT_FALSE(c.window()->isVisible());
    c.show();
    EXPECT_TRUE(c.window()->isVisible());
    EXPECT_EQ(c.window()->size(), QSize(720, 580));
    EXPECT_EQ(titleAfterTurn(c.window()), "General");
    EXPECT_EQ(c.view()->sidebar()->currentRow(), 0);
    EXPECT_NE(qobject_cast<GeneralSettingsPane *>(c.currentPane()), nullptr);

    c.navigation().setSelectedSection(SettingsSection::document);
    EXPECT_EQ(titleAfterTurn(c.window()), "Document");
    EXPECT_EQ(c.view()->sidebar()->currentRow(), 3);
}

TEST_F(SettingsWindowTest, ASectionChosenWhileClosedIsTheOneShownAndClosingOnlyHides)
{
    SettingsWindowController &c = make();
    QWidget *window = c.window();
    c.navigation().setSelectedSection(SettingsSection::notePanel);
    c.show();
    EXPECT_EQ(titleAfterTurn(window), "Note Panel");
    window->resize(720, 590);
    // close() returns false when the close event is ignored, so the hidden state has to be checked
    // separately.
    EXPECT_FALSE(window->close()); // refused: put away instead
    EXPECT_FALSE(window->isVisible());
    c.show();
    EXPECT_EQ(c.window(), window);
    EXPECT_EQ(SettingsSection::Value(c.navigation().selectedSection()), SettingsSection::notePanel);
    EXPECT_EQ(window->height(), 590);
    // The height is kept for the next launch under the window's name.
    window->hide();
    // The leading space makes the width a whole number of its own: "720" can't be the tail of a
    // longer one. A missing entry becomes empty text and fails the check.
    EXPECT_TRUE(harness.defaults.string("QuillaneSettings").value_or("").endsWith(" 720 590"));
    // A second controller over the same preferences plays the next launch. Its size is read
    // without showing it, so the kept height must already be applied by then.
    SettingsWindowController next(harness.services());
    EXPECT_EQ(next.window()->size(), QSize(720, 590));
}

// The first attempt is under both minimums; the second is too wide but of an allowed height. Equal
// minimum and maximum widths of 720 are what hold the width, while the height is free from 420 to
// beyond 2000.
TEST_F(SettingsWindowTest, TheWindowKeepsItsWidthAndAMinimumHeight)
{
    SettingsWindowController &c = make();
    c.show();
    QWidget *window = c.window();
    const QSize attempts[] = {{500, 300}, {1000, 2000}};
    for (const QSize &s : attempts)
        window->resize(s);
    EXPECT_EQ(window->minimumSize(), QSize(720, 420));
    EXPECT_EQ(window->maximumWidth(), 720);
    EXPECT_GT(window->maximumHeight(), 2000);
    EXPECT_EQ(window->width(), 720);
}

// Polling is seen through the number of pending timers: 1 while General is on screen, 0 when it is
// hidden or another pane that doesn't poll has replaced it.
TEST_F(SettingsWindowTest, PanesAreRebuiltOnEverySelectionAndPollOnlyOnScreen)
{
    SettingsWindowController &c = make();
    EXPECT_EQ(harness.timers.pendingCount(), 0); // hidden: General built but not polling
    c.show();
    EXPECT_EQ(harness.timers.pendingCount(), 1);
    // A QPointer turns null when its pane is deleted. A raw pointer could equal the new pane's
    // address if the memory were used again, and the comparison below would then fail for no
    // reason.
    QPointer<SettingsPane> first = c.currentPane();
    c.navigation().setSelectedSection(SettingsSection::document);
    EXPECT_EQ(harness.timers.pendingCount(), 0); // Document polls nothing
    c.navigation().setSelectedSection(SettingsSection::general);
    EXPECT_NE(c.currentPane(), first.data());
    EXPECT_EQ(harness.timers.pendingCount(), 1);
    harness.timers.advanceSeconds(2);
    // Exactly 1 rules out both failures: 0 would mean that polling stopped after a tick, 2 that
    // timers pile up.
    EXPECT_EQ(harness.timers.pendingCount(), 1); // armed again after its tick
    c.window()->close();
    EXPECT_EQ(harness.timers.pendingCount(), 0);
    c.show();
    EXPECT_EQ(harness.timers.pendingCount(), 1);
}

TEST_F(SettingsWindowTest, ChangeShortcutOpensShortcutsAndLeavingShortcutsEndsARecording)
{
    // A shortcut must be stored beforehand, because the end of the test expects it to be
    // registered again.
    harness.configureShortcut();
    SettingsWindowController &c = make();
    c.show();
    auto *general = qobject_cast<GeneralSettingsPane *>(c.currentPane());
    ASSERT_NE(general, nullptr);
    // The click changes the section and with it the pane, so the general pointer isn't used after
    // this line.
    general->changeShortcutButton()->click();
    EXPECT_EQ(titleAfterTurn(c.window()), "Shortcuts");
    auto *shortcuts = qobject_cast<ShortcutsSettingsPane *>(c.currentPane());
    ASSERT_NE(shortcuts, nullptr);
    shortcuts->shortcutButton()->click();
    EXPECT_TRUE(shortcuts->recorder().isRecording());
    // Recording gives up the registration for as long as it lasts.
    EXPECT_FALSE(harness.shortcuts.hasRegistration());
    // No new keys were pressed, so leaving the section has to end the recording and bring back the
    // shortcut that was stored.
    c.navigation().setSelectedSection(SettingsSection::general);
    EXPECT_TRUE(harness.shortcuts.hasRegistration()); // the stored shortcut is live again
}

// A list can lose its choice in two ways: clearSelection() drops the highlight, and row -1 drops
// the current item. Both are tried, and both the row and the selected items are checked, with
// Filing at row 1.
TEST_F(SettingsWindowTest, TheSidebarNeverLosesItsSelection)
{
    SettingsWindowController &c = make();
    c.show();
    c.navigation().setSelectedSection(SettingsSection::filing);
    QListWidget *sidebar = c.view()->sidebar();
    sidebar->clearSelection();
    sidebar->setCurrentRow(-1);
    EXPECT_EQ(sidebar->currentRow(), 1);
    EXPECT_EQ(sidebar->selectedItems().size(), 1);
    EXPECT_EQ(SettingsSection::Value(c.navigation().selectedSection()), SettingsSection::filing);
}

TEST_F(SettingsWindowTest, SidebarRowsCarryTheirAccessibleNames)
{
    SettingsWindowController &c = make();
    c.show();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(c.view()->sidebar());
    ASSERT_NE(list, nullptr);
    QStringList names;
    // The rows are read as a screen reader gets them, through the list's accessible children, and
    // must give the longer label, not the bare title.
    for (int i = 0; i < list->childCount(); ++i) {
        if (QAccessibleInterface *child = list->child(i))
            names.append(child->text(QAccessible::Name));
    }
    EXPECT_TRUE(names.contains("General settings")) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("Shortcuts settings"));
}

} // namespace

namespace {

// Every control a screen-reader user can reach says what it is.
void collectUnnamed(QAccessibleInterface *node, QStringList &unnamed, int &controlsSeen, int depth = 0)
{
    // Ends the walk at a missing child, and at a depth of 40 so that it stays bounded.
    if (!node || depth > 40)
        return;
    static const QList<QAccessible::Role> controls{QAccessible::PushButton,  QAccessible::CheckBox,
                                                   QAccessible::ComboBox,    QAccessible::EditableText,
                                                   QAccessible::RadioButton, QAccessible::SpinBox};
    // A hidden control is neither counted nor reported, but the walk still goes on into its
    // children.
    const bool visible = !node->state().invisible;
    if (visible && controls.contains(node->role()))
        ++controlsSeen;
    // A name made only of blanks counts as no name.
    if (visible && controls.contains(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject *object = node->object();
        // An accessible node need not have a QObject behind it; the report then shows "?" in place
        // of the class, after the role's number.
        unnamed.append(
            QStringLiteral("%1 %2").arg(int(node->role())).arg(object ? object->metaObject()->className() : "?"));
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), unnamed, controlsSeen, depth + 1);
}

TEST_F(SettingsWindowTest, EveryControlOfEveryPaneHasAnAccessibleName)
{
    // The settings are filled before the panes are built, so controls that depend on them are
    // there to be checked.
    harness.settings.setEnableNewFileMenu(true);
    harness.settings.setSnippets({{QUuid::createUuid(), "Closing", "Kind regards"}});
    ASSERT_TRUE(harness.settings.addCustomNoteType("Mediation"));
    harness.settings.setLogoImageData(QByteArray());
    SettingsWindowController &c = make();
    c.show();
    for (const SettingsSection &section : SettingsSection::allCases()) {
        SCOPED_TRACE(section.storedValue().toStdString());
        c.navigation().setSelectedSection(section);
        QCoreApplication::processEvents();
        // Both results start afresh for each section, so a failure lists only the controls of the
        // pane named in the trace.
        QStringList unnamed;
        int controlsSeen = 0;
        collectUnnamed(QAccessible::queryAccessibleInterface(c.currentPane()), unnamed, controlsSeen);
        // Without this a pane that exposes nothing would pass, since an empty walk finds no
        // unnamed controls either.
        EXPECT_GE(controlsSeen, 3);
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
    }
}

} // namespace

namespace {

// The application's own window, over the real shared services in this test's private home.
TEST(SharedSettingsWindowTest, IsOneWindowOverTheApplicationsServices)
{
    SettingsWindowController &controller = SettingsWindowController::shared();
    EXPECT_EQ(&controller, &SettingsWindowController::shared());
    for (const SettingsSection &section : SettingsSection::allCases()) {
        // One call both selects the section and shows the window, whatever was on screen before.
        controller.showSection(section);
        QCoreApplication::processEvents();
        ASSERT_NE(controller.currentPane(), nullptr);
        EXPECT_EQ(controller.window()->windowTitle(), section.title());
    }
    controller.window()->close();
    EXPECT_FALSE(controller.window()->isVisible());
}

} // namespace
