// The settings window on a real X display with openbox: the wheel as a mouse sends it.

#include "app/settings-window/DocumentSettingsPane.h"
#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/SettingsSection.h"
#include "app/settings-window/SettingsWindowController.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::testing;

namespace {

// Sends input through the X server instead of posting Qt events, so its effects arrive later and
// have to be waited for.
class SettingsWindowControllerX11Test : public x11test::X11Test
{
protected:
    // Button 5 is one wheel notch down in X, so 2 notches become two clicks of it at the given
    // screen position. The result tells whether the command ran, not whether anything scrolled.
    static bool wheelDownAt(const QPoint &at, int notches)
    {
        return x11test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                 QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(notches),
                                 QStringLiteral("5")});
    }

    // Each test's controller is a local variable, so it is gone before this harness is destroyed.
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
    // Kept so that the end of the test can tell whether the wheel changed the choice.
    const int chosen = choice->currentIndex();

    // Over the pane's own margin, then over the choice.
    const QPoint margin = form->viewport()->mapToGlobal(QPoint(6, form->viewport()->height() / 2));
    // The point lies 6 pixels inside the left edge, halfway down the viewport.
    ASSERT_TRUE(wheelDownAt(margin, 2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->value() > 0; }, 5000));
    // Starts again from the top, then scrolls just as far as the choice needs to be in view. The
    // position reached is the one the next wheel turn must pass.
    bar->setValue(0);
    form->ensureWidgetVisible(choice, 0, 20);
    const int before = bar->value();
    // At the very end of the range the wheel couldn't raise the value, and the check below would
    // fail although scrolling works.
    ASSERT_LT(before, bar->maximum());
    ASSERT_TRUE(wheelDownAt(choice->mapToGlobal(choice->rect().center()), 2));
    // The scroll is waited for before the choice is compared. Compared at once, the index would
    // match simply because the wheel hadn't arrived yet.
    EXPECT_TRUE(testsupport::waitUntil([&] { return bar->value() > before; }, 5000));
    EXPECT_EQ(choice->currentIndex(), chosen);
    EXPECT_FALSE(choice->hasFocus());
}

// Typed as the keyboard sends it, the letterhead details grow a line at a time from one line to
// three, and scroll after that.
TEST_F(SettingsWindowControllerX11Test, TheLetterheadDetailsGrowWithTheLinesTyped)
{
    SettingsWindowController controller(harness.services());
    controller.showSection(SettingsSection::document);
    QWidget *window = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 5000));
    auto *pane = qobject_cast<DocumentSettingsPane *>(controller.currentPane());
    ASSERT_NE(pane, nullptr);
    QPlainTextEdit *details = pane->detailsField();
    if (auto *form = pane->findChild<QScrollArea *>())
        form->ensureWidgetVisible(details, 0, 120);
    // Lets the scrolling and layout settle, because the height and the screen position taken next
    // must be the final ones.
    QCoreApplication::processEvents();
    // This is the whole height of the field with one line in it, frame and margins included, so
    // growth is measured by adding line spacings to it.
    const int oneLine = details->height();
    const int line = details->fontMetrics().lineSpacing();
    const QPoint at = details->mapToGlobal(details->rect().center());
    ASSERT_TRUE(x11test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                  QStringLiteral("click"), QStringLiteral("1")}));
    // Keys go to whatever has the focus, so typing must not start before the click has taken
    // effect.
    ASSERT_TRUE(testsupport::waitUntil([&] { return details->hasFocus(); }, 5000));

    // Each line after the first starts with the Return key.
    const struct
    {
        // What is typed is only the new line, what is stored is the whole text so far, and the
        // line count is the height expected, which stays at 3 for the fourth line.
        QString typed;
        QString stored;
        int lines;
    } steps[] = {
        {QStringLiteral("Level 2"), QStringLiteral("Level 2"), 1},
        {QStringLiteral("Sydney"), QStringLiteral("Level 2\nSydney"), 2},
        {QStringLiteral("Ph 02"), QStringLiteral("Level 2\nSydney\nPh 02"), 3},
        {QStringLiteral("Fax"), QStringLiteral("Level 2\nSydney\nPh 02\nFax"), 3},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.stored.toStdString());
        // Comparing addresses with the start of the array picks out the first step, which has no
        // Return before it.
        if (&step != steps) {
            ASSERT_TRUE(x11test::xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        }
        ASSERT_TRUE(
            x11test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), step.typed}));
        // Waiting for the stored text proves that every key has arrived and reached the settings
        // before the height is judged.
        ASSERT_TRUE(testsupport::waitUntil([&] { return harness.settings.letterheadDetail() == step.stored; }, 5000))
            << harness.settings.letterheadDetail().toStdString();
        // With a one-line height of 27 and a spacing of 17, the four steps expect 27, 44, 61 and
        // 61.
        EXPECT_TRUE(
            testsupport::waitUntil([&] { return details->height() == oneLine + (step.lines - 1) * line; }, 2000))
            << details->height() << " for a line of " << line << " over " << oneLine;
    }
    // The fourth line no longer fits in the field, so there must be something to scroll.
    EXPECT_GT(details->verticalScrollBar()->maximum(), 0);
}

} // namespace
