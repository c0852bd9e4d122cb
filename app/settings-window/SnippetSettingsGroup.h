#pragma once

#include "app/settings-window/SnippetEditorSheet.h"
#include "app/settings/Snippet.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMessageBox;
class QVBoxLayout;

namespace quillane {

class AppSettings;

// The snippets the panel's Insert menu offers: one row each with its first line, added and edited
// in a sheet, deleted after a confirmation.
class SnippetSettingsGroup : public QWidget
{
    Q_OBJECT
public:
    explicit SnippetSettingsGroup(AppSettings &settings, QWidget *parent = nullptr);

    SnippetEditorSheet *editSnippet(const Snippet &snippet);
    QMessageBox *confirmDeleteSnippet(const Snippet &snippet);
    SnippetEditorSheet *snippetSheet() const { return m_sheet; }

    QLabel *noSnippetsLabel() const { return m_noSnippets; }

private:
    void rebuild();

    AppSettings &m_settings;
    QPointer<SnippetEditorSheet> m_sheet;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    QLabel *m_noSnippets;
};

} // namespace quillane
