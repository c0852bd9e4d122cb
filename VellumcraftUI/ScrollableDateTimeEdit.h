#pragma once

#include <QDateTimeEdit>

namespace quillane {

// A date-and-time edit that, while it has the focus, steps on the scroll wheel or a touchpad
// swipe: a minute at a time, an hour with Shift, a day with Ctrl. Unfocused, it leaves wheel
// events to the view around it, so scrolling over it scrolls the panel.
class ScrollableDateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit ScrollableDateTimeEdit(QWidget *parent = nullptr);

    // Vertical touchpad scrolling gathered since the last step, in pixels.
    double trackpadAccumulator = 0;
    // The touchpad scrolling that makes one step, in pixels.
    double trackpadStepThreshold = 10;
    // Wheel turning below half a notch (high-resolution wheels), gathered toward one step, in
    // eighths of a degree.
    int wheelAccumulator = 0;

    // Whether the focus of its window is in this edit.
    bool isActive() const;
    // Steps for the event when active; answers whether the event was taken.
    bool stepOnScroll(QWheelEvent *e);

protected:
    void wheelEvent(QWheelEvent *e) override;

private:
    void step(int direction, Qt::KeyboardModifiers modifiers);
};

} // namespace quillane
