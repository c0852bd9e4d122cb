#pragma once

#include "app/panel/NoteCreationPanel.h"
#include "app/panel/PanelAssistantControls.h"
#include "app/panel/PanelBodyEditor.h"
#include "app/panel/PanelDateField.h"
#include "app/widgets/MiddleElidedLabel.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace quillane {

class AccessibilitySettings;
class FieldChrome;
class KeyboardToolbar;
class StatusLabel;
class Transition;

// The note panel's widgets: a thin view over NoteCreationPanel. It shows the model's values,
// hands every edit back to it, and carries the panel's keyboard shortcuts. It owns no rule of its
// own; what a change does is the model's.
class NoteCreationPanelView : public QWidget
{
    Q_OBJECT

public:
    // The controls the panel takes from the editor library, given as factories so that a control
    // can be replaced in one place.
    struct Controls
    {
        PanelBodyEditorFactory bodyEditor;
        PanelDateFieldFactory dateField;
        PanelDayLabeler dayLabel;
        // The assistant and dictation; the panel offers neither when these are left empty.
        std::function<NoteAssistant *()> assistant;
        std::function<std::unique_ptr<DictationController>()> dictation;
        // Reduce Motion and the other display settings; the system's when null.
        AccessibilitySettings *accessibility = nullptr;
    };

    // How long the rows of a note type take to move and fade in or out, and the body's outline to
    // follow its focus.
    static constexpr int rowTransitionMs = 200;
    static constexpr int bodyFocusTransitionMs = 150;

    static Controls defaultControls();

    NoteCreationPanelView(NoteCreationPanel &panel, QWidget *parent = nullptr);
    NoteCreationPanelView(NoteCreationPanel &panel, Controls controls, QWidget *parent = nullptr);
    ~NoteCreationPanelView() override;

    NoteCreationPanel &panel() const { return m_panel; }

    // Opens the settings window at its note panel section ("Edit Snippets…"); nothing until the
    // settings window exists.
    std::function<void()> onEditSnippets;
    // Opens the settings window at the assistant's section ("Open Note Panel Settings…" of the
    // assistant menu).
    std::function<void()> onOpenAssistantSettings;
    // The refusal sound of a shortcut that can't act (the system beep by default).
    std::function<void()> beep;

    // --- What only the widgets hold -------------------------------------------------------------
    // Opens and closes the question of the restored-draft banner's "Discard Draft…".
    void setDraftDiscardConfirmShown(bool shown);
    // The caret stands in bold or italic text: the Bold and Italic buttons show it.
    bool isBoldAtCaret() const { return m_isBoldAtCaret; }
    bool isItalicAtCaret() const { return m_isItalicAtCaret; }
    void updateFormattingState(bool bold, bool italic);
    // The date's calendar and the formatting guide are open.
    bool isCalendarPopoverShown() const { return m_isCalendarPopoverShown; }
    void setCalendarPopoverShown(bool shown);
    void toggleCalendarPopover();
    bool isFormattingPopoverShown() const { return m_isFormattingPopoverShown; }
    void setFormattingPopoverShown(bool shown);

