#pragma once

#include "VellumcraftUI/MarkdownEditing.h"
#include "VellumcraftUI/WrappedTextHeight.h"

#include <QTextBlockFormat>
#include <QTextEdit>

#include <functional>

class QMenu;

namespace quillane {

// The plain-text view under the note body editor. It holds the body exactly as written and
// speaks in UTF-16 ranges of that text, so the editing rules' results apply to it directly.
// Formatting keys reach it only while it has the keyboard focus, since key events go nowhere else.
class FormattingTextView : public QTextEdit
{
    Q_OBJECT

public:
    explicit FormattingTextView(QWidget *parent = nullptr);

    // The body as held: blocks joined with "\n", every other character (no-break spaces, U+2028)
    // kept as it is. Line breaks of any kind arrive as "\n".
    QString string() const;
    // Where a new text leaves the caret.
    enum class Caret { atStart, atEnd };
    // Replaces the whole body; the undo history no longer fits the text and is emptied. Neither
    // place of the caret makes the view lay out more than the part on screen.
    void setString(const QString &text, Caret caret = Caret::atStart);
    // The block format every paragraph gets; new paragraphs inherit it from the one they split.
    // Set it before the user edits: it empties the undo history.
    void setParagraphStyle(const QTextBlockFormat &format);

    MarkdownEditing::Range selectedRange() const;
    // Selects the range, clamped to the text; the anchor is at its start and the caret at its end.
    void setSelectedRange(MarkdownEditing::Range range);
    void scrollRangeToVisible(MarkdownEditing::Range range);

    // Whether an input-method composition (pre-edit text) is in progress.
    bool hasMarkedText() const;

    // The next change starts an undo step of its own instead of joining the typing before it.
    // It clears the document's modified flag to do so: that flag says nothing about unsaved work
    // here (the bound text does).
    void breakUndoCoalescing();
    // Puts the text in place of the range as one undo step of its own, caret after the text;
    // the change notifications follow as for typing. Nothing is inserted into a read-only view,
    // nor a text that would make the body longer than NoteFieldRules::maxBodyLength
    // (onInsertionTooLong is told), nor a text with a line longer than the body editor takes in
    // at once (onInsertionRefused is told), nor one that would make the body's lines reach down
    // further than maxLayoutHeight, as far as the text's characters tell (onInsertionTooTall is
    // told); false then.
    bool insertText(const QString &text, MarkdownEditing::Range replacementRange);

    // How far down, in pixels, an insertion may make the body reach. Qt's text layout never ends
    // a pass that reaches the page height it takes for a view without pages, 2^23 pixels: past
    // it the application would answer nothing ever again. A text's height is reckoned before it
    // goes in, from its characters; this leaves room for the reckoning's errors, for bold runs,
    // and for the lines typed afterwards. Up to it, a paste is laid out within seconds.
    static constexpr double maxLayoutHeight = 6'000'000;
    // The reckoning of text heights as the view lays out now.
    WrappedTextHeight wrappedTextHeight() const;

    // Whether this view is the focus widget of its window.
    bool isFirstResponder() const;
    // Gives this view the focus of its window (a view without a window is left alone).
    void makeFirstResponder();

    // Told true when the view gained the focus, false when it lost it.
    std::function<void(bool)> onFocusChange;
    std::function<void()> onToggleBold;      // Ctrl+B
    std::function<void()> onToggleItalic;    // Ctrl+I
    std::function<void()> onInsertTimestamp; // Ctrl+Shift+T
    std::function<void()> onShowFind;        // Ctrl+F
    // Return (or Shift+Return); answers true when it took care of the key.
    std::function<bool()> onInsertNewline;
    // An insertion (a paste, a drop, a command's) refused for a line over the longest the body
    // editor takes in.
    std::function<void()> onInsertionRefused;
    // An insertion refused for a body it would make longer than NoteFieldRules::maxBodyLength.
    std::function<void()> onInsertionTooLong;
    // An insertion refused for a body it would make reach down further than maxLayoutHeight.
    std::function<void()> onInsertionTooTall;
    // Adds to the context menu before it opens; told the body position the menu is for.
    std::function<void(QMenu *, qsizetype)> onContextMenu;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    // Pasted and dropped text goes in as typed text does, in the paragraphs' own style.
    void insertFromMimeData(const QMimeData *source) override;

    // Runs the formatting key's callback and answers true when the key is one of them.
    bool handleKeyEquivalent(QKeyEvent *e);

private:
    bool wouldBeTooTall(const QString &text, qsizetype location, qsizetype end) const;

    bool m_hasMarkedText = false;
    QTextBlockFormat m_paragraphStyle;
};

} // namespace quillane
