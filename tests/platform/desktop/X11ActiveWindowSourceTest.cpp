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

#include <gtest/gtest.h>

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

} // namespace
