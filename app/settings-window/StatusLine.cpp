/*
 * Shows a state as a small painted symbol next to a wrapping label. The line keeps the kind itself
 * and hands a copy to the symbol, which looks at it when it next paints, so the two have to be set
 * together.
 */
#include "app/settings-window/StatusLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quillane {

class StatusLine::Symbol : public QWidget
{
public:
    explicit Symbol(QWidget *parent) : QWidget(parent) { setFixedSize(16, 16); }
    Kind kind = Kind::neutral;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Leaves a circle 13 wide, from 1.5 to 14.5. The other shapes use absolute points in the
        // 16 by 16 square, so a new fixed size means new points.
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        switch (kind) {
        case Kind::ok: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x34, 0xc7, 0x59));
            p.drawEllipse(r);
            p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(4.5, 8.3), QPointF(7, 10.8), QPointF(11.5, 5.5)}));
            break;
        }
        case Kind::warning: {
            QPainterPath tri;
            tri.moveTo(8, 1.5);
            tri.lineTo(14.8, 14);
            tri.lineTo(1.2, 14);
            tri.closeSubpath();
            p.fillPath(tri, QColor(0xff, 0x95, 0x00));
            p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 5.5), QPointF(8, 9.5));
            // The round cap turns the point into a dot as wide as the pen, 2.5 below the stroke.
            p.drawPoint(QPointF(8, 12));
            break;
        }
        case Kind::error: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xff, 0x3b, 0x30));
            p.drawEllipse(r);
            p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
            break;
        }
        case Kind::neutral: {
            QPen pen(palette().color(QPalette::PlaceholderText), 1.4, Qt::DashLine);
            p.setPen(pen);
            // No brush is set in this case, so the circle stays an outline.
            p.drawEllipse(r.adjusted(1, 1, -1, -1));
            break;
        }
        }
    }
};

StatusLine::StatusLine(const QString &text, Kind kind, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_symbol(new Symbol(this)), m_label(new QLabel(text, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Holds the symbol beside the first line when the text wraps.
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_label, 1);
    m_label->setWordWrap(true);
    // Markup in a message, such as "<b>", is shown as typed.
    m_label->setTextFormat(Qt::PlainText);
    m_symbol->kind = kind;
}

QString StatusLine::text() const
{
    return m_label->text();
}

void StatusLine::setText(const QString &text)
{
    m_label->setText(text);
}

void StatusLine::setKind(Kind kind)
{
    m_kind = kind;
    m_symbol->kind = kind;
    // The kind is a plain field, so without this the old symbol would stay until something else
    // caused a repaint.
    m_symbol->update();
}

void StatusLine::setState(const QString &text, Kind kind)
{
    setText(text);
    setKind(kind);
}

} // namespace quillane
