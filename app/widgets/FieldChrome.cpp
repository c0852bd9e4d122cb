/*
 * Paints a rounded background and outline around a hosted text field. The outline follows from
 * focus, validity and the contrast setting, and is worked out afresh whenever it is needed. Focus
 * events reach the chrome through an event filter; a change records the look on screen, flips the
 * flag and, once animateFocusChanges() has been called, runs a transition. Painting then blends
 * from the recorded look to the current target by the progress so far.
 */
#include "app/widgets/FieldChrome.h"

#include "app/widgets/StatusSymbol.h"
#include "app/widgets/Transition.h"
#include "platform/desktop/AccessibilitySettings.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace quillane {

// The order of the tests is the precedence: a focused field with invalid input keeps the invalid
// colour, and increased contrast matters only when neither applies.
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
    // Integer division gives side insets of 2 for a radius of 8 and 3 for a radius of 10.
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
        // Giving focus to the chrome puts the cursor in the field.
        setFocusProxy(m_field);
        // The filter reports later changes only, so a field that already has focus must be read
        // here.
        m_isFocused = m_field->hasFocus();
    }
    // A repaint is enough, as the contrast setting is read again while painting.
    connect(m_accessibility, &AccessibilitySettings::changed, this, qOverload<>(&QWidget::update));
}

FieldChrome::~FieldChrome() = default;

void FieldChrome::animateFocusChanges(TimerFactory &timers, Clock &clock, int durationMs)
{
    // Until this exists, focus changes show at the next repaint without easing.
    m_focusTransition = std::make_unique<Transition>(timers, clock);
    m_focusDurationMs = durationMs;
}

QColor FieldChrome::drawnOutlineColor() const
{
    const QColor to = outlineColor();
    // A settled outline returns here, so the recorded colour, unset before the first animated
    // change, is not read.
    if (m_focusProgress >= 1.0)
        return to;
    // The target is looked up at each call, so a field that turns invalid part way through heads
    // for the new colour. Halfway from opacity 0.25 to 1.0 the alpha is 0.625.
    const double p = std::clamp(m_focusProgress, 0.0, 1.0);
    const auto mix = [p](double a, double b) { return a + (b - a) * p; };
    return QColor::fromRgbF(float(mix(m_fromColor.redF(), to.redF())), float(mix(m_fromColor.greenF(), to.greenF())),
                            float(mix(m_fromColor.blueF(), to.blueF())), float(mix(m_fromColor.alphaF(), to.alphaF())));
}

double FieldChrome::drawnOutlineWidth() const
{
    const double to = outline().width;
    if (m_focusProgress >= 1.0)
        return to;
    return m_fromWidth + (to - m_fromWidth) * std::clamp(m_focusProgress, 0.0, 1.0);
}

void FieldChrome::setInvalid(bool invalid)
{
    // Setting the same value again neither repaints nor signals.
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
    // Both must be read before the flag flips, or the change would start from its own target. If
    // focus turns back midway, at a width of 1.25 say, the next transition starts from 1.25.
    const QColor fromColor = drawnOutlineColor();
    const double fromWidth = drawnOutlineWidth();
    m_isFocused = focused;
    if (m_focusTransition) {
        m_fromColor = fromColor;
        m_fromWidth = fromWidth;
        // The callback may outlive the chrome; the guarded pointer makes it do nothing then.
        QPointer<FieldChrome> self(this);
        m_focusTransition->start(
            m_focusDurationMs, QEasingCurve::InOutQuad,
            [self](double p) {
                if (self) {
                    self->m_focusProgress = p;
                    self->update();
                }
            },
            {}, m_accessibility->reduceMotion());
    }
    update();
    // Sent when focus changes, without waiting for the transition to end.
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
    // Applied last, replacing whatever alpha the palette colour had.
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
    // The focus events are only observed: they pass on, so the field still handles them.
    return QWidget::eventFilter(watched, event);
}

void FieldChrome::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double width = drawnOutlineWidth();
    // A pen is centred on its path, so half its width would fall outside the widget and be cut
    // off. A width of 1.5 moves the box in by 0.75 on each side.
    const qreal inset = width / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    // Filled first, so that the background doesn't cover the inner half of the outline.
    p.fillPath(shape, palette().color(QPalette::Base));
    p.setPen(QPen(drawnOutlineColor(), width));
    p.drawPath(shape);
}

} // namespace quillane
