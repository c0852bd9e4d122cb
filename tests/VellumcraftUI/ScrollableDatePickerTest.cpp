/*
 * Sends made-up wheel events to the field inside a date picker and checks how far the date moves,
 * whether the event is taken and what is signalled. The fixture shows the picker in a window
 * beside a line edit, so that focus can sit on either. Stepping tests focus the picker first,
 * because an unfocused field must leave the wheel alone. The last test needs no window and looks
 * only at the display format, the focus proxy and the accessible names.
 */
#include "VellumcraftUI/ScrollableDatePicker.h"
#include "VellumcraftUI/ScrollableDateTimeEdit.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using quillane::ScrollableDatePicker;
using testsupport::waitUntil;

// One wheel event: a notch is 120 eighths of a degree, a touchpad sends pixels.
struct Scroll
{
    int angle = 0;
    int pixels = 0;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
};

Scroll notches(double n)
{
    // The conversion cuts off any fraction: 0.125 of a notch becomes 15 and -0.6 becomes -72.
    return {int(n * 120), 0, Qt::NoScrollPhase};
}
Scroll swipe(int pixels, Qt::ScrollPhase phase = Qt::ScrollUpdate)
{
    return {0, pixels, phase};
}

class DatePickerFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        // A second widget that can hold the focus while the picker does not. The window is the
        // parent of both, so it deletes them and these pointers own nothing.
        other = new QLineEdit(&window);
        layout->addWidget(other);
        picker = new ScrollableDatePicker(
            QDateTime(QDate(2026, 1, 8), QTime(14, 59)),
            ScrollableDatePicker::Element::yearMonthDay | ScrollableDatePicker::Element::hourMinute, &window);
        layout->addWidget(picker);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window. If this fails, the test body does not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void focusPicker()
    {
        picker->setFocus();
        ASSERT_TRUE(waitUntil([&] { return picker->picker()->isActive(); }));
    }

    // Sends the events to the field and answers whether the last was taken.
    bool scroll(std::initializer_list<Scroll> events, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        bool accepted = false;
        quillane::ScrollableDateTimeEdit *edit = picker->picker();
        const QPointF at = edit->rect().center();
        for (const Scroll &s : events) {
            QWheelEvent e(at, edit->mapToGlobal(at), QPoint(0, s.pixels), QPoint(0, s.angle), Qt::NoButton, modifiers,
                          s.phase, false);
            // sendEvent runs the handler before it returns, so the event can live on the stack and
            // its accepted flag can be read at once.
            QApplication::sendEvent(edit, &e);
            accepted = e.isAccepted();
        }
        return accepted;
    }

    QWidget window;
    QLineEdit *other = nullptr;
    ScrollableDatePicker *picker = nullptr;
};

// An initializer_list only refers to its elements. They live as long as the array of cases because
// that array is brace-initialised in place, so a copied StepCase must not outlive it.
struct StepCase
{
    const char *name;
    QDateTime start;
    std::initializer_list<Scroll> events;
    Qt::KeyboardModifiers modifiers;
    QDateTime expected;
};

