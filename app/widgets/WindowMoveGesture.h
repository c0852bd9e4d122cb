#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace quillane {

// Moving a window without a title bar by dragging one of its widgets. A press only arms the move;
// the move starts once the pointer travels with the button held, and ends when it comes up. The
// window manager is never asked on a press: it would take the keyboard until the button came up,
// and, asked on a press whose release had already happened (a quick or synthetic click), carry the
// window along until the next click.
class WindowMoveGesture
{
public:
    // How the last move started: by the compositor (where a window can't place itself), or by hand.
    enum class Mode { none, system, manual };

    // Call from the widget's handlers; each returns whether it took the event.
    bool press(QWidget &area, const QMouseEvent &event);
    bool move(QWidget &area, const QMouseEvent &event);
    void release();

    Mode lastMode() const { return m_lastMode; }

private:
    Mode m_lastMode = Mode::none;
    bool m_armed = false;
    bool m_manual = false;
    QPoint m_pressPosition;
    QPoint m_pressOffset;
};

} // namespace quillane
