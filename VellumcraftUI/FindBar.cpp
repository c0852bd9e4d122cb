/*
 * Looks up the field's text in the given QTextEdit and makes each match the view's selection.
 * Typing, the arrow buttons and Return all end in find(), which starts from the view's own cursor,
 * so no match position is kept here and moving the caret moves the next search. The view is used
 * without a null check and must outlive any use of the bar.
 */
#include "VellumcraftUI/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace quillane {

FindBar::FindBar(QTextEdit *textView, QWidget *parent) : QWidget(parent), m_textView(textView)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);

    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(tr("Find"));
    m_field->setAccessibleName(tr("Find in note"));
    m_field->setClearButtonEnabled(true);
    // The filter sees the field's keys before the line edit does, which is how Escape and Return
    // get their meaning here.
    m_field->installEventFilter(this);
    layout->addWidget(m_field, 1);

    m_status = new QLabel(this);
    m_status->setAccessibleName(tr("Find result"));
    layout->addWidget(m_status);

    auto *previous = new QToolButton(this);
    previous->setArrowType(Qt::UpArrow);
    previous->setAccessibleName(tr("Previous match"));
    previous->setToolTip(tr("Previous match"));
    layout->addWidget(previous);
    auto *next = new QToolButton(this);
    next->setArrowType(Qt::DownArrow);
    next->setAccessibleName(tr("Next match"));
    next->setToolTip(tr("Next match"));
    layout->addWidget(next);
    auto *done = new QToolButton(this);
    done->setText(tr("Done"));
    layout->addWidget(done);

    // textEdited fires for the user's edits only, so setting the text from code starts no search.
    connect(m_field, &QLineEdit::textEdited, this, [this] { find(false, true); });
    connect(previous, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(next, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(done, &QToolButton::clicked, this, &FindBar::dismiss);
    hide();
}

void FindBar::activate()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

bool FindBar::findNext(bool backwards)
{
    return find(backwards, false);
}

bool FindBar::find(bool backwards, bool fromSelectionStart)
{
    const QString term = m_field->text();
    // Cleared before the test for an empty term, so emptying the field also takes away an old "Not
    // found".
    m_status->clear();
    if (term.isEmpty())
        return false;
    QTextDocument *doc = m_textView->document();
    QTextCursor from = m_textView->textCursor();
    // Typing refines the match in place, so the search starts where the current match starts.
    if (fromSelectionStart)
        from.setPosition(from.selectionStart());
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // A forward search begins at the selection's end, a backward one at its start. With "ca"
    // selected at 10, typing "cat" must search from 10: from 12 it would pass over the match being
    // typed.
    QTextCursor found = doc->find(term, from, flags);
    if (found.isNull()) {
        // Round the end of the text to its other side.
        QTextCursor wrap(doc);
        if (backwards)
            wrap.movePosition(QTextCursor::End);
        // This second pass covers the whole document, so a sole match that is already selected is
        // found again and counts as success.
        found = doc->find(term, wrap, flags);
    }
    if (found.isNull()) {
        m_status->setText(tr("Not found"));
        return false;
    }
    m_textView->setTextCursor(found);
    m_textView->ensureCursorVisible();
    return true;
}

void FindBar::dismiss()
{
    hide();
    m_textView->setFocus(Qt::OtherFocusReason);
}

bool FindBar::eventFilter(QObject *watched, QEvent *e)
{
    // Escape closes the bar, not the window around it.
    if (watched == m_field && e->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt deliver Escape as the key press handled below instead of
        // triggering a shortcut.
        e->accept();
        return true;
    }
    if (watched == m_field && e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            findNext(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace quillane
