#pragma once

#include "Vellumcraft/NoteType.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillane {

class AppSettings;

// Edits the text new notes of one type open with. Nothing is stored before Save; Esc and Cancel
// leave the stored template as it was, and saving a blank text removes it.
class TemplateEditorSheet : public QDialog
{
    Q_OBJECT
public:
    TemplateEditorSheet(const NoteType &noteType, const QString &templateText, AppSettings &settings,
                        QWidget *parent = nullptr);

    const NoteType &noteType() const { return m_noteType; }
    QString templateText() const;
    void setTemplateText(const QString &text);
    void save();

    // "Tokens filled in when the note opens: {client} {matter} …".
    static QString tokenList();

    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void refresh();

    NoteType m_noteType;
    AppSettings &m_settings;
    QPlainTextEdit *m_editor;
    QPushButton *m_clear;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

} // namespace quillane
