/*
 * Edits one snippet in a window-modal dialog and writes it back to the settings. The constructor
 * fills the fields from the given snippet and has canSave decide after each edit whether the Save
 * button is enabled. save checks again, merges the result by id into the list read afresh from the
 * settings, and closes the dialog as accepted. Until then the stored snippets stay untouched.
 */
#include "app/settings-window/SnippetEditorSheet.h"

#include "app/settings-window/SettingsForm.h"
#include "app/settings-window/TemplateEditorSheet.h"
#include "app/settings/AppSettings.h"

#include "VellumcraftUI/PlainTextDocument.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

SnippetEditorSheet::SnippetEditorSheet(const Snippet &snippet, AppSettings &settings, QWidget *parent)
    : QDialog(parent), m_snippet(snippet), m_settings(settings)
{
    setWindowModality(Qt::WindowModal);
    setMinimumSize(440, 320);
    resize(520, 360);
    const QString heading = isNew() ? tr("New Snippet") : tr("Edit Snippet");
    setWindowTitle(heading);

    QVBoxLayout *column = SettingsForm::sheetColumn(this, heading);
    m_name = new QLineEdit(snippet.name);
    m_name->setPlaceholderText(tr("Name (shown in the Insert Snippet menu)"));
    m_name->setAccessibleName(tr("Snippet name"));
    column->addWidget(m_name);
    m_text = new QPlainTextEdit;
    PlainTextDocument::setText(m_text, snippet.text);
    m_text->setMinimumHeight(120);
    m_text->setAccessibleName(tr("Snippet text"));
    column->addWidget(SettingsForm::chromedEditor(m_text, this), 1);
    column->addWidget(SettingsForm::caption(
        tr("Tokens are filled in when the snippet is inserted: %1").arg(TemplateEditorSheet::tokenList())));

    // Saving checks that there is something to save, whichever way it is asked for.
    const SettingsForm::SheetButtons buttons = SettingsForm::sheetButtons(this, [this] { save(); });
    m_cancel = buttons.cancel;
    m_save = buttons.save;
    column->addLayout(buttons.row);

    auto update = [this] { m_save->setEnabled(canSave()); };
    connect(m_name, &QLineEdit::textChanged, this, update);
    connect(m_text, &QPlainTextEdit::textChanged, this, update);
    // The signals were connected after the fields were filled, so the button's first state is set
    // by hand: a snippet with no name or text starts with Save disabled.
    update();
}

bool SnippetEditorSheet::isNew() const
{
    const QList<Snippet> snippets = m_settings.snippets();
    return std::none_of(snippets.begin(), snippets.end(), [&](const Snippet &s) { return s.id == m_snippet.id; });
}

// Blank input does not count: a name of two spaces or a text of bare line breaks keeps Save
// disabled.
bool SnippetEditorSheet::canSave() const
{
    return !SettingsForm::trimSpacesAndTabs(m_name->text()).isEmpty()
           && !PlainTextDocument::text(m_text->document()).trimmed().isEmpty();
}

void SnippetEditorSheet::save()
{
    if (!canSave())
        return;
    // The text as written: a snippet saved without an edit keeps its no-break spaces and line breaks.
    const Snippet stored{m_snippet.id, SettingsForm::trimSpacesAndTabs(m_name->text()),
                         PlainTextDocument::text(m_text->document())};
    QList<Snippet> snippets = m_settings.snippets();
    // A snippet already in the list is replaced where it stands and keeps its position; one whose
    // id is not found, new or deleted in the meantime, goes to the end.
    const auto it = std::find_if(snippets.begin(), snippets.end(), [&](const Snippet &s) { return s.id == stored.id; });
    if (it != snippets.end())
        *it = stored;
    else
        snippets.append(stored);
    m_settings.setSnippets(snippets);
    accept();
}

} // namespace quillane
