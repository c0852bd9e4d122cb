#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

namespace quillane {

// An area that moves its window when dragged (the note panel has no title bar) and reports a
// double click. Only a double click is one: a third click starts a drag again.
class WindowDragArea : public QWidget
{
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget *parent = nullptr);

    void setOnDoubleClick(std::function<void()> onDoubleClick) { m_onDoubleClick = std::move(onDoubleClick); }

    // How a drag started: by the window manager, or by hand where it can't move windows.
    enum class DragMode { none, system, manual };
    DragMode lastDragMode() const { return m_lastDragMode; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void startDrag(QMouseEvent *event);

    std::function<void()> m_onDoubleClick;
    DragMode m_lastDragMode = DragMode::none;
    bool m_manualDrag = false;
    QPoint m_pressOffset;
};

} // namespace quillane
