#include "VellumcraftUI/MarkdownTextEditor.h"

#include "Vellumcraft/NoteFieldRules.h"
#include "VellumcraftUI/FindBar.h"
#include "VellumcraftUI/MarkdownHighlighter.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quillane {

using MarkdownEditing::Range;

namespace {

// Markers recede behind the words they format, list markers less so.
QColor toned(const QPalette &palette, qreal alpha)
{
    QColor color = palette.color(QPalette::Text);
    color.setAlphaF(alpha);
    return color;
}

// The text with each line longer than the editor takes in cut to that length and an ellipsis:
// what the editor shows of a text it can only show.
QString cutShort(const QString &text)
{
    QString shown;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !NoteFieldRules::isBodyLineBreak(text.at(end)))
            ++end;
        if (end - start > NoteFieldRules::maxBodyLineLength) {
            qsizetype cut = start + NoteFieldRules::maxBodyLineLength;
            if (text.at(cut - 1).isHighSurrogate())
                --cut;
            shown += QStringView(text).sliced(start, cut - start);
            shown += u'\u2026';
        } else {
            shown += QStringView(text).sliced(start, end - start);
        }
        if (end < text.size())
            shown += text.at(end);
        start = end + 1;
    }
    return shown;
}

} // namespace

MarkdownTextEditor::MarkdownTextEditor(Controller *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_textView = new FormattingTextView(this);
    m_findBar = new FindBar(m_textView, this);
    m_notice = new QLabel(this);
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(12, 6, 12, 0);
    m_notice->setForegroundRole(QPalette::PlaceholderText);
    m_notice->hide();
    layout->addWidget(m_findBar);
    layout->addWidget(m_notice);
    layout->addWidget(m_textView);
    setFocusProxy(m_textView);

    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->setAttribute(Qt::WA_TranslucentBackground);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setLineWrapMode(QTextEdit::WidgetWidth);
    m_textView->document()->setDocumentMargin(12);
    m_textView->setParagraphStyle(bodyParagraphStyle());
    m_textView->setAccessibleName(tr("Note content"));
    m_textView->setAccessibleDescription(tr("Enter the main content of your file note."));

    m_highlighter = new MarkdownHighlighter(m_textView->document());
    updateMarkerColors();
    m_highlighter->setVisibleRange([view = m_textView] {
        const QRect area = view->viewport()->rect();
        const qsizetype first = view->cursorForPosition(area.topLeft()).position();
        const qsizetype last = view->cursorForPosition(area.bottomRight()).position();
        return Range{first, std::max<qsizetype>(0, last - first)};
    });

    QPointer<MarkdownTextEditor> self(this);
    m_textView->onFocusChange = [self](bool focused) {
        if (self)
            self->focusChanged(focused);
    };
    m_textView->onToggleBold = [self] {
        if (self && self->m_controller)
            self->m_controller->toggleBold();
    };
    m_textView->onToggleItalic = [self] {
        if (self && self->m_controller)
            self->m_controller->toggleItalic();
    };
    m_textView->onInsertTimestamp = [self] {
        if (self && self->m_controller)
            self->m_controller->insertTimestamp();
    };
    m_textView->onInsertNewline = [self] { return self && self->insertNewline(); };
    m_textView->onShowFind = [self] {
        if (self)
            self->m_findBar->activate();
    };
    m_textView->onInsertionRefused = [self] {
        if (self)
            self->showNotice(tr("Nothing was added: the text has a line over %L1 characters long. Break it into "
                                "shorter lines first.")
                                 .arg(NoteFieldRules::maxBodyLineLength));
    };
    m_textView->onInsertionTooLong = [self] {
        if (self)
            emit self->insertionTooLong();
    };
    m_textView->onInsertionTooTall = [self] {
        if (self)
            emit self->insertionTooTall();
    };
    m_textView->onContextMenu = [self](QMenu *menu, qsizetype position) {
        if (self)
            self->addSpellingActions(menu, position);
    };

    // The text is kept up to date by the stretch each change touched: reading the whole body back
    // at every key would take longer the longer the note, and stall typing in a long one.
    connect(m_textView->document(), &QTextDocument::contentsChange, this, &MarkdownTextEditor::documentChanged);
    connect(m_textView, &QTextEdit::textChanged, this, &MarkdownTextEditor::textDidChange);
    // Spelling marks found off screen are drawn as their lines come into view.
    const auto showMarks = [highlighter = QPointer<MarkdownHighlighter>(m_highlighter)] {
        if (highlighter)
            highlighter->showMarksOnScreen();
    };
    connect(m_textView->verticalScrollBar(), &QScrollBar::valueChanged, this, showMarks);
    connect(m_textView->verticalScrollBar(), &QScrollBar::rangeChanged, this, showMarks);
    connect(m_textView, &QTextEdit::cursorPositionChanged, this, &MarkdownTextEditor::updateCaretStyle);
    connect(m_textView, &QTextEdit::selectionChanged, this, &MarkdownTextEditor::updateCaretStyle);

    if (m_controller)
        m_controller->textView = m_textView;
}