    // Parts the tests and the window reach.
    QLineEdit *descriptionField() const { return m_description; }
    // The rows that only some note types show.
    QWidget *attendeesRow() const { return m_attendeesRow; }
    QWidget *telephoneRow() const { return m_telephoneRow; }
    QLineEdit *telephoneField() const { return m_telephone; }
    QLineEdit *callWithField() const { return m_callWith; }
    QLineEdit *attendeesField() const { return m_attendees; }
    QLineEdit *durationField() const { return m_duration; }
    QComboBox *typePicker() const { return m_typePicker; }
    QComboBox *formatPicker() const { return m_formatPicker; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Shown while the save is held by a folder that isn't answering.
    QWidget *heldSaveNotice() const { return m_heldSaveNotice; }
    MiddleElidedLabel *previewLabel() const { return m_preview; }
    MiddleElidedLabel *destinationLabel() const { return m_destination; }
    QLabel *durationErrorLabel() const { return m_durationError; }
    QWidget *bodyTextView() const;
    QWidget *dateFocusTarget() const;
    QMenu *insertMenu() const { return m_insertMenu; }
    QMenu *destinationMenu() const { return m_destinationMenu; }
    QWidget *restoredDraftBanner() const { return m_banner; }
    StatusLabel *draftWriteFailureLabel() const { return m_draftWriteFailure; }
    QMessageBox *openConfirmation() const { return m_confirmation; }
    QToolButton *dictationButton() const { return m_dictation; }
    QToolButton *assistantButton() const { return m_assistant; }
    // The body's toolbar: one stop of Tab after the body, reached from anywhere by F6.
    KeyboardToolbar *toolbar() const { return m_toolbar; }
    // None when the panel was made without the assistant.
    PanelAssistantControls *assistantControls() const { return m_assistantControls; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    // The form, one builder per row, top to bottom.
    QWidget *buildForm();
    QWidget *buildDraftBanner(QWidget *form);
    QWidget *buildTypeRow(QWidget *form);
    QWidget *buildDateRow(QWidget *form);
    QFrame *buildCalendarPopup();
    QWidget *buildDescriptionRow(QWidget *form);
    QWidget *buildAttendeesRow(QWidget *form);
    QWidget *buildTelephoneRow(QWidget *form);
    QWidget *buildCallWithRow(QWidget *form);
    QWidget *buildDurationRow(QWidget *form);
    QWidget *buildDurationErrorRow(QWidget *form);
    // The body: its header row with the toolbar, the editor, the formatting guide.
    QWidget *buildEditorSection();
    QHBoxLayout *buildEditorHeader(QWidget *section);
    KeyboardToolbar *buildEditorToolbar(QWidget *section);
    QWidget *buildBodyEditor(QWidget *section);
    QFrame *buildFormattingGuide();
    QWidget *buildFooter();
    QWidget *buildHeldSaveNotice();
    void installShortcuts();
    QLabel *fieldLabel(const QString &text);
    QLineEdit *lineEdit(const QString &placeholder, const QString &accessibleName, const QString &hint,
                        NoteCreationPanel::FocusField field);
    QToolButton *toolbarButton(const QString &symbol, const QString &tooltip, const QString &accessibleName,
                               const QString &hint);

    void connectModel();
    void refreshAll();
    void refreshHeader();
    void refreshTypePicker();
    // `animated`: the rows that come or go move and fade (a change of note type).
    void refreshParticipants(bool animated = false);
    void showRows(const QList<std::pair<QWidget *, bool>> &rows, bool animated);
    AccessibilitySettings &accessibility() const;
    void refreshDuration();
    void refreshDate();
    void refreshPreview();
    void refreshWordCount();
    void refreshSave();
    void refreshHeldSave();
    // Read-only while a save runs.
    void refreshEditable();
    void refreshFormattingButtons();
    void rebuildDestinationMenu();
    void rebuildInsertMenu();
    void applyFocusFromModel();
    void showDiscardConfirmation();
    // The panel's field that has the keyboard, to give it back when a question closes.
    QPointer<QWidget> focusInPanel() const;
    void returnFocus(const QPointer<QWidget> &field);
    void showDraftDiscardConfirmation();
    void toggleCalendar();
    void toggleFormattingGuide();
    void insertSnippet(int index);
    QLineEdit *fieldFor(NoteCreationPanel::FocusField field) const;
    void refuse();
    static bool isPanelKey(const QKeyEvent *key);

    NoteCreationPanel &m_panel;
    Controls m_controls;
    std::unique_ptr<Transition> m_rowTransition;
    std::unique_ptr<PanelBodyEditor> m_bodyEditor;
    std::unique_ptr<PanelDateField> m_dateField;
    bool m_appeared = false;
    bool m_syncing = false;
    // The body editor's change is being handed to the model.
    bool m_takingBodyEdit = false;
    bool m_isDraftDiscardConfirmShown = false;
    bool m_isBoldAtCaret = false;
    bool m_isItalicAtCaret = false;
    bool m_isCalendarPopoverShown = false;
    bool m_isFormattingPopoverShown = false;
    // The body was made read-only for the save that runs, and is given back when it ends.
    bool m_bodyReadOnlyForSave = false;

    // Header
    QLabel *m_title = nullptr;
    QLabel *m_matterNumber = nullptr;
    QLabel *m_destinationIcon = nullptr;
    MiddleElidedLabel *m_destination = nullptr;
    QToolButton *m_changeFolder = nullptr;
    QMenu *m_destinationMenu = nullptr;
    QToolButton *m_resetSize = nullptr;
    // Form
    QWidget *m_banner = nullptr;
    StatusLabel *m_draftWriteFailure = nullptr;
    QComboBox *m_typePicker = nullptr;
    QToolButton *m_calendarButton = nullptr;
    QLabel *m_dayLabel = nullptr;
    QToolButton *m_resetDate = nullptr;
    QFrame *m_calendarPopup = nullptr;
    QLineEdit *m_description = nullptr;
    FieldChrome *m_descriptionFrame = nullptr;
    MiddleElidedLabel *m_preview = nullptr;
    QWidget *m_attendeesRow = nullptr;
    QLabel *m_attendeesLabel = nullptr;
    QLineEdit *m_attendees = nullptr;
    QWidget *m_telephoneRow = nullptr;
    QWidget *m_callWithRow = nullptr;
    QLineEdit *m_telephone = nullptr;
    QList<QToolButton *> m_directionButtons;
    QLineEdit *m_callWith = nullptr;
    QLineEdit *m_duration = nullptr;
    FieldChrome *m_durationFrame = nullptr;
    QLabel *m_minSuffix = nullptr;
    QLabel *m_durationCaption = nullptr;
    QWidget *m_durationErrorRow = nullptr;
    QLabel *m_durationError = nullptr;
    // Editor
    QLabel *m_wordCount = nullptr;
    KeyboardToolbar *m_toolbar = nullptr;
    QToolButton *m_dictation = nullptr;
    QToolButton *m_bold = nullptr;
    QToolButton *m_italic = nullptr;
    QToolButton *m_list = nullptr;
    QToolButton *m_insert = nullptr;
    QMenu *m_insertMenu = nullptr;
    QToolButton *m_assistant = nullptr;
    QHBoxLayout *m_tidyOfferSlot = nullptr;
    QHBoxLayout *m_assistantStatusSlot = nullptr;
    PanelAssistantControls *m_assistantControls = nullptr;
    QToolButton *m_guideButton = nullptr;
    QFrame *m_guidePopup = nullptr;
    FieldChrome *m_bodyFrame = nullptr;
    // Footer
    QWidget *m_heldSaveNotice = nullptr;
    StatusLabel *m_heldSaveText = nullptr;
    QComboBox *m_formatPicker = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace quillane
