/*
 * Keeps a list of snippet rows in step with the settings. The rows are not changed in place:
 * adding and editing go through a sheet that gets the settings, and deleting writes a shorter
 * list. When the stored list has really changed, the settings' signal leads back to rebuild(),
 * which makes the rows anew.
 */
#include "app/settings-window/SnippetSettingsGroup.h"

#include "app/settings-window/SettingsForm.h"
#include "app/settings/AppSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

SnippetSettingsGroup::SnippetSettingsGroup(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    m_noSnippets = new QLabel(tr("No snippets yet"));
    m_noSnippets->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_noSnippets);
    auto *addSnippet = new QPushButton(tr("Add Snippet…"));
    connect(addSnippet, &QPushButton::clicked, this, [this] {
        // The id is made up front, so a new snippet takes the same route through editSnippet() as
        // an existing one.
        editSnippet(Snippet{QUuid::createUuid(), QString(), QString()});
    });
    column->addWidget(SettingsForm::trailingRow({addSnippet}));

    connect(&m_settings, &AppSettings::changed, this, [this](AppSettings::Key key) {
        if (key == AppSettings::Key::snippets)
            rebuild();
    });
    rebuild();
}

void SnippetSettingsGroup::rebuild()
{
    // The old rows have to go first, or the full list would be appended again below them.
    SettingsForm::clearRows(m_rowsLayout);
    const QList<Snippet> snippets = m_settings.snippets();
    for (const Snippet &snippet : snippets) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new QLabel(snippet.name.isEmpty() ? tr("Untitled Snippet") : snippet.name, row));
        QLabel *preview = SettingsForm::caption({}, row);
        preview->setWordWrap(false);
        // Ignored drops the label's size hint, so a long snippet is cut at the edge instead of
        // widening the window.
        preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QString oneLine = snippet.text;
        // A snippet "a", line break, "b" shows as "a b".
        oneLine.replace(u'\n', u' ');
        preview->setText(oneLine);
        texts->addWidget(preview);
        layout->addLayout(texts, 1);
        auto *edit = SettingsForm::iconButton(QStringLiteral("document-edit"), QStyle::SP_FileDialogDetailedView,
                                              tr("Edit snippet"), row);
        edit->setAccessibleName(tr("Edit %1").arg(snippet.name));
        // Captured by copy, because the list that the loop variable refers to is gone when the
        // click comes.
        connect(edit, &QPushButton::clicked, this, [this, snippet] { editSnippet(snippet); });
        layout->addWidget(edit);
        auto *trash = SettingsForm::iconButton(QStringLiteral("user-trash"), QStyle::SP_TrashIcon, tr("Delete snippet"),
                                               row);
        trash->setAccessibleName(tr("Delete %1").arg(snippet.name));
        connect(trash, &QPushButton::clicked, this, [this, snippet] { confirmDeleteSnippet(snippet); });
        layout->addWidget(trash);
        m_rowsLayout->addWidget(row);
    }
    m_rows->setVisible(!snippets.isEmpty());
    m_noSnippets->setVisible(snippets.isEmpty());
}

SnippetEditorSheet *SnippetSettingsGroup::editSnippet(const Snippet &snippet)
{
    // The sheet deletes itself on close, and the QPointer then turns null, so snippetSheet() gives
    // null once the sheet is gone.
    m_sheet = new SnippetEditorSheet(snippet, m_settings, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
    return m_sheet;
}

QMessageBox *SnippetSettingsGroup::confirmDeleteSnippet(const Snippet &snippet)
{
    auto *alert = SettingsForm::alert(this, QMessageBox::Warning, tr("Delete Snippet?"),
                                      tr("Delete the snippet “%1”? This can't be undone.").arg(snippet.name));
    QPushButton *remove = alert->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Keeps the id and reads the list again when the alert finishes, so changes made while it was
    // open survive. An id that has gone meanwhile removes nothing. Closing with Esc also ends
    // here, with a button other than Delete.
    connect(alert, &QMessageBox::finished, this, [this, alert, remove, id = snippet.id] {
        if (alert->clickedButton() != remove)
            return;
        QList<Snippet> snippets = m_settings.snippets();
        snippets.removeIf([&](const Snippet &s) { return s.id == id; });
        m_settings.setSnippets(snippets);
    });
    alert->open();
    return alert;
}

} // namespace quillane
