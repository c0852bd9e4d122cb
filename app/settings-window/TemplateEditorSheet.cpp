#include "app/settings-window/TemplateEditorSheet.h"

#include "app/panel/FieldChrome.h"
#include "app/settings-window/SettingsForm.h"
#include "app/settings/AppSettings.h"

#include "Vellumcraft/TemplateExpander.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace quillane {

QString TemplateEditorSheet::tokenList()
{
    QStringList placeholders;
    for (const TemplateExpander::Token &token : TemplateExpander::Token::allCases())
        placeholders.append(token.placeholder());
    return placeholders.join(u' ');
}

TemplateEditorSheet::TemplateEditorSheet(const NoteType &noteType, const QString &templateText, AppSettings &settings,
                                         QWidget *parent)
    : QDialog(parent), m_noteType(noteType), m_settings(settings)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Template for %1").arg(noteType.name()));
    setMinimumSize(440, 320);
    resize(520, 380);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *title = new QLabel(tr("Template for %1").arg(noteType.name()));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);
    column->addWidget(SettingsForm::caption(
        tr("New %1 notes open pre-filled with this text. Leave empty for no template.").arg(noteType.name())));
    QLabel *tokens = SettingsForm::caption(tr("Tokens filled in when the note opens: %1").arg(tokenList()));
    tokens->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tokens->setAccessibleName(tr("Available tokens: client, matter, matter type, date, time, author and note type, "
                                 "each written in braces"));
    column->addWidget(tokens);
    m_editor = new QPlainTextEdit;
    m_editor->setPlainText(templateText);
    m_editor->setMinimumHeight(160);
    m_editor->setAccessibleName(tr("Template text"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->document()->setDocumentMargin(6);
    column->addWidget(new FieldChrome(m_editor, 8, this), 1);

    auto *buttons = new QHBoxLayout;
    m_clear = new QPushButton(tr("Clear"));
    m_clear->setFlat(true);
    m_clear->setToolTip(tr("Empty the field — takes effect when you save"));
    m_clear->setAutoDefault(false);
    connect(m_clear, &QPushButton::clicked, this, [this] { m_editor->clear(); });
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(tr("Save"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &TemplateEditorSheet::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    auto *saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(saveKey, &QShortcut::activated, this, &TemplateEditorSheet::save);
    auto *saveEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    connect(saveEnter, &QShortcut::activated, this, &TemplateEditorSheet::save);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TemplateEditorSheet::refresh);
    refresh();
}

QString TemplateEditorSheet::templateText() const
{
    return m_editor->toPlainText();
}

void TemplateEditorSheet::setTemplateText(const QString &text)
{
    m_editor->setPlainText(text);
}

void TemplateEditorSheet::refresh()
{
    m_clear->setVisible(!templateText().trimmed().isEmpty());
}

void TemplateEditorSheet::save()
{
    m_settings.setTemplate(templateText(), m_noteType.id());
    accept();
}

} // namespace quillane
