// The settings window on a real X display with openbox: the wheel as a mouse sends it.

#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/SettingsSection.h"
#include "app/settings-window/SettingsWindowController.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::testing;

namespace {

class SettingsWindowControllerX11Test : public x11test::X11Test
{
protected:
    static bool wheelDownAt(const QPoint &at, int notches)
    {
        return x11test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                 QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(notches),
                                 QStringLiteral("5")});
    }

    SettingsHarness harness;
};

// A pane longer than the window scrolls under the wheel wherever the pointer is on it, over a
// choice that doesn't have the focus too, which keeps its value.
TEST_F(SettingsWindowControllerX11Test, ALongPaneScrollsUnderTheWheel)
{
    SettingsWindowController controller(harness.services());
    controller.showSection(SettingsSection::filing);
    QWidget *window = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 5000));
    auto *form = controller.currentPane()->findChild<QScrollArea *>();
    ASSERT_NE(form, nullptr);
    QScrollBar *bar = form->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the pane fits the window; the test needs one that scrolls";
    const QList<QComboBox *> choices = form->widget()->findChildren<QComboBox *>();
    ASSERT_FALSE(choices.isEmpty());
    QComboBox *choice = choices.first();
    const int chosen = choice->currentIndex();

    // Over the pane's own margin, then over the choice.
    const QPoint margin = form->viewport()->mapToGlobal(QPoint(6, form->viewport()->height() / 2));
    ASSERT_TRUE(wheelDownAt(margin, 2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->value() > 0; }, 5000));
    bar->setValue(0);
    form->ensureWidgetVisible(choice, 0, 20);
    const int before = bar->value();
    ASSERT_LT(before, bar->maximum());
    ASSERT_TRUE(wheelDownAt(choice->mapToGlobal(choice->rect().center()), 2));
    EXPECT_TRUE(testsupport::waitUntil([&] { return bar->value() > before; }, 5000));
    EXPECT_EQ(choice->currentIndex(), chosen);
    EXPECT_FALSE(choice->hasFocus());
}

} // namespace
