/*
 * Draws a frameless panel and does the work a title bar and frame would do. A left press either
 * starts a resize, when it lands in the band along an edge, or is handed to the move gesture;
 * m_resizeEdges tells the later mouse events which of the two applies, and is empty outside a
 * resize. A close passes through closeEvent, where the guard may refuse it unless
 * closeWithoutAsking has set its flag.
 */
#include "app/panel/NotePanelWindow.h"

#include "app/panel/NotePanelGeometry.h"
#include "app/panel/OpaqueWhenReducingTransparency.h"
#include "app/widgets/WheelNeedsFocus.h"
#include "platform/desktop/WindowTranslucency.h"
#include "platform/desktop/WorkspacePresence.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace quillane {

NotePanelWindow::NotePanelWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // A note is taken on whichever workspace the user is on when the shortcut is pressed.
    WorkspacePresence::keepOnAllWorkspaces(this);
    m_translucent = WindowTranslucency::isAvailable();
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    m_opaque = new OpaqueWhenReducingTransparency(this);
    new WheelNeedsFocus(*this);
    setMinimumSize(NotePanelGeometry::minimumWidth, NotePanelGeometry::minimumHeight);
    setMaximumSize(NotePanelGeometry::maximumWidth, QWIDGETSIZE_MAX);
    resize(NotePanelGeometry::defaultWidth, NotePanelGeometry::defaultHeight);
    setMouseTracking(true);
    auto *layout = new QVBoxLayout(this);
    // The margin keeps the content out of the band, so presses there reach this window rather than
    // a child widget.
    layout->setContentsMargins(resizeBand, resizeBand, resizeBand, resizeBand);
    layout->setSpacing(0);
}

void NotePanelWindow::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        layout()->addWidget(m_content);
    }
}

void NotePanelWindow::closeWithoutAsking()
{
    // close() runs closeEvent before it returns, so the flag is up for just this one close and
    // later ones ask again.
    m_forceClose = true;
    close();
    m_forceClose = false;
}

// The bands are half-open: in a window 400 wide, x from 0 to 5 is left and from 394 is right. A
// point in a corner gets two edges, which makes the resize diagonal.
Qt::Edges NotePanelWindow::edgesAt(const QPoint &p) const
{
    Qt::Edges edges;
    if (p.x() < resizeBand)
        edges |= Qt::LeftEdge;
    if (p.x() >= width() - resizeBand)
        edges |= Qt::RightEdge;
    if (p.y() < resizeBand)
        edges |= Qt::TopEdge;
    if (p.y() >= height() - resizeBand)
        edges |= Qt::BottomEdge;
    return edges;
}

void NotePanelWindow::closeEvent(QCloseEvent *event)
{
    // With no guard set the close goes ahead. A refusal returns before willClose, so listeners
    // hear of accepted closes only.
    if (!m_forceClose && m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    emit willClose();
    event->accept();
}

void NotePanelWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the border, 1 wide and centred on its path, is not cut off at the
    // window's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    // Square without a compositor: the corners outside a rounded shape would show black.
    const qreal radius = m_translucent ? cornerRadius : 0;
    shape.addRoundedRect(box, radius, radius);
    QColor surface = palette().color(QPalette::Window);
    // A faint see-through surface where the desktop composites, solid when asked to be.
    if (m_translucent && !m_opaque->isOpaque())
        surface.setAlphaF(0.94);
    p.fillPath(shape, surface);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.18);
    p.setPen(QPen(border, 1.0));
    p.drawPath(shape);
}

void NotePanelWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    if (!edges) {
        // A press that nothing inside took (labels, empty space) may start a move, as there is no
        // title bar to drag; a click stays a click.
        m_move.press(*this, *event);
        event->accept();
        return;
    }
    // Resized here rather than by the window manager, so the end of the drag is known.
    m_resizeEdges = edges;
    // Global, as local coordinates shift when the left or top edge moves, and fixed at the press:
    // each move works from these two values, so clamping leaves no drift.
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressGeometry = geometry();
    grabMouse();
    emit liveResizeStarted();
    event->accept();
}

void NotePanelWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_resizeEdges && m_move.move(*this, *event)) {
        event->accept();
        return;
    }
    if (!m_resizeEdges) {
        const Qt::Edges edges = edgesAt(event->position().toPoint());
        if ((edges & (Qt::LeftEdge | Qt::RightEdge)) && (edges & (Qt::TopEdge | Qt::BottomEdge)))
            setCursor((edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                          ? Qt::SizeFDiagCursor
                          : Qt::SizeBDiagCursor);
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            setCursor(Qt::SizeHorCursor);
        else if (edges)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
    QRect g = m_pressGeometry;
    const QSize minimum = minimumSize();
    const QSize maximum = maximumSize();
    if (m_resizeEdges & Qt::LeftEdge) {
        // The width is clamped first and the left edge worked out from it, so the right edge stays
        // put at the limits too. QRect's right() is left + width - 1: with left 100, width 400 and
        // a drag of 30 to the right, w is 370 and left becomes 499 + 1 - 370 = 130.
        const int w = std::clamp(g.width() - delta.x(), minimum.width(), maximum.width());
        g.setLeft(g.right() + 1 - w);
    }
    if (m_resizeEdges & Qt::RightEdge)
        g.setWidth(std::clamp(g.width() + delta.x(), minimum.width(), maximum.width()));
    if (m_resizeEdges & Qt::TopEdge) {
        const int h = std::clamp(g.height() - delta.y(), minimum.height(), maximum.height());
        g.setTop(g.bottom() + 1 - h);
    }
    if (m_resizeEdges & Qt::BottomEdge)
        g.setHeight(std::clamp(g.height() + delta.y(), minimum.height(), maximum.height()));
    setGeometry(g);
    event->accept();
}

void NotePanelWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_move.release();
    if (!m_resizeEdges || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the signal, so the resize is already over when listeners run.
    m_resizeEdges = {};
    releaseMouse();
    emit liveResizeEnded();
    event->accept();
}

} // namespace quillane
