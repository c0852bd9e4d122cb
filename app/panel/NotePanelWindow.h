#pragma once

#include "app/widgets/WindowMoveGesture.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

namespace quillane {

class OpaqueWhenReducingTransparency;

// The note panel's window: frameless, resizable from its edges, above other windows, and able to
// take the keyboard. It reports the start and end of a resize the user drags, and asks before it
// closes.
class NotePanelWindow : public QWidget
{
    Q_OBJECT

public:
    // The band along each edge that resizes the window.
    static constexpr int resizeBand = 6;
    static constexpr int cornerRadius = 16;

    NotePanelWindow();

    // Puts the panel content in (the window takes ownership), replacing any earlier content.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Asked before any close that comes from the user or the window manager; false refuses it.
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }
    // Closes without asking (after a save, or when the panel could not start).
    void closeWithoutAsking();

    // Which edges a point (in window coordinates) would resize.
    Qt::Edges edgesAt(const QPoint &point) const;

signals:
    void liveResizeStarted();
    void liveResizeEnded();
    void willClose();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *m_content = nullptr;
    std::function<bool()> m_closeGuard;
    bool m_forceClose = false;
    bool m_translucent = false;
    OpaqueWhenReducingTransparency *m_opaque = nullptr;
    Qt::Edges m_resizeEdges;
    WindowMoveGesture m_move;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
};

} // namespace quillane
