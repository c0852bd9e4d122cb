/*
 * Edits the note body as plain text in a QPlainTextEdit. The bold, italic and list commands pass
 * the whole text and the selection to MarkdownEditing, then write the returned text and selection
 * back through applyEdit(); timestamps and other insertions go in at the caret instead. Edits
 * reach onTextChanged, except those made by setText(), and each caret move reports the style at
 * the caret.
 */
#include "app/panel/StandInBodyEditor.h"

#include "VellumcraftUI/MarkdownEditing.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillane {

StandInBodyEditor::StandInBodyEditor(QWidget *parent)
    : m_view(new QPlainTextEdit(parent))
{
    m_view->setAccessibleName(QStringLiteral("Note content"));
    m_view->setAccessibleDescription(QStringLiteral("Enter the main content of your file note."));
    m_view->setPlaceholderText(QStringLiteral("Enter your note\u2026"));
    m_view->setTabChangesFocus(false);
    m_view->setFrameShape(QFrame::NoFrame);
    QObject::connect(m_view, &QPlainTextEdit::textChanged, m_view, [this] {
        if (!m_settingText && onTextChanged)
            onTextChanged(text());
    });
    QObject::connect(m_view, &QPlainTextEdit::cursorPositionChanged, m_view, [this] { reportCaretStyle(); });
}

StandInBodyEditor::~StandInBodyEditor() = default;

QWidget *StandInBodyEditor::widget() const { return m_view; }
QWidget *StandInBodyEditor::textView() const { return m_view; }

QString StandInBodyEditor::text() const
{
    // Blocks joined with line feeds: no paragraph separators leak into the note.
    QStringList lines;
    for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines.join(u'\n');
}

void StandInBodyEditor::setText(const QString &text)
{
    // Setting the same text again would still move the caret to the start and clear the undo
    // history, so an unchanged text is left alone.
    if (text == this->text())
        return;
    // Silences only onTextChanged; a caret move caused by the new text is still reported.
    m_settingText = true;
    m_view->setPlainText(text);
    m_settingText = false;
}

void StandInBodyEditor::applyEdit(const QString &newText, qsizetype selectionStart, qsizetype selectionLength)
{
    QTextCursor cursor(m_view->document());
    // Replaces the document in one edit block, so a single undo takes back the whole command.
    // Unlike setPlainText(), this keeps the undo history, and with m_settingText down the change
    // is reported as the user's own.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(newText);
    cursor.endEditBlock();
    // The first call sets the anchor and the second extends from it: start 2 and length 5 select
    // positions 2 to 7. Offsets into text() fit the document because a block break counts as one
    // position, just like the line feed.
    cursor.setPosition(int(selectionStart));
    cursor.setPosition(int(selectionStart + selectionLength), QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);
    m_view->setFocus();
}

void StandInBodyEditor::toggleBold()
{
    const QTextCursor c = m_view->textCursor();
    // The start is the lower end whichever way the user selected, and with no selection the length
    // is 0. The last argument is what sets bold (2) apart from italic (1).
    const auto edit = MarkdownEditing::toggleEmphasis(text(), {c.selectionStart(), c.selectionEnd() - c.selectionStart()}, 2);
    applyEdit(edit.text, edit.selection.location, edit.selection.length);
}

void StandInBodyEditor::toggleItalic()
{
    const QTextCursor c = m_view->textCursor();
    const auto edit = MarkdownEditing::toggleEmphasis(text(), {c.selectionStart(), c.selectionEnd() - c.selectionStart()}, 1);
    applyEdit(edit.text, edit.selection.location, edit.selection.length);
}

void StandInBodyEditor::toggleList()
{
    const QTextCursor c = m_view->textCursor();
    const auto edit = MarkdownEditing::toggleList(text(), {c.selectionStart(), c.selectionEnd() - c.selectionStart()});
    applyEdit(edit.text, edit.selection.location, edit.selection.length);
}

void StandInBodyEditor::insertTimestamp()
{
    QString stamp = LayoutConstants::formatTime(QDateTime::currentDateTime(), m_timeFormat) + QStringLiteral(" \u2014 ");
    const QTextCursor c = m_view->textCursor();
    const QString body = text();
    // Starts a new line unless the caret is at the very start or just after a line feed: with
    // "abc" and the caret at 3, the character before is "c", so a line feed goes first.
    if (c.selectionStart() > 0 && body.at(c.selectionStart() - 1) != u'\n')
        stamp.prepend(u'\n');
    insertAtCursor(stamp);
}

bool StandInBodyEditor::insertAtCursor(const QString &text)
{
    // This is a copy of the view's cursor, so it has to be set back below. Inserting replaces any
    // selected text.
    QTextCursor cursor = m_view->textCursor();
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    m_view->setTextCursor(cursor);
    m_view->setFocus();
    return true;
}

void StandInBodyEditor::reportCaretStyle()
{
    if (!onCaretStyleChange)
        return;
    // The runs are worked out anew from the whole text on each caret move. With a selection,
    // position() is its moving end, not the anchor.
    const auto style = MarkdownEditing::caretStyle(MarkdownEditing::styleRuns(text()), m_view->textCursor().position());
    onCaretStyleChange(style.bold, style.italic);
}

PanelBodyEditorFactory StandInBodyEditor::factory()
{
    return [](QWidget *parent) { return std::make_unique<StandInBodyEditor>(parent); };
}

} // namespace quillane
