#include "app/panel/WindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>

namespace quillane {

WindowDragArea::WindowDragArea(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::OpenHandCursor);
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    startDrag(event);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_onDoubleClick) {
        m_onDoubleClick();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton)
        startDrag(event);
}

void WindowDragArea::startDrag(QMouseEvent *event)
{
    event->accept();
    QWidget *top = window();
    if (QWindow *handle = top->windowHandle(); handle && handle->startSystemMove()) {
        m_lastDragMode = DragMode::system;
        return;
    }
    // Platforms whose window manager can't be asked to move a window: follow the pointer here.
    m_lastDragMode = DragMode::manual;
    m_manualDrag = true;
    m_pressOffset = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_manualDrag) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    window()->move(event->globalPosition().toPoint() - m_pressOffset);
    event->accept();
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_manualDrag = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace quillane
