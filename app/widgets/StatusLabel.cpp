/*
 * Shows status text with a symbol before it that follows the text's font and the palette. The
 * setters store the new value, bring the child widgets into line and only then emit, so a slot
 * reads the new state; setting an equal value does nothing. The symbol is redrawn by updateIcon()
 * alone, after construction, a new kind, or a change of font or palette.
 */
#include "app/widgets/StatusLabel.h"

#include "app/widgets/StatusSymbol.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace quillane {

namespace {

StatusSymbol::Kind symbolKind(StatusLabel::Kind kind)
{
    switch (kind) {
    case StatusLabel::Kind::ok:
        return StatusSymbol::Kind::ok;
    case StatusLabel::Kind::warning:
        return StatusSymbol::Kind::warning;
    case StatusLabel::Kind::error:
        return StatusSymbol::Kind::error;
    case StatusLabel::Kind::neutral:
        return StatusSymbol::Kind::neutral;
    }
    return StatusSymbol::Kind::neutral;
}

} // namespace

StatusLabel::StatusLabel(const QString &text, Kind kind, QWidget *parent)
    : QWidget(parent), m_text(text), m_kind(kind), m_icon(new QLabel(this)), m_label(new QLabel(text, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Screen readers skip an image label without a name; the text carries the status.
    m_icon->setAccessibleName(QString());
    // Aligned to the top, the symbol stays beside the first line when the text wraps.
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    row->addWidget(m_label, 1);
    setAccessibleName(text);
    updateIcon();
}

void StatusLabel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_label->setText(text);
    setAccessibleName(text);
    emit textChanged(text);
}

void StatusLabel::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    updateIcon();
    emit kindChanged(kind);
}

void StatusLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        updateIcon();
    QWidget::changeEvent(event);
}

void StatusLabel::updateIcon()
{
    // The symbol is as tall as one line of text: a height of 17 at a pixel ratio of 2 gives a
    // 34-pixel image shown at 17.
    const int size = QFontMetrics(m_label->font()).height();
    m_icon->setPixmap(StatusSymbol::pixmap(symbolKind(m_kind), size, palette(), devicePixelRatioF()));
    m_icon->setFixedSize(size, size);
}

} // namespace quillane
