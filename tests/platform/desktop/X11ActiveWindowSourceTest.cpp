#include "platform/desktop/X11ActiveWindowSource.h"
#include "app/desktop/FinderIntegration.h"
#include "platform/core/Clock.h"
#include "platform/desktop/FileManagerFolderSource.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeFileManagerFolderSource.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QSignalSpy>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace quillane;
using namespace x11test;

namespace {

TEST_F(X11Test, TheFileManagerInFrontIsFollowedThroughActivationEvents)
{
    testsupport::TempDir dir;
    const QString matter = dir.mkdir("013456 - SMITH John");
    X11ActiveWindowSource windows;
    FakeFileManagerFolderSource folders;
    folders.setLocations(FileManagerFolderSource::WindowLocations{
        {"/org/gnome/Nautilus/window/1", {QUrl::fromLocalFile(matter).toString(QUrl::FullyEncoded)}}});
    FakePreferenceStore defaults;
    FakeClock clock;
    FinderIntegration::Dependencies deps;
    deps.windows = &windows;
    deps.folders = &folders;
    deps.standardDefaults = &defaults;
    deps.clock = &clock;
    FinderIntegration integration(deps);
    QSignalSpy changes(&windows, &ActiveWindowSource::activeWindowChanged);

    OtherClient other;
    const xcb_window_t fm = other.window("org.gnome.Nautilus", "013456 - SMITH John", "/org/gnome/Nautilus/window/1");
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", QString::number(fm)}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return integration.state().finderIsActive; }));
    const DesktopWindow active = windows.activeWindow();
    EXPECT_EQ(active.id, fm);
    EXPECT_EQ(active.className, "org.gnome.Nautilus");
    EXPECT_EQ(active.title, "013456 - SMITH John");
    EXPECT_EQ(active.objectPath, "/org/gnome/Nautilus/window/1");
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(integration.currentFinderFolderNow(true), FinderFolderLookup::trusted(QUrl::fromLocalFile(matter)));

    const xcb_window_t editor = other.window("gedit", "notes.txt");
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", QString::number(editor)}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !integration.state().finderIsActive; }));
    ASSERT_TRUE(integration.state().finderLastDeactivatedMs);
    // The file-manager window behind the editor still names the folder, trusted for ten seconds.
    EXPECT_EQ(integration.currentFinderFolderNow(true), FinderFolderLookup::trusted(QUrl::fromLocalFile(matter)));
    clock.advanceSeconds(10);
    EXPECT_EQ(integration.currentFinderFolderNow(true), FinderFolderLookup::suggested(QUrl::fromLocalFile(matter)));
}

// A global shortcut's listener consumes its key press, which is still the user's last moment in the
// application to the listener that keeps it: every listener sees every event, whatever their order.
TEST_F(X11Test, AnEventOneListenerConsumesStillReachesTheOthers)
{
    xcb_key_press_event_t press{};
    press.response_type = XCB_KEY_PRESS;
    press.time = 1234;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        std::vector<xcb_timestamp_t> seen;
        const int before = x11->addListener([](const xcb_generic_event_t *) { return true; });
        const int keeper = x11->addListener([&seen](const xcb_generic_event_t *event) {
            seen.push_back(reinterpret_cast<const xcb_key_press_event_t *>(event)->time);
            return false;
        });
        const int after = x11->addListener([](const xcb_generic_event_t *) { return true; });
        EXPECT_TRUE(x11->nativeEventFilter("xcb_generic_event_t", &press, nullptr)) << "Qt is not to see it";
        EXPECT_EQ(seen, std::vector<xcb_timestamp_t>{1234});
        for (const int id : {before, keeper, after})
            x11->removeListener(id);
    }
}

// A window of the application on its way to the screen takes the keyboard unless the user has
// clicked another window since the key here it answers, whether the click reaches the window system
// before the window is shown or after, and though a key typed on through the click reached the
// application before the window manager moved the focus.
TEST_F(X11Test, AWindowOnItsWayTakesTheKeyboardUnlessTheUserClickedAnotherWindowSince)
{
    X11ActiveWindowSource windows;
    OtherClient other;
    const xcb_window_t editor = other.window("gedit", "notes.txt");
    // Apart, so that each click lands on the window meant.
    ASSERT_TRUE(xdotool({"windowmove", "--sync", QString::number(editor), "700", "100"}));
    QWidget here;
    here.setWindowTitle("here");
    here.setGeometry(100, 100, 200, 100);
    here.show();
    const auto activeIs = [&](quint32 id) {
        return testsupport::waitUntil([&] { return windows.activeWindow().id == id; });
    };
    const auto clickTheEditor = [&] {
        return xdotool({"mousemove", "--window", QString::number(editor), "50", "50", "click", "1"})
               && activeIs(editor);
    };
    // The server's time now, read from a property change.
    const auto serverTimeNow = [&] {
        xcb_timestamp_t now = XCB_CURRENT_TIME;
        const xcb_atom_t probe = x11->atom("QUILLANE_TEST_PROBE");
        const int listener = x11->addListener([&](const xcb_generic_event_t *event) {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY && notify->atom == probe)
                now = notify->time;
            return false;
        });
        xcb_change_property(x11->connection(), XCB_PROP_MODE_APPEND, x11->root(), probe, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(x11->connection());
        testsupport::waitUntil([&] { return now != XCB_CURRENT_TIME; });
        x11->removeListener(listener);
        return now;
    };
    enum class Click { none, beforeTheWindowShows, beforeItShowsAndTypedOnThrough, afterItShows };
    for (const Click click :
         {Click::none, Click::beforeTheWindowShows, Click::beforeItShowsAndTypedOnThrough, Click::afterItShows}) {
        SCOPED_TRACE(int(click));
        // The user is here: a key typed into the application's window.
        ASSERT_TRUE(xdotool({"windowactivate", "--sync", QString::number(here.winId())}));
        ASSERT_TRUE(activeIs(quint32(here.winId())));
        ASSERT_TRUE(xdotool({"key", "a"}));
        ASSERT_TRUE(testsupport::waitUntil([&] { return here.isActiveWindow(); }));
        QCoreApplication::processEvents();

        const quint32 answered = windows.userMoment();
        if (click == Click::beforeTheWindowShows || click == Click::beforeItShowsAndTypedOnThrough) {
            ASSERT_TRUE(clickTheEditor());
        }
        if (click == Click::beforeItShowsAndTypedOnThrough) {
            // The next key, as the application got it before the manager moved the focus.
            xcb_key_press_event_t key{};
            key.response_type = XCB_KEY_PRESS;
            key.time = serverTimeNow();
            x11->nativeEventFilter("xcb_generic_event_t", &key, nullptr);
        }
        QWidget panel;
        panel.setWindowTitle("panel");
        panel.setAttribute(Qt::WA_ShowWithoutActivating);
        panel.setGeometry(100, 400, 200, 100);
        panel.show();
        std::optional<bool> given;
        windows.giveKeyboardUnlessUserMovedOn(*panel.windowHandle(), answered, [&](bool g) { given = g; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return given.has_value(); }));
        EXPECT_EQ(*given, click == Click::none || click == Click::afterItShows);
        if (click == Click::afterItShows) {
            ASSERT_TRUE(clickTheEditor());
        }
        const quint32 expected = click == Click::none ? quint32(panel.winId()) : editor;
        EXPECT_TRUE(activeIs(expected)) << windows.activeWindow().title.toStdString();
    }
}

} // namespace
