/*
 * Paints the page symbol on a tinted disc, entirely from values read from the view at each paint.
 * The widget keeps no animation state: the view changes a value and signals it, and the signal
 * schedules a repaint. The ripple and the droplet's offset and opacity apply to page 0 only.
 */
#include "app/onboarding/OnboardingHeaderIcon.h"

#include "app/onboarding/OnboardingSymbol.h"
#include "app/onboarding/OnboardingView.h"

#include <QPainter>

namespace quillane {

OnboardingHeaderIcon::OnboardingHeaderIcon(OnboardingView &view, QWidget *parent) : QWidget(parent), m_view(&view)
{
    setFixedHeight(72);
    setMinimumWidth(160);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    // The five signals must share one signature to fit in this list; qOverload picks the update()
    // that takes no arguments.
    for (auto signal : {&OnboardingView::appearProgressChanged, &OnboardingView::dropletOffsetChanged,
                        &OnboardingView::dropletOpacityChanged, &OnboardingView::rippleScaleChanged,
                        &OnboardingView::rippleOpacityChanged})
        connect(&view, signal, this, qOverload<>(&QWidget::update));
}

void OnboardingHeaderIcon::paintEvent(QPaintEvent *)
{
    if (!m_view)
        return;
    const OnboardingView &view = *m_view;
    const bool first = view.currentPage() == 0;
    const QColor tint = view.page().iconGradient.constFirst();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double appear = view.appearProgress();
    p.translate(centre);
    // Grows from 80 % to full size about the centre: an appear value of 0.5 gives 0.9.
    p.scale(0.8 + 0.2 * appear, 0.8 + 0.2 * appear);
    p.setOpacity(appear);

    if (first && view.rippleOpacity() > 0.0) {
        p.save();
        p.scale(view.rippleScale(), view.rippleScale());
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.3f);
        p.setOpacity(appear * view.rippleOpacity());
        // Dividing by the scale cancels the painter's scaling, so the ring stays 2 px thick: at
        // scale 2 the pen is 1. The lower bound avoids dividing by zero.
        QPen pen(ring, 2.0 / qMax(0.01, view.rippleScale()), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 28, 28);
        p.restore();
    }

    QColor disc = tint;
    disc.setAlphaF(0.15f);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QPointF(0, 0), 32, 32);

    const int size = 28;
    const QPixmap symbol = OnboardingSymbol::pixmap(view.page().icon, size, tint, devicePixelRatioF());
    // setOpacity() replaces the earlier value, so the appear factor is multiplied in again.
    p.setOpacity(appear * (first ? view.dropletOpacity() : 1.0));
    const double offset = first ? view.dropletOffset() : 0.0;
    p.drawPixmap(QPointF(-size / 2.0, -size / 2.0 + offset), symbol);
}

} // namespace quillane
