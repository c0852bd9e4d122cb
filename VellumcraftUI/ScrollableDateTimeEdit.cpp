#include "VellumcraftUI/ScrollableDateTimeEdit.h"

#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace quillane {

namespace {

// A wheel notch is 120 eighths of a degree; half a notch in one event counts as a notch.
constexpr int notch = 120;
constexpr int halfNotch = 60;

} // namespace

ScrollableDateTimeEdit::ScrollableDateTimeEdit(QWidget *parent) : QDateTimeEdit(parent)
{
    // The wheel must not pull the focus in: unfocused, scrolling over the field scrolls the panel.
    setFocusPolicy(Qt::StrongFocus);
}

bool ScrollableDateTimeEdit::isActive() const
{
    const QWidget *focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void ScrollableDateTimeEdit::wheelEvent(QWheelEvent *e)
{
    if (stepOnScroll(e))
        e->accept();
    else
        e->ignore();
}

bool ScrollableDateTimeEdit::stepOnScroll(QWheelEvent *e)
{
    if (!isActive()) {
        trackpadAccumulator = 0;
        wheelAccumulator = 0;
        return false;
    }

    int direction = 0;
    if (!e->pixelDelta().isNull()) {
        // A touchpad: gather the swipe and step once each time it covers the threshold.
        if (e->phase() == Qt::ScrollBegin)
            trackpadAccumulator = 0;
        trackpadAccumulator += e->pixelDelta().y();
        if (std::abs(trackpadAccumulator) < trackpadStepThreshold)
            return true;
        direction = trackpadAccumulator > 0 ? 1 : -1;
        trackpadAccumulator = 0;
    } else {
        int delta = e->angleDelta().y();
        // Some systems turn Shift with the wheel into sideways scrolling.
        if (delta == 0 && (e->modifiers() & Qt::ShiftModifier))
            delta = e->angleDelta().x();
        if (std::abs(delta) >= halfNotch) {
            direction = delta > 0 ? 1 : -1;
            wheelAccumulator = 0;
        } else {
            // High-resolution wheels and touchpads without pixel deltas send fractions of a
            // notch; a whole notch of them makes one step.
            wheelAccumulator += delta;
            if (std::abs(wheelAccumulator) < notch)
                return true;
            direction = wheelAccumulator > 0 ? 1 : -1;
            wheelAccumulator = 0;
        }
    }
    step(direction, e->modifiers());
    return true;
}

void ScrollableDateTimeEdit::step(int direction, Qt::KeyboardModifiers modifiers)
{
    const QDateTime current = dateTime();
    QDateTime next;
    if (modifiers & Qt::ControlModifier)
        next = current.addDays(direction);
    else if (modifiers & Qt::ShiftModifier)
        next = current.addSecs(3600 * direction);
    else
        next = current.addSecs(60 * direction);
    if (next.isValid())
        setDateTime(next);
}

} // namespace quillane
