#include "VellumcraftUI/FormattingTextView.h"

#include "Vellumcraft/NoteFieldRules.h"
#include "VellumcraftUI/PlainTextDocument.h"
#include "VellumcraftUI/WrappedTextHeight.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillane {

using MarkdownEditing::Range;

FormattingTextView::FormattingTextView(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
}

QString FormattingTextView::string() const
{
    // toPlainText() would turn no-break spaces into plain ones; the body keeps what was typed.
    // Its line feeds keep the text's positions those of the document, which the editing rules use.
    return PlainTextDocument::text(document(), PlainTextDocument::LineBreaks::asLineFeeds);
}

void FormattingTextView::setString(const QString &text, Caret caret)
{
    QTextDocument *doc = document();
    // One edit for the text and its paragraph style: the document then reports a single change
    // of everything, which it lays out lazily (the part on screen first) and styles once.
    // setPlainText also parks the caret at the start without laying out the text up to it, and
    // empties the undo history, which no longer fits the new text.
    QTextCursor all(doc);
    all.beginEditBlock();
    if (caret == Caret::atEnd) {
        // Moving the caret to the end afterwards would lay out the whole text at once to show
        // it. Instead the text goes in where the emptied view's caret stands, which carries the
        // caret along to its end. The empty text in between is no change anyone is told of.
        {
            const QSignalBlocker quiet(this);
            setPlainText(QString());
        }
        doc->setUndoRedoEnabled(false);
        QTextCursor load = textCursor();
        load.insertText(text);
        doc->setUndoRedoEnabled(true);
    } else {
        setPlainText(text);
    }
    if (m_paragraphStyle.isValid()) {
        doc->setUndoRedoEnabled(false);
        all.select(QTextCursor::Document);
        all.mergeBlockFormat(m_paragraphStyle);
        doc->setUndoRedoEnabled(true);
    }
    all.endEditBlock();
    doc->setModified(false);
}

void FormattingTextView::setParagraphStyle(const QTextBlockFormat &format)
{
    m_paragraphStyle = format;
    // Restyling the paragraphs is no change of the text: it stays out of the undo history, which
    // is emptied (as for a new text) when there is one.
    QTextDocument *doc = document();
    doc->setUndoRedoEnabled(false);
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
    doc->setUndoRedoEnabled(true);
}

void FormattingTextView::insertFromMimeData(const QMimeData *source)
{
    // The plain-text fragment QTextEdit would insert brings its new paragraphs in the document's
    // default format, so pasted lines would be spaced unlike the lines typed or loaded around them.
    if (!source || !source->hasText())
        return;
    if (insertText(source->text(), selectedRange()))
        ensureCursorVisible();
}

