#pragma once

#include "app/settings-window/AssistantStatusSource.h"
#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/SettingsServices.h"
#include "app/settings-window/SnippetEditorSheet.h"
#include "app/settings-window/TemplateEditorSheet.h"
#include "app/settings/Snippet.h"

#include "Vellumcraft/NoteType.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace quillane {

class AssistantSettingsGroup;
class CustomNoteTypeSettingsGroup;
class NoteTemplateLinks;
class NoteTypeSettingsGroup;
class SettingsForm;
class SnippetSettingsGroup;
class StatusLabel;

// What the note panel offers: note types and their order, the default type, the user's own
// types, templates and snippets, the billing unit, date and time formats, participant headings
// and the writing assistant. The larger sections are groups of their own; the pane composes them
// and keeps the simple rows.
class NotePanelSettingsPane : public SettingsPane
{
    Q_OBJECT
public:
    explicit NotePanelSettingsPane(const SettingsServices &services, QWidget *parent = nullptr);
    ~NotePanelSettingsPane() override;

    // --- Rules ------------------------------------------------------------------------------------
    // "Example: 8 January 2026 at 2:30 pm".
    static QString dateTimeExample(const AppSettings &settings);
    // The heading a field shows: the override when present (even empty), else the profile's.
    static QString headingText(const std::optional<QString> &override, const QString &profileHeading);
    // What typing `text` into a heading field stores: nothing (absent) when it equals the profile's.
    static std::optional<QString> headingOverride(const QString &text, const QString &profileHeading);

    // Scrolls the assistant's section into view, now or once the pane is laid out.
    void showAssistantSection();

    // --- Note types ---------------------------------------------------------------------------------
    void startAddingNoteType();
    void addNoteType();
    void cancelAddingNoteType();
    void useProfileDefaults();
    bool isAddingNoteType() const;
    std::optional<QString> addTypeError() const;

    // --- Sheets and confirmations ---------------------------------------------------------------
    TemplateEditorSheet *editTemplate(const NoteType &type);
    SnippetEditorSheet *editSnippet(const Snippet &snippet);
    QMessageBox *confirmDeleteNoteType(const NoteType &type);
    QMessageBox *confirmDeleteSnippet(const Snippet &snippet);

    // --- Widgets, for tests -------------------------------------------------------------------------
    QComboBox *defaultTypePicker() const;
    QList<QCheckBox *> builtInTypeBoxes() const;
    QPushButton *moreTypesLink() const;
    QPushButton *profileDefaultsButton() const;
    QWidget *customTypesBox() const;
    QLabel *noCustomTypesLabel() const;
    QLineEdit *newTypeField() const;
    QPushButton *addTypeButton() const;
    QPushButton *addCustomTypeButton() const;
    StatusLabel *addTypeWarning() const;
    QLabel *noSnippetsLabel() const;
    QComboBox *billingPicker() const { return m_billing; }
    QLabel *dateTimeFooter() const { return m_dateFooter; }
    QLineEdit *attendeesField() const { return m_attendees; }
    StatusLabel *availabilityLine() const;
    QLabel *availabilityDetail() const;
    QCheckBox *assistantToggle() const;
    QWidget *policyRow() const;
    QComboBox *policyPicker() const;
    QWidget *assistantOptions() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paneAppeared() override;
    void paneDisappeared() override;

private:
    void refreshSimpleRows();
    void revealAssistantSection();

    SettingsServices m_services;
    AppSettings &m_settings;
    SettingsForm *m_form;
    QWidget *m_assistantSection;
    bool m_revealsAssistant = false;
    AssistantStatusSource &m_assistant;
    std::unique_ptr<PollTimer> m_timer;

    NoteTemplateLinks *m_templates;
    NoteTypeSettingsGroup *m_types;
    CustomNoteTypeSettingsGroup *m_customTypes;
    SnippetSettingsGroup *m_snippets;
    AssistantSettingsGroup *m_assistantGroup;
    QComboBox *m_billing;
    QComboBox *m_dateFormat;
    QComboBox *m_timeFormat;
    QLabel *m_dateFooter;
    QLineEdit *m_attendees;
    QLineEdit *m_callWith;
};

} // namespace quillane
