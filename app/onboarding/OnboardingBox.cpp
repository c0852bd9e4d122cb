/*
 * Paints a rounded rectangle in palette colours, the fill first and the outline over it, and can
 * cut child widgets to the same corners with a mask. Colours are looked up at each paint, so the
 * box follows its palette.
 */
#include "app/onboarding/OnboardingBox.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace quillane {

OnboardingBox::OnboardingBox(int radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void OnboardingBox::setFill(Paint fill)
{
    m_fill = fill;
    update();
}

void OnboardingBox::setBorder(Paint border)
{
    m_border = border;
    update();
}

void OnboardingBox::setContrastBorder(bool increasedContrast, double width)
{
    setBorder({QPalette::WindowText, increasedContrast ? 1.0 : 0.25, width});
}

void OnboardingBox::setClipsChildren(bool clips)
{
    m_clipsChildren = clips;
    if (!clips)
        clearMask();
    update();
}

void OnboardingBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_clipsChildren)
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // A mask is made of whole pixels, so the curve is rounded to integer points; it is rebuilt for
    // each new size.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

QColor OnboardingBox::colorOf(const Paint &paint) const
{
    QColor color = palette().color(paint.role);
    // Scales the role's own alpha: 0.5 at opacity 0.25 gives 0.125.
    color.setAlphaF(float(color.alphaF() * paint.opacity));
    return color;
}

void OnboardingBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half its width is taken off each side: a 2 px outline moves
    // the path in by 1.
    const qreal inset = m_border.role == QPalette::NoRole ? 0.0 : m_border.width / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    if (m_fill.role != QPalette::NoRole)
        p.fillPath(path, colorOf(m_fill));
    if (m_border.role != QPalette::NoRole)
        p.strokePath(path, QPen(colorOf(m_border), m_border.width));
}

} // namespace quillane
