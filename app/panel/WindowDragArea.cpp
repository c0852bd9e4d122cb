/*
 * Hands mouse events to a WindowMoveGesture and falls back to QWidget's own handling for a press
 * or move the gesture doesn't take.
 */
#include "app/panel/WindowDragArea.h"

#include <QMouseEvent>

namespace quillane {

WindowDragArea::WindowDragArea(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::OpenHandCursor);
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    if (m_move.press(*this, *event))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this event in place of the second press, so without a callback, or with another
    // button, it is handled as an ordinary press.
    if (event->button() == Qt::LeftButton && m_onDoubleClick) {
        m_onDoubleClick();
        event->accept();
        return;
    }
    mousePressEvent(event);
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event)
{
    if (m_move.move(*this, *event))
        event->accept();
    else
        QWidget::mouseMoveEvent(event);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_move.release();
    QWidget::mouseReleaseEvent(event);
}

} // namespace quillane