MarkdownTextEditor::~MarkdownTextEditor() = default;

void MarkdownTextEditor::changeEvent(QEvent *e)
{
    // A light or dark theme switch changes the text colour the markers are toned from.
    if (e->type() == QEvent::PaletteChange && m_highlighter)
        updateMarkerColors();
    QWidget::changeEvent(e);
}

void MarkdownTextEditor::updateMarkerColors()
{
    m_highlighter->setMarkerColors(toned(palette(), 0.6), toned(palette(), 0.4));
}

const QTextBlockFormat &MarkdownTextEditor::bodyParagraphStyle()
{
    static const QTextBlockFormat style = [] {
        QTextBlockFormat format;
        format.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
        format.setBottomMargin(6);
        return format;
    }();
    return style;
}

QString MarkdownTextEditor::text() const
{
    return m_text;
}

void MarkdownTextEditor::setText(const QString &text)
{
    if (NoteFieldRules::longestBodyLine(text) > NoteFieldRules::maxBodyLineLength) {
        showOnly(text);
        return;
    }
    if (m_isShownOnly) {
        m_isShownOnly = false;
        m_textView->setReadOnly(false);
    } else if (text == m_textView->string()) {
        m_text = text;
        return;
    }
    m_notice->hide();
    const Range old = m_textView->selectedRange();
    // A caret at the end of the text, as in an empty one, stays at the end of the new text:
    // typing then follows what is there instead of going in front of it.
    const bool atEnd = old.length == 0 && old.location == m_textView->document()->characterCount() - 1;
    m_textView->setString(text, atEnd ? FormattingTextView::Caret::atEnd : FormattingTextView::Caret::atStart);
    if (!atEnd) {
        const qsizetype length = m_textView->document()->characterCount() - 1;
        const qsizetype location = std::min(old.location, length);
        const Range clamped{location, std::min(old.length, length - location)};
        // The new text leaves the caret at its start; moving it makes the view lay out the text up
        // to the caret at once, so only a caret elsewhere is moved.
        if (m_textView->selectedRange() != clamped)
            m_textView->setSelectedRange(clamped);
    }
    textDidChange();
}

void MarkdownTextEditor::showOnly(const QString &text)
{
    if (m_isShownOnly && text == m_text)
        return;
    // The view holds only what is shown; the text itself stays here, untouched, until a text
    // that fits replaces it. Read-only, the view takes neither keys nor commands' insertions.
    m_isShownOnly = true;
    m_textView->setReadOnly(true);
    m_textView->setString(cutShort(text));
    showNotice(tr("A line of this note is over %L1 characters long, too long to edit here. It is shown cut short "
                  "and will be saved as it is.")
                   .arg(NoteFieldRules::maxBodyLineLength));
    m_unsentChange.reset();
    if (text != m_text) {
        const Change change{0, m_text.size(), text.size()};
        m_text = text;
        emit textEdited(m_text, change);
        emit textChanged(m_text);
    }
    updateCaretStyle();
}

