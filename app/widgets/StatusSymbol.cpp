/*
 * Paints each status symbol into a square pixmap with a transparent ground. pixmap() asks color()
 * for the fill and draws shape and mark on top of each other, so the fill has to come first. Marks
 * are placed by fractions of the size and grow with it. Only the neutral kind depends on the
 * palette; no state is kept between calls.
 */
#include "app/widgets/StatusSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace quillane::StatusSymbol {

QColor color(Kind kind, const QPalette &palette)
{
    switch (kind) {
    case Kind::ok:
        return QColor(0x2e, 0xa0, 0x43);
    case Kind::warning:
        return QColor(0xe8, 0x86, 0x00);
    case Kind::error:
        return QColor(0xd7, 0x2d, 0x26);
    case Kind::neutral:
        return palette.color(QPalette::PlaceholderText);
    }
    return {};
}

QPixmap pixmap(Kind kind, int size, const QPalette &palette, qreal dpr)
{
    // The bitmap is sized in device pixels, and the ratio set on it lets the painter work in
    // logical units: size 16 at 1.5 gives 24 pixels, drawn on as 16 by 16.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined, so the corners around the shape need clearing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = color(kind, palette);
    const qreal s = size;
    const QRectF box(0.5, 0.5, s - 1.0, s - 1.0);
    QPen mark(Qt::white, std::max(1.5, s / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    switch (kind) {
    case Kind::ok: {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(box);
        p.setPen(mark);
        QPainterPath check;
        check.moveTo(s * 0.28, s * 0.52);
        check.lineTo(s * 0.44, s * 0.67);
        check.lineTo(s * 0.72, s * 0.36);
        p.drawPath(check);
        break;
    }
    case Kind::warning: {
        QPainterPath triangle;
        triangle.moveTo(s * 0.5, s * 0.06);
        triangle.lineTo(s * 0.97, s * 0.9);
        triangle.lineTo(s * 0.03, s * 0.9);
        triangle.closeSubpath();
        // Stroked in the fill colour as well, since the round joins of the pen soften the
        // triangle's corners.
        p.setPen(QPen(fill, s / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPath(triangle);
        p.setPen(mark);
        p.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.6));
        p.drawPoint(QPointF(s * 0.5, s * 0.76));
        break;
    }
    case Kind::error: {
        QPolygonF octagon;
        for (int i = 0; i < 8; ++i) {
            // Starting at 22.5 degrees gives flat sides at the top, bottom, left and right; from 0
            // the octagon would stand on a corner.
            const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
            octagon << QPointF(s / 2 + std::cos(a) * (s / 2 - 0.5), s / 2 + std::sin(a) * (s / 2 - 0.5));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(octagon);
        p.setPen(mark);
        p.drawLine(QPointF(s * 0.34, s * 0.34), QPointF(s * 0.66, s * 0.66));
        p.drawLine(QPointF(s * 0.66, s * 0.34), QPointF(s * 0.34, s * 0.66));
        break;
    }
    case Kind::neutral: {
        QPen dashed(fill, std::max(1.0, s / 12.0));
        // Dash lengths count in pen widths, so they grow with the symbol.
        dashed.setDashPattern({2.0, 2.0});
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
        break;
    }
    }
    return pm;
}

} // namespace quillane::StatusSymbol
