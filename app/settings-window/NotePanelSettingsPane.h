#pragma once

#include "app/settings-window/AssistantStatusSource.h"
#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/SettingsServices.h"
#include "app/settings-window/SnippetEditorSheet.h"
#include "app/settings-window/TemplateEditorSheet.h"
#include "app/settings/Snippet.h"

#include "Vellumcraft/AIComputePolicy.h"
#include "Vellumcraft/NoteType.h"

#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace quillane {

class StatusLabel;

// What the note panel offers: note types and their order, the default type, the user's own
// types, templates and snippets, the billing unit, date and time formats, participant headings
// and the writing assistant.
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
    static QString availabilityTitle(const AssistantAvailability &availability, std::optional<AssistantRoute> route);
    static QString availabilityText(const AssistantAvailability &availability, std::optional<AssistantRoute> route);
    static QString policyCaption(AIComputePolicy policy);

    // --- Note types ---------------------------------------------------------------------------------
    QList<NoteType> displayedBuiltInNoteTypes() const;
    int collapsedTypeCount() const;
    void setShowingAllTypes(bool showing);
    bool isShowingAllTypes() const { return m_showingAllTypes; }
    void startAddingNoteType();
    void addNoteType();
    void cancelAddingNoteType();
    void useProfileDefaults();
    bool isAddingNoteType() const { return m_addingNoteType; }
    std::optional<QString> addTypeError() const { return m_addTypeError; }

    // --- Sheets and confirmations ---------------------------------------------------------------
    TemplateEditorSheet *editTemplate(const NoteType &type);
    SnippetEditorSheet *editSnippet(const Snippet &snippet);
    QMessageBox *confirmDeleteNoteType(const NoteType &type);
    QMessageBox *confirmDeleteSnippet(const Snippet &snippet);
    TemplateEditorSheet *templateSheet() const { return m_templateSheet; }
    SnippetEditorSheet *snippetSheet() const { return m_snippetSheet; }
    QMessageBox *confirmation() const { return m_confirmation; }

    // --- Widgets, for tests -------------------------------------------------------------------------
    QComboBox *defaultTypePicker() const { return m_defaultType; }
    QList<QCheckBox *> builtInTypeBoxes() const;
    QPushButton *moreTypesLink() const { return m_moreLink; }
    QPushButton *profileDefaultsButton() const { return m_profileDefaults; }
    QWidget *customTypesBox() const { return m_customRows; }
    QLabel *noCustomTypesLabel() const { return m_noCustom; }
    QLineEdit *newTypeField() const { return m_newTypeName; }
    QPushButton *addTypeButton() const { return m_addType; }
    QPushButton *addCustomTypeButton() const { return m_addCustomType; }
    StatusLabel *addTypeWarning() const { return m_addTypeWarning; }
    QWidget *snippetRows() const { return m_snippetRows; }
    QLabel *noSnippetsLabel() const { return m_noSnippets; }
    QComboBox *billingPicker() const { return m_billing; }
    QComboBox *dateFormatPicker() const { return m_dateFormat; }
    QComboBox *timeFormatPicker() const { return m_timeFormat; }
    QLabel *dateTimeFooter() const { return m_dateFooter; }
    QLineEdit *attendeesField() const { return m_attendees; }
    QLineEdit *callWithField() const { return m_callWith; }
    StatusLabel *availabilityLine() const { return m_availability; }
    QLabel *availabilityDetail() const { return m_availabilityDetail; }
    QCheckBox *assistantToggle() const { return m_aiEnabled; }
    QWidget *policyRow() const { return m_policyRow; }
    QComboBox *policyPicker() const { return m_policy; }
    QWidget *assistantOptions() const { return m_aiOptions; }
    QWidget *serverFields() const { return m_serverFields; }
    bool isPolling() const { return m_timer != nullptr; }

protected:
    void paneAppeared() override;
    void paneDisappeared() override;

private:
    void computeCollapsedSet();
    void settingsChanged(int key);
    void rebuildTypeRows();
    void rebuildCustomRows();
    void rebuildSnippetRows();
    void refreshSimpleRows();
    void refreshAssistant();
    QWidget *noteTypeRow(const NoteType &type, int customPosition, int customCount);
    QPushButton *templateButton(const NoteType &type);

    SettingsServices m_services;
    AppSettings &m_settings;
    AssistantStatusSource &m_assistant;
    std::unique_ptr<PollTimer> m_timer;
    std::optional<QSet<QUuid>> m_collapsedTypeIDs;
    bool m_showingAllTypes = false;
    bool m_addingNoteType = false;
    std::optional<QString> m_addTypeError;
    QPointer<TemplateEditorSheet> m_templateSheet;
    QPointer<SnippetEditorSheet> m_snippetSheet;
    QPointer<QMessageBox> m_confirmation;

    QComboBox *m_defaultType;
    QWidget *m_typeRows;
    QVBoxLayout *m_typeRowsLayout;
    QWidget *m_moreRow;
    QPushButton *m_moreLink;
    QPushButton *m_profileDefaults;
    QWidget *m_customRows;
    QVBoxLayout *m_customRowsLayout;
    QLabel *m_noCustom;
    QWidget *m_addRow;
    QLineEdit *m_newTypeName;
    QPushButton *m_addType;
    StatusLabel *m_addTypeWarning;
    QPushButton *m_addCustomType;
    QWidget *m_snippetRows;
    QVBoxLayout *m_snippetRowsLayout;
    QLabel *m_noSnippets;
    QComboBox *m_billing;
    QComboBox *m_dateFormat;
    QComboBox *m_timeFormat;
    QLabel *m_dateFooter;
    QLineEdit *m_attendees;
    QLineEdit *m_callWith;
    StatusLabel *m_availability;
    QLabel *m_availabilityDetail;
    QWidget *m_serverFields;
    QLineEdit *m_serverURL;
    QLineEdit *m_model;
    QLineEdit *m_remoteURL;
    QCheckBox *m_aiEnabled;
    QWidget *m_aiOptions;
    QWidget *m_policyRow;
    QComboBox *m_policy;
    QLabel *m_policyCaption;
    QCheckBox *m_autoFill;
    QCheckBox *m_tidy;
};

} // namespace quillane
