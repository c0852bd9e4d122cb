/*
 * Builds the sheet that edits one note type's template. The text lives in the editor until save()
 * passes it to the settings under the type's id and closes the sheet. Every edit runs refresh(),
 * which shows the Clear button while there is something to clear. The settings are held by
 * reference and have to outlive the sheet.
 */
#include "app/settings-window/TemplateEditorSheet.h"

#include "app/settings-window/SettingsForm.h"
#include "app/settings/AppSettings.h"

#include "Vellumcraft/TemplateExpander.h"

#include "VellumcraftUI/PlainTextDocument.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

// Built from the expander's own token list, so a token added there turns up in the caption without
// a change here.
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

    QVBoxLayout *column = SettingsForm::sheetColumn(this, tr("Template for %1").arg(noteType.name()));
    column->addWidget(SettingsForm::caption(
        tr("New %1 notes open pre-filled with this text. Leave empty for no template.").arg(noteType.name())));
    QLabel *tokens = SettingsForm::caption(tr("Tokens filled in when the note opens: %1").arg(tokenList()));
    tokens->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tokens->setAccessibleName(tr("Available tokens: client, matter, matter type, date, time, author and note type, "
                                 "each written in braces"));
    column->addWidget(tokens);
    m_editor = new QPlainTextEdit;
    PlainTextDocument::setText(m_editor, templateText);
    m_editor->setMinimumHeight(160);
    m_editor->setAccessibleName(tr("Template text"));
    column->addWidget(SettingsForm::chromedEditor(m_editor, this), 1);

    const SettingsForm::SheetButtons buttons = SettingsForm::sheetButtons(this, [this] { save(); });
    m_cancel = buttons.cancel;
    m_save = buttons.save;
    m_clear = new QPushButton(tr("Clear"));
    m_clear->setFlat(true);
    m_clear->setToolTip(tr("Empty the field — takes effect when you save"));
    // Push buttons in a dialog are auto-default unless told otherwise, so Return could end up
    // pressing Clear.
    m_clear->setAutoDefault(false);
    // Empties the editor and nothing else; the stored template stays until save().
    connect(m_clear, &QPushButton::clicked, this, [this] { m_editor->clear(); });
    buttons.row->insertWidget(0, m_clear);
    column->addLayout(buttons.row);

    connect(m_editor, &QPlainTextEdit::textChanged, this, &TemplateEditorSheet::refresh);
    // The first text was set before the signal was connected, so the button's state has to be
    // worked out once by hand.
    refresh();
}

QString TemplateEditorSheet::templateText() const
{
    // As written: a template saved without an edit is the template that was stored.
    return PlainTextDocument::text(m_editor->document());
}

void TemplateEditorSheet::setTemplateText(const QString &text)
{
    PlainTextDocument::setText(m_editor, text);
}

void TemplateEditorSheet::refresh()
{
    // Trimmed for this test alone: two spaces count as empty and hide the button, while save()
    // still passes them on as typed.
    m_clear->setVisible(!templateText().trimmed().isEmpty());
}

void TemplateEditorSheet::save()
{
    // Stored before accept(), so whoever reacts to the accepted sheet already reads the new
    // template.
    m_settings.setTemplate(templateText(), m_noteType.id());
    accept();
}

} // namespace quillane
