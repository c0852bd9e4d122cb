#include "app/settings-window/FilingSettingsPane.h"
#include "app/settings-window/SettingsWindowController.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/StatusLabel.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::testing;
using testsupport::waitUntil;
using x11test::xdotool;

namespace {

class FilingPaneOnX11 : public x11test::X11Test
{};

// The real settings window over the real file system: a matters folder deleted while the window
// is closed reads "Not found" when the window is opened again.
TEST_F(FilingPaneOnX11, AFolderDeletedBetweenTwoAppearancesReadsNotFound)
{
    SettingsHarness harness;
    testsupport::TempDir temp;
    const QString matters = temp.mkdir("Matters");
    harness.settings.setGrantedMattersFolderPath(matters);
    SettingsWindowController controller(harness.services());
    const auto status = [&]() -> QString {
        auto *pane = qobject_cast<FilingSettingsPane *>(controller.currentPane());
        return pane ? pane->mattersStatus()->text() : QString();
    };

    controller.showSection(SettingsSection::filing);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == controller.window(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return status() == "Ready"; }));

    // Closed by the window manager, as the user closes it.
    ASSERT_TRUE(xdotool({"key", "alt+F4"}));
    ASSERT_TRUE(waitUntil([&] { return !controller.window()->isVisible(); }, 10000));
    ASSERT_TRUE(QDir(matters).removeRecursively());
    controller.show();
    ASSERT_TRUE(waitUntil([&] { return controller.window()->isVisible(); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return status() == "Not found"; }));
    EXPECT_EQ(qobject_cast<FilingSettingsPane *>(controller.currentPane())->mattersStatus()->kind(),
              StatusLabel::Kind::warning);
}

} // namespace
