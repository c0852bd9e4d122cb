/*
 * Declares a widget whose visible state follows from the settings, a flag for adding and an
 * optional error. The three methods for adding move between the closed and open states of the name
 * row, and the accessors expose that state and the child widgets.
 */
#pragma once

#include "Vellumcraft/NoteType.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace quillane {

class AppSettings;
class NoteTemplateLinks;
class StatusLabel;

// The user's own note types: their order, adding one by name, deleting one after a confirmation.
class CustomNoteTypeSettingsGroup : public QWidget
{
    Q_OBJECT
public:
    CustomNoteTypeSettingsGroup(AppSettings &settings, NoteTemplateLinks &templates, QWidget *parent = nullptr);

    void startAddingNoteType();
    void addNoteType();
    void cancelAddingNoteType();
    bool isAddingNoteType() const { return m_addingNoteType; }
    // Empty when there is no error; set when addNoteType() is refused, and cleared by typing,
    // cancelling or starting again.
    std::optional<QString> addTypeError() const { return m_addTypeError; }
    QMessageBox *confirmDeleteNoteType(const NoteType &type);

    QWidget *customTypesBox() const { return m_customRows; }
    QLabel *noCustomTypesLabel() const { return m_noCustom; }
    QLineEdit *newTypeField() const { return m_newTypeName; }
    QPushButton *addTypeButton() const { return m_addType; }
    QPushButton *addCustomTypeButton() const { return m_addCustomType; }
    StatusLabel *addTypeWarning() const { return m_addTypeWarning; }

private:
    void rebuild();
    // Needs count as well as position, to tell which row is last.
    QWidget *typeRow(const NoteType &type, int position, int count);

    // Both are references and must outlive this widget, whose handlers use them.
    AppSettings &m_settings;
    NoteTemplateLinks &m_templates;
    // Read by rebuild(), so change it first and rebuild after.
    bool m_addingNoteType = false;
    std::optional<QString> m_addTypeError;

    QWidget *m_customRows;
    QVBoxLayout *m_customRowsLayout;
    QLabel *m_noCustom;
    QWidget *m_addRow;
    QLineEdit *m_newTypeName;
    QPushButton *m_addType;
    StatusLabel *m_addTypeWarning;
    QPushButton *m_addCustomType;
};

} // namespace quillane