Range FormattingTextView::selectedRange() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void FormattingTextView::setSelectedRange(Range range)
{
    const qsizetype length = document()->characterCount() - 1;
    const qsizetype location = std::clamp<qsizetype>(range.location, 0, length);
    const qsizetype end = std::clamp<qsizetype>(range.end(), location, length);
    QTextCursor cursor(document());
    cursor.setPosition(int(location));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void FormattingTextView::scrollRangeToVisible(Range range)
{
    Q_UNUSED(range);
    ensureCursorVisible();
}

bool FormattingTextView::hasMarkedText() const
{
    const QTextLayout *layout = textCursor().block().layout();
    return m_hasMarkedText || (layout && !layout->preeditAreaText().isEmpty());
}

void FormattingTextView::breakUndoCoalescing()
{
    // The text document joins an insertion to the undo step before it only while the document
    // counts as modified; marking it unmodified makes the next change a step of its own.
    document()->setModified(false);
}

bool FormattingTextView::insertText(const QString &text, Range replacementRange)
{
    if (isReadOnly())
        return false;
    const qsizetype length = document()->characterCount() - 1;
    const qsizetype location = std::clamp<qsizetype>(replacementRange.location, 0, length);
    const qsizetype end = std::clamp<qsizetype>(replacementRange.end(), location, length);
    if (length - (end - location) + text.size() > NoteFieldRules::maxBodyLength) {
        if (onInsertionTooLong)
            onInsertionTooLong();
        return false;
    }
    if (NoteFieldRules::longestBodyLine(text) > NoteFieldRules::maxBodyLineLength) {
        if (onInsertionRefused)
            onInsertionRefused();
        return false;
    }
    if (wouldBeTooTall(text, location, end)) {
        if (onInsertionTooTall)
            onInsertionTooTall();
        return false;
    }
    breakUndoCoalescing();
    QTextCursor cursor(document());
    cursor.setPosition(int(location));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    // Typing that follows starts a step of its own, so one undo takes back this insertion alone.
    breakUndoCoalescing();
    return true;
}

WrappedTextHeight FormattingTextView::wrappedTextHeight() const
{
    const QTextDocument *doc = document();
    // The lines are as wide as the page less its margins, and narrower by the scroll bar that a
    // tall text brings.
    double width = doc->pageSize().width() > 0 ? doc->pageSize().width() : viewport()->width();
    width -= 2 * doc->documentMargin() + m_paragraphStyle.leftMargin() + m_paragraphStyle.rightMargin();
    if (!verticalScrollBar()->isVisible())
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const QFontMetricsF metrics(doc->defaultFont());
    double lineStep = std::ceil(metrics.height() + std::max(0.0, metrics.leading()));
    if (m_paragraphStyle.lineHeightType() == QTextBlockFormat::ProportionalHeight)
        lineStep *= std::max(100.0, m_paragraphStyle.lineHeight()) / 100.0;
    else if (m_paragraphStyle.lineHeightType() != QTextBlockFormat::SingleHeight)
        lineStep = std::max(lineStep, m_paragraphStyle.lineHeight());
    const double dpiScale = std::max(1.0, double(logicalDpiY()) / 96.0);
    const double gap = std::max(m_paragraphStyle.topMargin(), m_paragraphStyle.bottomMargin()) * dpiScale;
    return WrappedTextHeight(doc->defaultFont(), width, lineStep, gap);
}

bool FormattingTextView::wouldBeTooTall(const QString &text, qsizetype location, qsizetype end) const
{
    // What can't lift the body far, as typing can't, is let through unweighed: weighing reads the
    // whole body, which a command's few characters into a long note should not wait for.
    if (text.size() <= NoteFieldRules::maxBodyLineLength
        && std::count_if(text.cbegin(), text.cend(), NoteFieldRules::isBodyLineBreak) <= 1)
        return false;
    const WrappedTextHeight height = wrappedTextHeight();
    const QTextBlock first = document()->findBlock(int(location));
    const QTextBlock last = document()->findBlock(int(end));
    // The paragraphs the change makes of the text and of the rest of the paragraphs it starts and
    // ends in, and those around it as they are: laid out, by their lines; else reckoned.
    double total = height.of(
        QString(first.text().left(location - first.position()) + text + last.text().mid(end - last.position())));
    const auto heightOf = [&height](const QTextBlock &block) {
        const QTextLayout *layout = block.layout();
        return layout && layout->lineCount() > 0 ? height.ofLines(layout->lineCount()) : height.of(block.text());
    };
    for (QTextBlock block = document()->firstBlock(); block.isValid() && block != first; block = block.next())
        total += heightOf(block);
    for (QTextBlock block = last.next(); block.isValid(); block = block.next())
        total += heightOf(block);
    return total > maxLayoutHeight;
}

void FormattingTextView::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = createStandardContextMenu(e->pos());
    if (!menu)
        return;
    // From the keyboard the menu is for the caret, wherever the pointer is.
    const qsizetype position = e->reason() == QContextMenuEvent::Keyboard ? textCursor().position()
                                                                          : cursorForPosition(e->pos()).position();
    if (onContextMenu)
        onContextMenu(menu, position);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

bool FormattingTextView::isFirstResponder() const
{
    return window()->focusWidget() == this;
}

void FormattingTextView::makeFirstResponder()
{
    setFocus(Qt::OtherFocusReason);
}

namespace {

enum class KeyEquivalent { none, timestamp, bold, italic, find };

KeyEquivalent keyEquivalent(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers()
                                       & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && e->key() == Qt::Key_T)
        return KeyEquivalent::timestamp;
    if (mods == Qt::ControlModifier && e->key() == Qt::Key_B)
        return KeyEquivalent::bold;
    if (mods == Qt::ControlModifier && e->key() == Qt::Key_I)
        return KeyEquivalent::italic;
    if (mods == Qt::ControlModifier && e->key() == Qt::Key_F)
        return KeyEquivalent::find;
    return KeyEquivalent::none;
}

bool isNewlineKey(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
           && (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
}

} // namespace

bool FormattingTextView::event(QEvent *e)
{
    // Claim the formatting keys before window-wide shortcuts see them, but only those: every
    // other combination (Ctrl+Return to save, for one) goes on to the panel.
    if (e->type() == QEvent::ShortcutOverride && keyEquivalent(static_cast<QKeyEvent *>(e)) != KeyEquivalent::none) {
        e->accept();
        return true;
    }
    return QTextEdit::event(e);
}

bool FormattingTextView::handleKeyEquivalent(QKeyEvent *e)
{
    std::function<void()> *callback = nullptr;
    switch (keyEquivalent(e)) {
    case KeyEquivalent::none:
        return false;
    case KeyEquivalent::timestamp:
        callback = &onInsertTimestamp;
        break;
    case KeyEquivalent::bold:
        callback = &onToggleBold;
        break;
    case KeyEquivalent::italic:
        callback = &onToggleItalic;
        break;
    case KeyEquivalent::find:
        callback = &onShowFind;
        break;
    }
    if (*callback)
        (*callback)();
    e->accept();
    return true;
}

void FormattingTextView::keyPressEvent(QKeyEvent *e)
{
    if (handleKeyEquivalent(e))
        return;
    if (isNewlineKey(e)) {
        if (!hasMarkedText() && onInsertNewline && onInsertNewline()) {
            e->accept();
            return;
        }
        // Shift+Return would put a U+2028 line separator into the body, which no Markdown
        // reader takes for a line break; it makes a new line like Return.
        if (e->modifiers() & Qt::ShiftModifier) {
            QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text(), e->isAutoRepeat(),
                            ushort(e->count()));
            QTextEdit::keyPressEvent(&plain);
            e->setAccepted(plain.isAccepted());
            return;
        }
    }
    QTextEdit::keyPressEvent(e);
}

void FormattingTextView::focusInEvent(QFocusEvent *e)
{
    QTextEdit::focusInEvent(e);
    if (onFocusChange)
        onFocusChange(true);
}

void FormattingTextView::focusOutEvent(QFocusEvent *e)
{
    QTextEdit::focusOutEvent(e);
    if (onFocusChange)
        onFocusChange(false);
}

void FormattingTextView::inputMethodEvent(QInputMethodEvent *e)
{
    // Known before the base class applies the event, so the restyle it causes already sees it.
    m_hasMarkedText = !e->preeditString().isEmpty();
    QTextEdit::inputMethodEvent(e);
}

} // namespace quillane
