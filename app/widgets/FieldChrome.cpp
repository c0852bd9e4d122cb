#include "app/widgets/FieldChrome.h"

#include "app/widgets/StatusSymbol.h"
#include "platform/desktop/AccessibilitySettings.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace quillane {

FieldChrome::Outline FieldChrome::outlineFor(bool isFocused, bool isInvalid, bool increasedContrast)
{
    if (isInvalid)
        return {Outline::Color::invalid, 1.0, 1.5};
    if (isFocused)
        return {Outline::Color::accent, 1.0, 1.5};
    if (increasedContrast)
        return {Outline::Color::primary, 1.0, 1.5};
    return {Outline::Color::primary, 0.25, 1.0};
}

FieldChrome::FieldChrome(QWidget *field, int cornerRadius, QWidget *parent, AccessibilitySettings *accessibility)
    : QWidget(parent)
    , m_field(field)
    , m_cornerRadius(cornerRadius)
    , m_accessibility(accessibility ? accessibility : &AccessibilitySettings::system())
{
    auto *layout = new QVBoxLayout(this);
    // Room for the outline and the rounding, so the field's text never runs into either.
    const int inset = std::max(2, cornerRadius / 3);
    layout->setContentsMargins(inset, 2, inset, 2);
    if (m_field) {
        layout->addWidget(m_field);
        m_field->installEventFilter(this);
        // The chrome draws the background and frame; the field's own would double them.
        m_field->setAutoFillBackground(false);
        QPalette clear = m_field->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        m_field->setPalette(clear);
        m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
        setFocusProxy(m_field);
        m_isFocused = m_field->hasFocus();
    }
    connect(m_accessibility, &AccessibilitySettings::changed, this, qOverload<>(&QWidget::update));
}

void FieldChrome::setInvalid(bool invalid)
{
    if (m_isInvalid == invalid)
        return;
    m_isInvalid = invalid;
    update();
    emit isInvalidChanged(invalid);
}

void FieldChrome::setFocused(bool focused)
{
    if (m_isFocused == focused)
        return;
    m_isFocused = focused;
    update();
    emit isFocusedChanged(focused);
}

FieldChrome::Outline FieldChrome::outline() const
{
    return outlineFor(m_isFocused, m_isInvalid, m_accessibility->increasedContrast());
}

QColor FieldChrome::outlineColor() const
{
    const Outline o = outline();
    QColor color;
    switch (o.color) {
    case Outline::Color::invalid:
        color = StatusSymbol::color(StatusSymbol::Kind::error, palette());
        break;
    case Outline::Color::accent:
        color = palette().color(QPalette::Highlight);
        break;
    case Outline::Color::primary:
        color = palette().color(QPalette::Text);
        break;
    }
    color.setAlphaF(o.opacity);
    return color;
}

bool FieldChrome::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            setFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

void FieldChrome::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Outline o = outline();
    const qreal inset = o.width / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    p.fillPath(shape, palette().color(QPalette::Base));
    p.setPen(QPen(outlineColor(), o.width));
    p.drawPath(shape);
}

} // namespace quillane
