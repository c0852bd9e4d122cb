// The note panel stays above other windows; the settings window it opens must come in front of it,
// on the section the user was sent to, under a real window manager.

#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NoteCreationPanelView.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelWindow.h"
#include "app/settings-window/NotePanelSettingsPane.h"
#include "app/settings-window/SettingsWindowController.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "tests/app/assistant/FakeLanguageModelClient.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;
using testsupport::waitUntil;

// Grabs the whole primary screen, since window id 0 stands for the root window, so the picture
// shows both windows in their stacking order. With the variable unset or empty nothing is written,
// and a failed save doesn't fail the test.
void screenshot(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name));
}

class SettingsInFrontOfPanel : public x11test::X11Test
{};

TEST_F(SettingsInFrontOfPanel, TheAssistantMenuOpensTheAssistantSectionAboveThePanel)
{
    testsupport::TempDir dir;
    DraftStore drafts{dir.filePath(u"drafts.json"_s)};
    FakePreferenceStore defaults;
    AppSettings settings(defaults, nullptr);
    FakeLanguageModelClient client;
    client.onDevice = AssistantAvailability::modelServerNotRunning;
    NoteAssistant assistant(client, [] { return AIComputePolicy(AIComputePolicy::preferOnDevice); });

    const QString matter = dir.mkdir(u"013456 - SMITH John - Estate of"_s);
    // The same folder serves as both URLs of the matter.
    NotePanelSession session(MatterContext(QUrl::fromLocalFile(matter), QUrl::fromLocalFile(matter), u"013456"_s,
                                           u"SMITH John"_s, u"Estate of"_s),
                             std::nullopt, NotePanelPrefill{}, drafts);
    NoteCreationPanel::Services services;
    services.settings = &settings;
    services.listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };
    NoteCreationPanel panel(std::nullopt, session, services);
    NoteCreationPanelView::Controls controls = NoteCreationPanelView::defaultControls();
    controls.assistant = [&] { return &assistant; };
    auto *view = new NoteCreationPanelView(panel, controls);
    // What the application hands the panel.
    view->onOpenAssistantSettings = &SettingsWindowController::showAssistantSettings;

    // The panel over the middle of the screen, where the settings window opens.
    NotePanelWindow window;
    // The window is declared after the session, the assistant and the panel, so it is destroyed
    // before them, while the objects the view's callbacks refer to still exist.
    window.setContent(view);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The offset is half of the 560 by 600 size, which centres the panel: with a screen centre of
    // (639, 511) its top left corner goes to (359, 211).
    window.setGeometry(QRect(screen.center() - QPoint(280, 300), QSize(560, 600)));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QToolButton *button = view->assistantButton();
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));

    // ✦, then "Open Note Panel Settings…", both clicked; the menu runs a loop of its own.
    QMenu *menu = view->assistantControls()->assistantMenu();
    // The timer has to run before the button is clicked. Once the menu's own loop has started, the
    // lines below don't continue until it ends, but timeouts are still delivered inside it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Ticks that come before the menu has opened do nothing, and the timer goes on. The first
        // tick that finds it open stops the timer, so the entry is clicked once.
        if (!menu->isVisible())
            return;
        watch.stop();
        for (QAction *action : menu->actions()) {
            if (action->text() != u"Open Note Panel Settings\u2026"_s)
                continue;
            // The action's rectangle is in the menu's coordinates, while the pointer is moved in
            // screen coordinates.
            const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
            x11test::xdotool({u"mousemove"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s, u"1"_s});
            return;
        }
        // Without the entry nothing would be clicked and the menu's loop would go on. Hiding the
        // menu ends it, and the test then fails at the wait for the settings window.
        menu->hide();
    });
    watch.start(50);
    const QPoint at = button->mapToGlobal(button->rect().center());
    // This asserts that the click was sent. The menu opens later, when the waits below let events
    // through.
    ASSERT_TRUE(
        x11test::xdotool({u"mousemove"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s, u"1"_s}));

    SettingsWindowController &controller = SettingsWindowController::shared();
    QWidget *settingsWindow = controller.window();
    ASSERT_TRUE(waitUntil([&] { return settingsWindow->isVisible(); }, 10000));
    // The window manager restacks and activates in its own time, so stacking and activation are
    // polled instead of read once.
    EXPECT_TRUE(waitUntil([&] { return x11test::isStackedAbove(settingsWindow, &window); }, 5000))
        << "the settings window is under the panel";
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == settingsWindow; }, 5000));
    EXPECT_TRUE(window.isVisible()) << "the panel stays open";

    auto *pane = qobject_cast<NotePanelSettingsPane *>(controller.currentPane());
    ASSERT_NE(pane, nullptr);
    // A widget scrolled out of its area still counts as visible to isVisible(). Its visible region
    // is empty then, which is what tells the two apart.
    EXPECT_TRUE(waitUntil([&] { return !pane->assistantToggle()->visibleRegion().isEmpty(); }, 5000))
        << "the assistant's section is scrolled out of sight";
    // A value above 0 shows that the pane was scrolled to the section, not that the section was in
    // view from the start.
    EXPECT_GT(pane->findChild<QScrollArea *>()->verticalScrollBar()->value(), 0);
    // The condition never holds, so this is a plain pause of 300 ms with events running, which
    // gives the windows time to paint before the grab.
    testsupport::waitUntil([] { return false; }, 300);
    screenshot(u"settings-in-front-of-panel.png"_s);

    // Put away, it is an ordinary window again: opened from the tray it keeps the layer of others.
    settingsWindow->close();
    ASSERT_TRUE(waitUntil([&] { return !settingsWindow->isVisible(); }));
    // The flag is checked while the window is hidden and again after show(), so neither closing
    // nor a plain opening may leave it set.
    EXPECT_FALSE(settingsWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    controller.show();
    ASSERT_TRUE(waitUntil([&] { return settingsWindow->isVisible(); }));
    EXPECT_FALSE(settingsWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The shared controller outlives this test, so its window is put away again at the end.
    settingsWindow->close();
    window.closeWithoutAsking();
}

} // namespace
