#include "app/panel/MarkdownBodyEditor.h"

#include "Vellumcraft/NoteFieldRules.h"
#include "VellumcraftUI/MarkdownTextEditor.h"
#include "VellumcraftUI/MarkdownTextEditorController.h"
#include "app/widgets/StatusLabel.h"
#include "platform/spelling/SpellCheckerLoader.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>

#include <utility>

namespace quillane {

namespace {

// The frame around the body watches the widget it hosts, but the focus lands in the text view
// inside it: the text view's focus changes are told to the hosting widget as its own.
class FocusRelay : public QObject
{
public:
    FocusRelay(QWidget *from, QWidget *to) : QObject(from), m_to(to) { from->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_to && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            QFocusEvent relayed(event->type(), static_cast<QFocusEvent *>(event)->reason());
            QCoreApplication::sendEvent(m_to, &relayed);
        }
        return false;
    }

private:
    QPointer<QWidget> m_to;
};

// Without a dictionary nothing is ever marked, which looks like a body without mistakes: the first
// panel of a run says so, the later ones keep quiet about it.
bool noDictionaryTold = false;

void showSpellingNotice(StatusLabel *notice, const QString &text)
{
    notice->setText(text);
    notice->show();
}

} // namespace

MarkdownBodyEditor::MarkdownBodyEditor(QWidget *parent, Spelling spelling)
    : m_container(new QWidget(parent))
    , m_controller(new MarkdownTextEditorController(m_container))
    , m_editor(new MarkdownTextEditor(m_controller, m_container))
    , m_placeholder(new QLabel(tr("Enter your note\u2026"), m_editor->textView()->viewport()))
    , m_spellingNotice(new StatusLabel(QString(), StatusLabel::Kind::warning, m_container))
    , m_lengthNotice(new StatusLabel(QString(), StatusLabel::Kind::warning, m_container))
{
    auto *layout = new QGridLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor, 0, 0);
    // Under the body, in the small print of a caption; never takes the focus from the text.
    QFont small = m_spellingNotice->font();
    small.setPointSizeF(small.pointSizeF() - 1);
    m_spellingNotice->setFont(small);
    m_spellingNotice->setContentsMargins(4, 2, 4, 0);
    m_spellingNotice->setObjectName(QStringLiteral("spellingNotice"));
    m_spellingNotice->hide();
    layout->addWidget(m_spellingNotice, 1, 0);
    m_lengthNotice->setFont(small);
    m_lengthNotice->setContentsMargins(4, 2, 4, 0);
    m_lengthNotice->setObjectName(QStringLiteral("lengthNotice"));
    m_lengthNotice->hide();
    layout->addWidget(m_lengthNotice, 2, 0);
    // The placeholder lies where the first line of text starts and lets every click through.
    const int inset = int(m_editor->textView()->document()->documentMargin());
    m_placeholder->setFont(m_editor->textView()->font());
    m_placeholder->move(inset + 2, inset);
    m_placeholder->adjustSize();
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside the text view the label would draw in the text's own colour (its role follows the
    // view's background); it takes the placeholder colour of whatever palette is in force instead.
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_placeholder->setFocusPolicy(Qt::NoFocus);
    m_container->setFocusProxy(m_editor->textView());
    new FocusRelay(m_editor->textView(), m_container);

    QObject::connect(m_editor, &MarkdownTextEditor::textEdited, m_container,
                     [this](const QString &text, MarkdownTextEditor::Change change) {
                         m_placeholder->setVisible(text.isEmpty());
                         // A refused paste's line goes with the next change of the text.
                         m_lengthNotice->hide();
                         if (onTextChanged)
                             onTextChanged(text, {change.position, change.removed, change.added});
                     });
    const auto refuse = [notice = m_lengthNotice](const QString &message) {
        notice->setText(message);
        notice->show();
        // The refusal changed nothing on screen but this line: a screen reader is
        // told at once, without the keyboard leaving the text.
        QAccessibleEvent alert(notice, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    };
    QObject::connect(m_editor, &MarkdownTextEditor::insertionTooLong, m_lengthNotice, [refuse] {
        refuse(tr("Nothing was added: the note would be over %L1 characters long, more than it can hold. Add a "
                  "shorter text.")
                   .arg(NoteFieldRules::maxBodyLength));
    });
    QObject::connect(m_editor, &MarkdownTextEditor::insertionTooTall, m_lengthNotice, [refuse] {
        refuse(tr("Nothing was added: the note would run to more lines than it can hold. Add a shorter text."));
    });
    m_controller->onCaretStyleChange = [this](bool bold, bool italic) {
        if (onCaretStyleChange)
            onCaretStyleChange(bold, italic);
    };
    QObject::connect(m_editor, &MarkdownTextEditor::spellingNotice, m_spellingNotice,
                     [notice = m_spellingNotice](const QString &message) { showSpellingNotice(notice, message); });
    // The dictionary loads once per run, off the main thread, when the first body that is checked
    // asks for it; until it is there nothing is marked.
    if (spelling == Spelling::unchecked)
        return;
    SpellCheckerLoader::system().whenReady(
        m_editor, [editor = QPointer<MarkdownTextEditor>(m_editor),
                   notice = QPointer<StatusLabel>(m_spellingNotice)](std::shared_ptr<SpellChecker> checker) {
            if (!editor)
                return;
            if (checker->language().isEmpty() && notice && !std::exchange(noDictionaryTold, true))
                showSpellingNotice(notice, tr("Spelling isn\u2019t checked: no dictionary could be loaded."));
            editor->setSpellChecker(std::move(checker));
        });
}

MarkdownBodyEditor::~MarkdownBodyEditor()
{
    m_controller->onCaretStyleChange = nullptr;
}

QWidget *MarkdownBodyEditor::widget() const
{
    return m_container;
}
QWidget *MarkdownBodyEditor::textView() const
{
    return m_editor->textView();
}
QString MarkdownBodyEditor::text() const
{
    return m_editor->text();
}

void MarkdownBodyEditor::setText(const QString &text)
{
    m_editor->setText(text);
    m_placeholder->setVisible(text.isEmpty());
}

void MarkdownBodyEditor::toggleBold()
{
    m_controller->toggleBold();
}
void MarkdownBodyEditor::toggleItalic()
{
    m_controller->toggleItalic();
}
void MarkdownBodyEditor::toggleList()
{
    m_controller->toggleList();
}
void MarkdownBodyEditor::insertTimestamp()
{
    m_controller->insertTimestamp();
}

bool MarkdownBodyEditor::insertAtCursor(const QString &text)
{
    FormattingTextView *view = m_editor->textView();
    if (!view->isFirstResponder())
        view->makeFirstResponder();
    if (view->hasMarkedText())
        return false;
    view->breakUndoCoalescing();
    return view->insertText(text, view->selectedRange());
}

void MarkdownBodyEditor::setTimeFormat(LayoutConstants::TimeFormat format)
{
    m_controller->timeFormat = format;
}

PanelBodyEditorFactory MarkdownBodyEditor::factory(Spelling spelling)
{
    return [spelling](QWidget *parent) { return std::make_unique<MarkdownBodyEditor>(parent, spelling); };
}

} // namespace quillane
