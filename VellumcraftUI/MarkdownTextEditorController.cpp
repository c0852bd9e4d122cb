/*
 * Runs the formatting commands on the text view that textView points to. Each command gives that
 * view the focus before it reads the text or selection. The toggles have MarkdownEditing work out
 * a new text and selection, which MarkdownTextEditor::applyEdit puts into the view, while the time
 * stamp is inserted directly.
 */
#include "VellumcraftUI/MarkdownTextEditorController.h"

#include "VellumcraftUI/MarkdownTextEditor.h"
#include "platform/core/Clock.h"

#include <QLocale>
#include <QTextDocument>

namespace quillane {

MarkdownTextEditorController::MarkdownTextEditorController(QObject *parent) : QObject(parent), clock(&Clock::system())
{
}

FormattingTextView *MarkdownTextEditorController::focusedTextView()
{
    // The QPointer turns null when the view is destroyed, so callers must test the result.
    FormattingTextView *view = textView.data();
    if (view && !view->isFirstResponder())
        view->makeFirstResponder();
    return view;
}

void MarkdownTextEditorController::toggleBold()
{
    if (FormattingTextView *view = focusedTextView()) {
        // The last argument is the length of the Markdown marker: 2 for bold, 1 for italic.
        const auto edit = MarkdownEditing::toggleEmphasis(view->string(), view->selectedRange(), 2);
        MarkdownTextEditor::applyEdit(view, edit.text, edit.selection);
    }
}

void MarkdownTextEditorController::toggleItalic()
{
    if (FormattingTextView *view = focusedTextView()) {
        const auto edit = MarkdownEditing::toggleEmphasis(view->string(), view->selectedRange(), 1);
        MarkdownTextEditor::applyEdit(view, edit.text, edit.selection);
    }
}

void MarkdownTextEditorController::toggleList()
{
    if (FormattingTextView *view = focusedTextView()) {
        const auto edit = MarkdownEditing::toggleList(view->string(), view->selectedRange());
        MarkdownTextEditor::applyEdit(view, edit.text, edit.selection);
    }
}

void MarkdownTextEditorController::insertTimestamp()
{
    // The stamp does not go through applyEdit, which ignores edits during a composition, so that
    // check is made here, before the focus can move.
    if (!textView || textView->hasMarkedText())
        return;
    FormattingTextView *view = focusedTextView();
    const QDateTime now = clock->now();
    QString stamp = timeFormat ? LayoutConstants::formatTime(now, *timeFormat)
                               : QLocale().toString(now.time(), QLocale::ShortFormat);
    stamp += u" \u2014 ";
    // With "ab" and the caret at 2, the character before it is b, so the stamp gets a leading line
    // feed; at 0 it gets none.
    const MarkdownEditing::Range selection = view->selectedRange();
    // A stamp always begins a line. Between paragraphs the document holds a paragraph
    // separator where the body has its line feed.
    if (selection.location > 0
        && view->document()->characterAt(int(selection.location - 1)) != QChar::ParagraphSeparator)
        stamp.prepend(u'\n');
    view->breakUndoCoalescing();
    view->insertText(stamp, selection);
}

} // namespace quillane
