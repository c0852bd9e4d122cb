#pragma once

#include "VellumcraftUI/FormattingTextView.h"
#include "VellumcraftUI/MarkdownEditing.h"
#include "VellumcraftUI/MarkdownTextEditorController.h"

#include "platform/core/TimerFactory.h"
#include "platform/spelling/SpellChecker.h"

#include <QPointer>
#include <QTextBlockFormat>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMenu;

namespace quillane {

class FindBar;
class MarkdownHighlighter;

// The note body editor: plain text whose Markdown is styled as the user types, with the bold,
// italic, list and time-stamp commands, list continuation on Return and undo by command.
// `text` and `isFocused` are its two bound values: the editor reports every change of them and
// takes changes made from outside.
class MarkdownTextEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isFocused READ isFocused WRITE setFocused NOTIFY isFocusedChanged)

public:
    using Controller = MarkdownTextEditorController;

    explicit MarkdownTextEditor(Controller *controller, QWidget *parent = nullptr);
    ~MarkdownTextEditor() override;

    QString text() const;
    // A text from outside (a restored draft): a caret at the end of the old text (an empty one
    // has it there) goes to the end of the new one, any other selection is clamped to it; the
    // undo history is emptied. A text equal to the body does nothing. A text with a line longer than the editor
    // takes in (NoteFieldRules::maxBodyLineLength) is kept as it is but only shown, each such
    // line cut short, and cannot be edited until a text that fits replaces it.
    void setText(const QString &text);
    // Whether the text is only shown (see setText).
    bool isShownOnly() const { return m_isShownOnly; }

    bool isFocused() const { return m_isFocused; }
    // True puts the focus into the editor on a later turn of the event loop; false leaves the
    // focus where it is (only the view losing it turns the value back).
    void setFocused(bool focused);

    Controller *controller() const { return m_controller; }
    FormattingTextView *textView() const { return m_textView; }
    // Shown above the text by Ctrl+F.
    FindBar *findBar() const { return m_findBar; }
    // Above the text: why the text is only shown, or why an insertion was refused.
    QLabel *notice() const { return m_notice; }
    MarkdownHighlighter *highlighter() const { return m_highlighter; }

    // Misspelt words are marked from now on, and the context menu of one offers the checker's
    // suggestions (replacing the word is one undo step), "Add to Dictionary" and "Ignore".
    // Without a checker (the default) nothing is marked.
    void setSpellChecker(std::shared_ptr<SpellChecker> checker, TimerFactory &timers = TimerFactory::system());
    // The most suggestions the context menu offers.
    static constexpr int maxSuggestions = 5;

    // The one paragraph style of the body: line height 1.15 times, 6 points after each paragraph.
    static const QTextBlockFormat &bodyParagraphStyle();

    // Puts an edit into the view as one undo step replacing only the stretch that differs, then
    // selects the new selection. Nothing happens during a composition.
    static void applyEdit(FormattingTextView *textView, const QString &newText, MarkdownEditing::Range newSelection);

    // What one change did to the text: the `removed` UTF-16 units at `position` of the text before
    // are the `added` units at `position` of the text now.
    struct Change
    {
        qsizetype position = 0;
        qsizetype removed = 0;
        qsizetype added = 0;
        friend bool operator==(const Change &, const Change &) = default;
    };

signals:
    void textChanged(const QString &text);
    // Sent with textChanged, for a listener that keeps a copy of the text up to date by the
    // stretch that changed instead of taking the whole text at every key.
    void textEdited(const QString &text, quillane::MarkdownTextEditor::Change change);
    // An insertion (a paste, a drop, a command's) refused for the body it would make, longer than
    // NoteFieldRules::maxBodyLength; the text is left as it was, and what to say is the host's.
    void insertionTooLong();
    // An insertion refused for the body it would make, whose lines would reach down further than
    // FormattingTextView::maxLayoutHeight; the text is left as it was, and what to say is the host's.
    void insertionTooTall();
    // Something about spelling the user should read where the body is (a word that could not be
    // added to the word list), in a sentence.
    void spellingNotice(const QString &message);
    void isFocusedChanged(bool isFocused);

protected:
    void changeEvent(QEvent *e) override;

private:
    void updateMarkerColors();
    void textDidChange();
    void documentChanged(int position, int removed, int added);
    void takeWholeText();
    void updateCaretStyle();
    void focusChanged(bool focused);
    bool insertNewline();
    void addSpellingActions(QMenu *menu, qsizetype position);
    void showOnly(const QString &text);
    void showNotice(const QString &message);

    QPointer<Controller> m_controller;
    FormattingTextView *m_textView = nullptr;
    MarkdownHighlighter *m_highlighter = nullptr;
    FindBar *m_findBar = nullptr;
    QLabel *m_notice = nullptr;
    QString m_text;
    // The stretch changed since textChanged was last sent, in the text then and the text now.
    std::optional<Change> m_unsentChange;
    bool m_isFocused = false;
    bool m_isShownOnly = false;
};

} // namespace quillane