void MarkdownTextEditor::showNotice(const QString &message)
{
    m_notice->setText(message);
    m_notice->show();
}

void MarkdownTextEditor::setFocused(bool focused)
{
    if (focused == m_isFocused)
        return;
    m_isFocused = focused;
    emit isFocusedChanged(focused);
    if (focused) {
        QTimer::singleShot(0, m_textView, [view = QPointer<FormattingTextView>(m_textView)] {
            if (view && !view->isFirstResponder())
                view->makeFirstResponder();
        });
    }
}

void MarkdownTextEditor::focusChanged(bool focused)
{
    if (focused == m_isFocused)
        return;
    m_isFocused = focused;
    emit isFocusedChanged(focused);
}

void MarkdownTextEditor::documentChanged(int position, int removed, int added)
{
    // What is only shown is not the text.
    if (m_isShownOnly)
        return;
    QTextDocument *document = m_textView->document();
    const qsizetype length = document->characterCount() - 1;
    // The document counts the end of its last paragraph as a character, which the text doesn't hold.
    const qsizetype from = position;
    const qsizetype oldEnd = std::min(from + removed, m_text.size());
    const qsizetype newEnd = std::min(from + added, length);
    if (from < 0 || from > oldEnd || from > newEnd || m_text.size() - (oldEnd - from) + (newEnd - from) != length) {
        takeWholeText();
        return;
    }
    QTextCursor stretch(document);
    stretch.setPosition(int(from));
    stretch.setPosition(int(newEnd), QTextCursor::KeepAnchor);
    QString inserted = stretch.selectedText();
    inserted.replace(QChar::ParagraphSeparator, u'\n');
    // A restyled stretch is told of as a change too.
    if (QStringView(m_text).sliced(from, oldEnd - from) == inserted)
        return;
    m_text.replace(from, oldEnd - from, inserted);
    const Change change{from, oldEnd - from, newEnd - from};
    if (!m_unsentChange) {
        m_unsentChange = change;
        return;
    }
    // One stretch holding both: before it the texts agree, and after it too.
    Change &unsent = *m_unsentChange;
    const qsizetype unsentEnd = unsent.position + unsent.added;
    const qsizetype end = std::max(unsentEnd, change.position + change.removed);
    const qsizetype start = std::min(unsent.position, change.position);
    unsent.removed = unsent.position + unsent.removed + (end - unsentEnd) - start;
    unsent.added = end + change.added - change.removed - start;
    unsent.position = start;
}

void MarkdownTextEditor::takeWholeText()
{
    const qsizetype sentLength = m_unsentChange ? m_text.size() - m_unsentChange->added + m_unsentChange->removed
                                                : m_text.size();
    QString current = m_textView->string();
    if (!m_unsentChange && current == m_text)
        return;
    m_text = std::move(current);
    m_unsentChange = Change{0, sentLength, m_text.size()};
}

void MarkdownTextEditor::textDidChange()
{
    // What is only shown is not the text.
    if (m_isShownOnly)
        return;
    // Every change is told stretch by stretch; a text that doesn't add up is read whole.
    if (m_text.size() != m_textView->document()->characterCount() - 1)
        takeWholeText();
    if (const std::optional<Change> change = std::exchange(m_unsentChange, std::nullopt)) {
        // A refused insertion's notice goes with the next change of the text.
        m_notice->hide();
        emit textEdited(m_text, *change);
        emit textChanged(m_text);
    }
    updateCaretStyle();
}

void MarkdownTextEditor::updateCaretStyle()
{
    const qsizetype location = m_textView->selectedRange().location;
    const QTextBlock block = m_textView->document()->findBlock(int(location));
    // No style run crosses a line break, so the caret's line alone decides its style.
    const MarkdownEditing::CaretStyle style = MarkdownEditing::caretStyle(MarkdownHighlighter::runsOf(block),
                                                                          location - block.position());
    QTimer::singleShot(0, this, [this, style] {
        if (m_controller && m_controller->onCaretStyleChange)
            m_controller->onCaretStyleChange(style.bold, style.italic);
    });
}

