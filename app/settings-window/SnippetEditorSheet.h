#pragma once

#include "app/settings/Snippet.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillane {

class AppSettings;

// Edits one snippet of the Insert menu: new ones are added at the end, edited ones keep their
// place. Nothing is stored before Save.
class SnippetEditorSheet : public QDialog
{
    Q_OBJECT
public:
    SnippetEditorSheet(const Snippet &snippet, AppSettings &settings, QWidget *parent = nullptr);

    bool isNew() const;
    bool canSave() const;
    void save();

    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *textField() const { return m_text; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    Snippet m_snippet;
    AppSettings &m_settings;
    QLineEdit *m_name;
    QPlainTextEdit *m_text;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

} // namespace quillane
