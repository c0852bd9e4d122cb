#pragma once

#include "app/widgets/WindowMoveGesture.h"

#include <QWidget>

#include <functional>

namespace quillane {

// An area that moves its window when dragged (the note panel has no title bar) and reports a
// double click. Only a double click is one: a third click arms a drag again.
class WindowDragArea : public QWidget
{
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget *parent = nullptr);

    void setOnDoubleClick(std::function<void()> onDoubleClick) { m_onDoubleClick = std::move(onDoubleClick); }

    using DragMode = WindowMoveGesture::Mode;
    DragMode lastDragMode() const { return m_move.lastMode(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onDoubleClick;
    WindowMoveGesture m_move;
};

} // namespace quillane