QDateTime local(int y, int mo, int d, int h, int mi)
{
    // With no zone given, QDateTime uses local time, as for the date the fixture passes to the
    // picker.
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

TEST_F(DatePickerFixture, FocusedWheelStepsMinutesHoursOrDays)
{
    focusPicker();
    // The fine wheel case adds up 15 + 15 + 30 + 30 + 30 = 120: the sum passes half a notch on its
    // way to a whole one, yet gives one step. On the touchpad, 4 + 4 + 4 = 12 pixels make a step,
    // while 9 do not, even with 4 more from a new gesture. The last case moves 50 pixels in two
    // events and expects two steps, not four or five, so a long swipe in one event does not run
    // away.
    const StepCase cases[] = {
        {"notch up", local(2026, 1, 8, 14, 59), {notches(1)}, Qt::NoModifier, local(2026, 1, 8, 15, 0)},
        {"notch down", local(2026, 1, 8, 15, 0), {notches(-1)}, Qt::NoModifier, local(2026, 1, 8, 14, 59)},
        {"shift: an hour", local(2026, 1, 8, 23, 30), {notches(1)}, Qt::ShiftModifier, local(2026, 1, 9, 0, 30)},
        {"ctrl: a day, time kept",
         local(2026, 1, 31, 9, 15),
         {notches(1)},
         Qt::ControlModifier,
         local(2026, 2, 1, 9, 15)},
        {"ctrl with shift: a day",
         local(2026, 1, 31, 9, 15),
         {notches(-1)},
         Qt::ControlModifier | Qt::ShiftModifier,
         local(2026, 1, 30, 9, 15)},
        {"one step per notch however big",
         local(2026, 1, 8, 10, 0),
         {notches(3)},
         Qt::NoModifier,
         local(2026, 1, 8, 10, 1)},
        {"under half a notch: nothing",
         local(2026, 1, 8, 10, 0),
         {notches(0.3)},
         Qt::NoModifier,
         local(2026, 1, 8, 10, 0)},
        {"over half a notch back", local(2026, 1, 8, 10, 0), {notches(-0.6)}, Qt::NoModifier, local(2026, 1, 8, 9, 59)},
        // A high-resolution wheel sends eighths of a notch: a whole notch of them is one step.
        {"fine wheel",
         local(2026, 1, 8, 10, 0),
         {notches(0.125), notches(0.125), notches(0.25), notches(0.25), notches(0.25)},
         Qt::NoModifier,
         local(2026, 1, 8, 10, 1)},
        {"touchpad 4+4+4",
         local(2026, 1, 8, 10, 0),
         {swipe(4, Qt::ScrollBegin), swipe(4), swipe(4)},
         Qt::NoModifier,
         local(2026, 1, 8, 10, 1)},
        {"touchpad 4-4",
         local(2026, 1, 8, 10, 0),
         {swipe(4, Qt::ScrollBegin), swipe(-4)},
         Qt::NoModifier,
         local(2026, 1, 8, 10, 0)},
        {"touchpad: a new gesture starts from nothing",
         local(2026, 1, 8, 10, 0),
         {swipe(9, Qt::ScrollBegin), swipe(4, Qt::ScrollBegin)},
         Qt::NoModifier,
         local(2026, 1, 8, 10, 0)},
        {"touchpad: one step per threshold reached",
         local(2026, 1, 8, 10, 0),
         {swipe(-40, Qt::ScrollBegin), swipe(-10)},
         Qt::NoModifier,
         local(2026, 1, 8, 9, 58)},
    };
    for (const StepCase &c : cases) {
        SCOPED_TRACE(c.name);
        picker->setDate(c.start);
        // Scrolling that made no step, such as the 0.3 notch, could otherwise count towards the
        // next case.
        picker->picker()->trackpadAccumulator = 0;
        picker->picker()->wheelAccumulator = 0;
        // The event must be taken even when the date stays put, or the panel around a focused
        // field would scroll.
        EXPECT_TRUE(scroll(c.events, c.modifiers));
        EXPECT_EQ(picker->date(), c.expected);
    }
}

TEST_F(DatePickerFixture, EveryStepReportsTheNewDate)
{
    focusPicker();
    // Created after the focus change, so the spy counts only what the wheel causes: 15:00, 15:01
    // and 15:02, starting from 14:59.
    QSignalSpy changes(picker, &ScrollableDatePicker::dateChanged);
    scroll({notches(1), notches(1), notches(1)});
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.last().at(0).toDateTime(), local(2026, 1, 8, 15, 2));
}

// An ignored wheel event goes on to the widgets around the field (the panel's scroll view).
TEST_F(DatePickerFixture, UnfocusedTheWheelIsLeftToThePanel)
{
    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    // A remainder of 9 pixels is planted so that the check for 0 below can fail. Scrolling without
    // focus has to drop it and keep none of its own 20 pixels, or a small swipe after focusing
    // could complete a step.
    picker->picker()->trackpadAccumulator = 9;
    EXPECT_FALSE(scroll({notches(1)}));
    EXPECT_FALSE(scroll({swipe(20, Qt::ScrollBegin)}));
    EXPECT_EQ(picker->date(), local(2026, 1, 8, 14, 59));
    EXPECT_EQ(picker->picker()->trackpadAccumulator, 0);
    // Nor does the wheel pull the focus in.
    EXPECT_TRUE(other->hasFocus());
}

TEST(ScrollableDatePicker, ShowsNoSecondsAndIsNamed)
{
    // With no elements given the picker shows both date and time, which the format and the name
    // below reflect.
    ScrollableDatePicker picker(local(2026, 1, 8, 14, 59));
    EXPECT_FALSE(picker.picker()->displayFormat().contains(u's'));
    EXPECT_TRUE(picker.picker()->displayFormat().contains(QStringLiteral("mm")));
    EXPECT_TRUE(picker.picker()->displayFormat().contains(QStringLiteral("yyyy")));

    ScrollableDatePicker dayOnly(local(2026, 1, 8, 14, 59), ScrollableDatePicker::Element::yearMonthDay);
    // Qt writes minutes as "mm" and months as "MM", and contains() is case-sensitive by default,
    // so a month in the format does not disturb this check.
    EXPECT_FALSE(dayOnly.picker()->displayFormat().contains(QStringLiteral("mm")));

    // The focused part carries the name.
    EXPECT_EQ(picker.focusProxy(), picker.picker());
    EXPECT_EQ(picker.picker()->accessibleName(), QStringLiteral("Date and time"));
    EXPECT_EQ(dayOnly.picker()->accessibleName(), QStringLiteral("Date"));
}

} // namespace
