/*
 * Paints a tool button's own fill and border, then lets the style draw the symbol over them. Each
 * paint works out the look afresh from the checked state, the recording level, the contrast
 * setting and the pointer, so nothing is cached and a change only has to call for a repaint.
 * lookFor() holds the rules as a pure function of its arguments; look() feeds it the live state,
 * and the two colour getters turn its result into colours.
 */
#include "app/widgets/ToolbarButtonChrome.h"

#include "app/widgets/StatusSymbol.h"
#include "platform/desktop/AccessibilitySettings.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>

namespace quillane {

// A recording level outranks the checked state: 0.5 gives a fill of 0.775, and 1.4 is clamped and
// gives 1.0. A checked button's fill goes 0.15, 0.23, 0.31 from resting to hovered to pressed, an
// unchecked one's 0.05, 0.11, 0.17.
ToolbarButtonChrome::Look ToolbarButtonChrome::lookFor(bool isActive, std::optional<double> recordingLevel,
                                                       bool increasedContrast, Interaction interaction)
{
    const double borderWidth = increasedContrast ? 1.0 : 0.5;
    // The level already moves the fill while recording; pointing at the button changes nothing.
    if (recordingLevel)
        return {Look::Color::recording, 0.55 + 0.45 * std::clamp(*recordingLevel, 0.0, 1.0), 1.0, borderWidth};
    // Pointing and pressing deepen the fill by steps, so the resting tint stays the faintest.
    const double step = interaction == Interaction::pressed ? 2 : interaction == Interaction::hovered ? 1 : 0;
    if (isActive)
        return {Look::Color::accent, 0.15 + 0.08 * step, 1.0, borderWidth};
    return {Look::Color::primary, 0.05 + 0.06 * step, increasedContrast ? 1.0 : 0.25, borderWidth};
}

ToolbarButtonChrome::ToolbarButtonChrome(QWidget *parent, AccessibilitySettings *accessibility)
    : QToolButton(parent), m_accessibility(accessibility ? accessibility : &AccessibilitySettings::system())
{
    // Has Qt repaint as the pointer enters or leaves; the hover state is read while painting, so
    // without a repaint the old fill would stay.
    setAttribute(Qt::WA_Hover);
    connect(m_accessibility, &AccessibilitySettings::changed, this, qOverload<>(&QWidget::update));
}

void ToolbarButtonChrome::setRecordingLevel(std::optional<double> level)
{
    if (m_recordingLevel == level)
        return;
    m_recordingLevel = level;
    update();
}

ToolbarButtonChrome::Interaction ToolbarButtonChrome::interaction() const
{
    // Tested before hovering, because a button held down with the mouse is usually under the
    // pointer too. A disabled button stays at rest under the pointer.
    if (isDown())
        return Interaction::pressed;
    if (isEnabled() && underMouse())
        return Interaction::hovered;
    return Interaction::resting;
}

ToolbarButtonChrome::Look ToolbarButtonChrome::look() const
{
    return lookFor(isChecked(), m_recordingLevel, m_accessibility->increasedContrast(), interaction());
}

QColor ToolbarButtonChrome::baseColor(Look::Color color) const
{
    switch (color) {
    case Look::Color::recording:
        return StatusSymbol::color(StatusSymbol::Kind::error, palette());
    case Look::Color::accent:
        return palette().color(QPalette::Highlight);
    case Look::Color::primary:
        return palette().color(QPalette::WindowText);
    }
    return {};
}

QColor ToolbarButtonChrome::fillColor() const
{
    const Look l = look();
    QColor color = baseColor(l.color);
    // Replaces whatever alpha the palette colour had; the two are not multiplied.
    color.setAlphaF(l.fillOpacity);
    return color;
}

QColor ToolbarButtonChrome::borderColor() const
{
    const Look l = look();
    QColor color = baseColor(l.color);
    color.setAlphaF(l.borderOpacity);
    return color;
}

void ToolbarButtonChrome::paintEvent(QPaintEvent *)
{
    const Look l = look();
    {
        // This painter must be gone before the style painter opens below, as a widget takes one
        // active painter at a time; the block ends it.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A stroke straddles its path, so half its width is taken off each side to keep it within
        // the widget: 0.5 for a border of 1.
        const qreal inset = l.borderWidth / 2.0;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
        p.fillPath(shape, fillColor());
        p.setPen(QPen(borderColor(), l.borderWidth));
        p.drawPath(shape);
    }

    // The style draws only the symbol: its own raised or sunken panel would cover the chrome.
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const bool keyboardFocus = option.state.testFlag(QStyle::State_HasFocus)
                               && option.state.testFlag(QStyle::State_KeyboardFocusChange);
    option.state &= ~(QStyle::State_Sunken | QStyle::State_On | QStyle::State_Raised | QStyle::State_MouseOver);
    option.features &= ~QStyleOptionToolButton::HasMenu;
    // Changes the option's copy of the palette only, so painting does not set off a palette change
    // on the widget.
    if (m_recordingLevel)
        option.palette.setColor(QPalette::ButtonText, Qt::white);
    p.drawControl(QStyle::CE_ToolButtonLabel, option);
    if (keyboardFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace quillane
