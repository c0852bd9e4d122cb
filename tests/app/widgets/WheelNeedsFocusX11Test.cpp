// The wheel over value fields on a real X display: the window system's wheel events, as a mouse
// or a touchpad sends them while the user scrolls a pane.

#include "app/widgets/WheelNeedsFocus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace quillane;

namespace {

// All tests share one window: a spin box that holds the focus, a scroll pane with three value
// fields, and below it a text view and a list. The focus starts outside the pane, so a field in it
// has the focus only if a test gives it.
class WheelNeedsFocusX11Test : public x11test::X11Test
{
protected:
    void SetUp() override
    {
        x11test::X11Test::SetUp();
        auto *outer = new QVBoxLayout(&window);
        focusHolder = new QSpinBox(&window);
        outer->addWidget(focusHolder);
        scroll = new QScrollArea(&window);
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        combo = new QComboBox;
        combo->addItems({QStringLiteral("Matter folder"), QStringLiteral("Subfolder"), QStringLiteral("Ask")});
        spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        // The gaps before the fields and the 800 pixels after them make the page taller than the
        // pane, so the pane always has somewhere to scroll.
        for (QWidget *field : std::initializer_list<QWidget *>{combo, spin, slider}) {
            layout->addSpacing(200);
            layout->addWidget(field);
        }
        layout->addSpacing(800);
        scroll->setWidget(page);
        outer->addWidget(scroll);
        auto *views = new QHBoxLayout;
        body = new QPlainTextEdit(&window);
        list = new QListWidget(&window);
        for (int line = 1; line <= 100; ++line) {
            body->appendPlainText(QStringLiteral("Line %1 of the attendance").arg(line));
            list->addItem(QStringLiteral("013%1 - SMITH John").arg(line, 3, 10, QLatin1Char('0')));
        }
        views->addWidget(body);
        views->addWidget(list);
        outer->addLayout(views);
        window.resize(400, 700);
        new WheelNeedsFocus(window);
        window.show();
        // A widget has the keyboard focus only in the active window, so the focus is set after the
        // window manager has activated this one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
        focusHolder->setFocus();
    }

    // Points the pointer at the field (or a point in it) and turns the wheel down by `notches`.
    static bool wheel(QWidget *field, int notches)
    {
        return wheelAt(field->mapToGlobal(field->rect().center()), notches);
    }
    static bool wheelAt(const QPoint &at, int notches)
    {
        // X reports a wheel turned down as clicks of button 5, one for each notch. The events come
        // back through the X server and the event loop, so callers must wait for an effect and not
        // read values straight away.
        return x11test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                 QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(notches),
                                 QStringLiteral("5")});
    }

    // The widgets below are children of this window, directly or through the layouts and the pane,
    // and are deleted with it; the pointers own nothing.
    QWidget window;
    QSpinBox *focusHolder = nullptr;
    QScrollArea *scroll = nullptr;
    QComboBox *combo = nullptr;
    QSpinBox *spin = nullptr;
    QSlider *slider = nullptr;
    QPlainTextEdit *body = nullptr;
    QListWidget *list = nullptr;
};

TEST_F(WheelNeedsFocusX11Test, FieldsWithoutTheFocusLeaveTheWheelAlone)
{
    for (QWidget *field : std::initializer_list<QWidget *>{combo, spin, slider}) {
        // Scrolling moves the field on the screen, so it comes before wheel() works out where to
        // point.
        scroll->ensureWidgetVisible(field, 0, 100);
        ASSERT_TRUE(wheel(field, 2));
    }
    // The wheel after them reaches the focused field: by then the ones before were delivered.
    const int held = focusHolder->value();
    // That nothing happened can't be waited for, so a key press follows as a marker. Events reach
    // the program in order: once Up has taken the focused box from 0 to 1, the wheel turns sent
    // earlier have been handled.
    ASSERT_TRUE(x11test::xdotool({QStringLiteral("key"), QStringLiteral("Up")}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return focusHolder->value() != held; }));
    // Had the fields taken their two notches, the combo box would have left its first entry and
    // the spin box would stand at 48.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(spin->value(), 50);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_TRUE(focusHolder->hasFocus());
}

// What scrolls takes the wheel without the focus, as everywhere on the desktop, and the wheel over
// a field without the focus scrolls the pane around it; the field keeps its value.
TEST_F(WheelNeedsFocusX11Test, ViewsScrollUnderTheWheelWithoutTheFocus)
{
    struct Case
    {
        const char *name;
        // Worked out only when the case runs, since the point depends on how far the pane is
        // scrolled then.
        std::function<QPoint()> under;
        QAbstractScrollArea *scrolls;
    };
    // With the pane at its top, the point (20, 20) lies in the 200 pixel gap above the combo box,
    // so no field is under the pointer.
    const Case cases[] = {
        {"the pane's empty space", [&] { return scroll->viewport()->mapToGlobal(QPoint(20, 20)); }, scroll},
        {"a field in the pane",
         [&] {
             scroll->ensureWidgetVisible(combo, 0, 20);
             return combo->mapToGlobal(combo->rect().center());
         },
         scroll},
        {"a text body", [&] { return body->viewport()->mapToGlobal(body->viewport()->rect().center()); }, body},
        {"a list", [&] { return list->viewport()->mapToGlobal(list->viewport()->rect().center()); }, list},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.scrolls->verticalScrollBar()->setValue(0);
        const QPoint at = c.under();
        // Read after under(), which may itself scroll the pane to show the combo box; that must
        // not count as the wheel's work.
        const int before = c.scrolls->verticalScrollBar()->value();
        // A view already at its end could not move, and the wait below would fail for the wrong
        // reason.
        ASSERT_LT(before, c.scrolls->verticalScrollBar()->maximum());
        ASSERT_TRUE(wheelAt(at, 2));
        EXPECT_TRUE(testsupport::waitUntil([&] { return c.scrolls->verticalScrollBar()->value() > before; }, 5000));
    }
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(focusHolder->hasFocus());
}

TEST_F(WheelNeedsFocusX11Test, AFocusedFieldTakesTheWheel)
{
    scroll->ensureWidgetVisible(combo, 0, 100);
    combo->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return combo->hasFocus(); }));
    // One notch down takes the combo box from entry 0 to entry 1.
    ASSERT_TRUE(wheel(combo, 1));
    EXPECT_TRUE(testsupport::waitUntil([&] { return combo->currentIndex() == 1; }));
}

} // namespace