void MarkdownTextEditor::setSpellChecker(std::shared_ptr<SpellChecker> checker, TimerFactory &timers)
{
    m_highlighter->setSpellChecker(std::move(checker), timers);
}

void MarkdownTextEditor::addSpellingActions(QMenu *menu, qsizetype position)
{
    SpellChecker *checker = m_highlighter->spellChecker();
    const std::optional<Range> range = m_highlighter->misspeltWordAt(position);
    if (!checker || !range)
        return;
    const QString word = m_textView->string().mid(range->location, range->length);
    QList<QAction *> actions;
    QPointer<MarkdownTextEditor> self(this);
    for (const QString &suggestion : checker->suggestions(word, maxSuggestions)) {
        auto *action = new QAction(suggestion, menu);
        connect(action, &QAction::triggered, this, [self, suggestion, word, range = *range] {
            // The text may have changed while the menu was open: replace only the word it was for.
            if (!self || self->m_textView->string().mid(range.location, range.length) != word)
                return;
            self->m_textView->insertText(suggestion, range);
        });
        actions.append(action);
    }
    if (!actions.isEmpty()) {
        auto *separator = new QAction(menu);
        separator->setSeparator(true);
        actions.append(separator);
    }
    auto *add = new QAction(tr("Add to Dictionary"), menu);
    connect(add, &QAction::triggered, this, [self, word] {
        if (!self || !self->m_highlighter->spellChecker())
            return;
        // The word passes for this run even when the word list could not be saved; the user is
        // told, or the word would come back marked at the next start without a word of warning.
        const Result<void, QString> added = self->m_highlighter->spellChecker()->addToPersonalDictionary(word);
        self->m_highlighter->acceptWord(word);
        if (!added.ok())
            emit self->spellingNotice(tr("\u201c%1\u201d couldn\u2019t be added to your dictionary: its word list "
                                         "can\u2019t be written. It passes until you quit.")
                                          .arg(word));
    });
    auto *ignore = new QAction(tr("Ignore"), menu);
    connect(ignore, &QAction::triggered, this, [self, word] {
        if (!self || !self->m_highlighter->spellChecker())
            return;
        self->m_highlighter->spellChecker()->ignore(word);
        self->m_highlighter->acceptWord(word);
    });
    QAction *first = menu->actions().value(0);
    auto *separator = new QAction(menu);
    separator->setSeparator(true);
    actions << add << ignore << separator;
    menu->insertActions(first, actions);
}

bool MarkdownTextEditor::insertNewline()
{
    if (m_textView->hasMarkedText())
        return false;
    const std::optional<MarkdownEditing::Edit> edit = MarkdownEditing::listContinuation(
        m_isShownOnly ? m_textView->string() : m_text, m_textView->selectedRange());
    if (!edit)
        return false;
    applyEdit(m_textView, edit->text, edit->selection);
    return true;
}

void MarkdownTextEditor::applyEdit(FormattingTextView *textView, const QString &newText, Range newSelection)
{
    if (!textView || textView->hasMarkedText())
        return;
    const QString old = textView->string();
    const qsizetype oldLength = old.size();
    const qsizetype newLength = newText.size();
    const qsizetype shorter = std::min(oldLength, newLength);

    qsizetype prefix = 0;
    while (prefix < shorter && old.at(prefix) == newText.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && old.at(oldLength - 1 - suffix) == newText.at(newLength - 1 - suffix))
        ++suffix;
    // Never cut a surrogate pair: the document would see half a character for a moment.
    if (prefix > 0 && old.at(prefix - 1).isHighSurrogate())
        --prefix;
    if (suffix > 0 && old.at(oldLength - suffix).isLowSurrogate())
        --suffix;

    if (!textView->insertText(newText.mid(prefix, newLength - suffix - prefix), {prefix, oldLength - prefix - suffix}))
        return;
    textView->setSelectedRange(newSelection);
    textView->scrollRangeToVisible(newSelection);
}

} // namespace quillane
