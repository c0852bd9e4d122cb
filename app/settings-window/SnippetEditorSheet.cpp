#include "app/settings-window/SnippetEditorSheet.h"

#include "app/panel/FieldChrome.h"
#include "app/settings-window/SettingsForm.h"
#include "app/settings-window/TemplateEditorSheet.h"
#include "app/settings/AppSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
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

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *title = new QLabel(heading);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);
    m_name = new QLineEdit(snippet.name);
    m_name->setPlaceholderText(tr("Name (shown in the Insert Snippet menu)"));
    m_name->setAccessibleName(tr("Snippet name"));
    column->addWidget(m_name);
    m_text = new QPlainTextEdit;
    m_text->setPlainText(snippet.text);
    m_text->setMinimumHeight(120);
    m_text->setAccessibleName(tr("Snippet text"));
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->document()->setDocumentMargin(6);
    column->addWidget(new FieldChrome(m_text, 8, this), 1);
    column->addWidget(SettingsForm::caption(
        tr("Tokens are filled in when the snippet is inserted: %1").arg(TemplateEditorSheet::tokenList())));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(tr("Save"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &SnippetEditorSheet::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (canSave())
                save();
        });
    }
    auto update = [this] { m_save->setEnabled(canSave()); };
    connect(m_name, &QLineEdit::textChanged, this, update);
    connect(m_text, &QPlainTextEdit::textChanged, this, update);
    update();
}

bool SnippetEditorSheet::isNew() const
{
    const QList<Snippet> snippets = m_settings.snippets();
    return std::none_of(snippets.begin(), snippets.end(), [&](const Snippet &s) { return s.id == m_snippet.id; });
}

bool SnippetEditorSheet::canSave() const
{
    return !SettingsForm::trimSpacesAndTabs(m_name->text()).isEmpty() && !m_text->toPlainText().trimmed().isEmpty();
}

void SnippetEditorSheet::save()
{
    if (!canSave())
        return;
    const Snippet stored{m_snippet.id, SettingsForm::trimSpacesAndTabs(m_name->text()), m_text->toPlainText()};
    QList<Snippet> snippets = m_settings.snippets();
    const auto it = std::find_if(snippets.begin(), snippets.end(), [&](const Snippet &s) { return s.id == stored.id; });
    if (it != snippets.end())
        *it = stored;
    else
        snippets.append(stored);
    m_settings.setSnippets(snippets);
    accept();
}

} // namespace quillane
