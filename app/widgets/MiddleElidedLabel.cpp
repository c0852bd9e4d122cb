/*
 * Paints the text itself instead of leaving it to QLabel, working out the cut from the font and
 * width at each paint, so the stored text is never shortened.
 */
#include "app/widgets/MiddleElidedLabel.h"

#include "app/widgets/MiddleElision.h"

#include <QPainter>
#include <QStyle>
#include <QTextOption>

namespace quillane {

MiddleElidedLabel::MiddleElidedLabel(QWidget *parent) : QLabel(parent)
{
    // An ignored width lets the layout make the label narrower than its text; the cut makes up the
    // difference.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setTexts(const QString &text, const QString &shown)
{
    m_shown = shown;
    setText(text);
    // Needed when only `shown` changed: setText does nothing for an unchanged text.
    update();
}

void MiddleElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    update();
}

QString MiddleElidedLabel::elidedText() const
{
    const QFontMetricsF metrics(font());
    const qreal room = contentsRect().width();
    const auto fits = [&](const QString &candidate) { return metrics.horizontalAdvance(candidate) <= room; };
    // Only a null `shown` falls back to the plain text; an empty one is drawn as it is.
    const QString &whole = m_shown.isNull() ? text() : m_shown;
    return m_mode == Qt::ElideLeft ? elideAtHead(whole, fits) : elideInMiddle(whole, fits);
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void MiddleElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(contentsRect()), elidedText(), option);
}

} // namespace quillane
