#pragma once

#include "Vellumcraft/CallDirection.h"
#include "Vellumcraft/MatterContext.h"
#include "Vellumcraft/NoteFileName.h"
#include "Vellumcraft/NoteType.h"
#include "app/panel/NoteDraftKeeper.h"
#include "app/panel/NotePanelSubmission.h"
#include "app/settings/FilingChoices.h"
#include "app/settings/ParsingPattern.h"
#include "app/storage/RecentNote.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class AppSettings;
class Clock;
class FileNamePreview;
class OneShotTimer;
class TimerFactory;
class NotePanelSession;
struct NoteDraft;
struct Snippet;

// Everything one note panel holds while the user writes a note, and every rule of the panel that
// needs no widget: how the form is seeded (a stored draft over a prefill over the amended note
// over the default type and its template), how it reacts to each change, the height it asks its
// window for, and what Save, Cancel and the keyboard shortcuts do; the file name it previews
// (FileNamePreview) and the draft it keeps (NoteDraftKeeper) have classes of their own. The widgets
// (NoteCreationPanelView) only show it and feed it edits.
//
// Main thread only. One change signal per value; a signal is emitted only for a real change.
// Background work (the next-number scan, the subfolder listing) reads copies and answers through
// queued calls that are dropped once the panel has disappeared or been deleted.
class NoteCreationPanel : public QObject
{
    Q_OBJECT

public:
    enum class FocusField { description, telephone, counterparty, attendees, duration };
    enum class ParticipantKind { none, attendees, telephone };

    // What the panel reads from outside; tests replace each piece.
    struct Services
    {
        AppSettings *settings = nullptr; // the shared settings when null
        Clock *clock = nullptr;          // the system clock when null
        TimerFactory *timers = nullptr;  // the system's timers when null
        // Lists a folder for the next-number scan; used on a worker thread, so it is shared.
        std::shared_ptr<const NoteFolderLister> lister;
        // The matter folder's subfolders, sorted; runs on a worker thread.
        std::function<QList<QUrl>(const QUrl &)> listSubfolders;
        // Height of the body text as the editor lays it out.
        std::function<double(const QString &)> measureBodyText;
    };

    // Heights in pixels, as the window takes them.
    static constexpr double initialHeight = 380;
    static constexpr double maximumHeight = 780;
    static constexpr int draftSaveDelayMs = NoteDraftKeeper::saveDelayMs;
    static constexpr int heightDelayMs = 150;
    static constexpr int bodyFocusDelayMs = 100;

    // Seeds every value once; arguments in the order the window controller has them. Reads the
    // stored draft synchronously (waiting for drafts still being written by a closing panel). What
    // the panel asks of its window (save, cancel, a height) it asks through the session's signals.
    NoteCreationPanel(const std::optional<RecentNote> &editingNote, NotePanelSession &session, Services services,
                      QObject *parent = nullptr);
    // With the shared settings, the system clock, real timers and the real file system.
    NoteCreationPanel(const std::optional<RecentNote> &editingNote, NotePanelSession &session,
                      QObject *parent = nullptr);
    ~NoteCreationPanel() override;

    // --- Lookups ----------------------------------------------------------------------------------
    // Among the ordered built-in types (hidden ones too) and the custom types.
    static std::optional<NoteType> noteType(const QUuid &id, const AppSettings &settings);
    // The visible built-in types, then the custom types: the order of the picker and of Ctrl+1-9.
    QList<NoteType> visibleNoteTypes() const;
    // visibleNoteTypes, plus the selected type at the end when it is not among them.
    QList<NoteType> pickerNoteTypes() const;
    std::optional<QString> resolveTemplateText(const NoteType &type, const MatterContext &context,
                                               const QDateTime &date) const;
    // "Finish or cancel the open note first."
    static QString otherNoteRefusal();
    // Whether a request for this save folder and note is the note this panel holds (the funnel
    // then only brings the panel forward); any other request is refused with otherNoteRefusal()
    // and leaves the panel as it is.
    bool isSameNote(const MatterContext &requested, const std::optional<QUuid> &requestedNoteID) const;

    // --- Injected and remembered values ----------------------------------------------------------
    const std::optional<RecentNote> &editingNote() const { return m_editingNote; }
    bool isEditing() const { return m_editingNote.has_value(); }
    NotePanelSession &session() const { return m_session; }
    AppSettings &settings() const { return *m_settings; }
    TimerFactory &timers() const { return *m_timers; }
    Clock &clock() const { return *m_clock; }
    QUuid defaultTypeID() const { return m_defaultTypeID; }
    bool prefillChoseType() const { return m_prefillChoseType; }
    std::optional<QUuid> originalNoteTypeID() const { return m_originalNoteTypeID; }

    // --- Note values --------------------------------------------------------------------------------
    NoteType selectedNoteType() const { return m_selectedNoteType; }
    void setSelectedNoteType(const NoteType &type);
    QString noteDescription() const { return m_noteDescription; }
    void setNoteDescription(const QString &text);
    QString telephoneNumber() const { return m_telephoneNumber; }
    void setTelephoneNumber(const QString &text);
    QString durationText() const { return m_durationText; }
    void setDurationText(const QString &text);
    QString attendeesText() const { return m_attendeesText; }
    void setAttendeesText(const QString &text);
    QString counterparty() const { return m_counterparty; }
    void setCounterparty(const QString &text);
    std::optional<CallDirection> callDirection() const { return m_callDirection; }
    void setCallDirection(const std::optional<CallDirection> &direction);
    QString bodyText() const { return m_bodyText; }
    void setBodyText(const QString &text);
    // The body editor's change: `text` is the body now, in which the `added` units at `position`
    // replaced the `removed` units of the body before. Takes in only that stretch, so that a key
    // costs the same in a long body as in a short one.
    void editBody(const QString &text, qsizetype position, qsizetype removed, qsizetype added);
    QDateTime customDate() const { return m_customDate; }
    void setCustomDate(const QDateTime &date);
    OutputFormat noteOutputFormat() const { return m_noteOutputFormat; }
    void setNoteOutputFormat(OutputFormat format);

    // --- View state ---------------------------------------------------------------------------------
    QList<QUrl> matterSubfolders() const { return m_matterSubfolders; }
    QString appliedTemplate() const { return m_appliedTemplate; }
    int wordCount() const { return m_wordCount; }
    std::optional<int> previewIncrement() const;
    bool isDraftRestored() const { return m_isDraftRestored; }
    // The latest write of the draft failed: what the panel holds is kept nowhere but on screen.
    bool isDraftWriteFailing() const { return m_isDraftWriteFailing; }
    double calculatedHeight() const { return m_calculatedHeight; }
    bool isDiscardConfirmShown() const { return m_isDiscardConfirmShown; }
    void setDiscardConfirmShown(bool shown);
    std::optional<FocusField> focusedField() const { return m_focusedField; }
    void setFocusedField(const std::optional<FocusField> &field);
    bool isBodyFocused() const { return m_isBodyFocused; }
    void setBodyFocused(bool focused);

    // --- Derived values -----------------------------------------------------------------------------
    ParticipantKind participantKind() const;
    static ParticipantKind participantKind(const NoteType &type);
    bool hasUnsavedChanges() const;
    // "Saving…", "Write a note or a description first", "Fix the duration first", or none.
    std::optional<QString> saveDisabledReason() const;
    // False while a save runs: the note stays as the save took it, and every change is refused. Words
    // added meanwhile would land in neither the note nor anywhere but a draft that repeats it once
    // the note lands. A failed save gives the fields back as they were.
    bool isEditable() const;
    // What the panel says while its save is held by a folder that isn't answering, or none.
    std::optional<QString> heldSaveNotice() const;
    bool isDurationInvalid() const;
    // The duration text is empty or only the digits 0-9: the field shows "min" after it.
    bool isPlainMinutes() const;
    std::optional<QString> durationCaption() const;
    // The caption as read aloud: "min" spoken as "minutes".
    std::optional<QString> durationCaptionAccessibleText() const;
    // The date differs, to the minute, from now (new note) or from the note's own date.
    bool isDateChanged() const;
    // The name the note will get: "2026-01-08 03 Telephone Attendance - Call with agent.pdf", or
    // with an unscannable folder "2026-01-08 — Telephone Attendance - Call with agent.pdf".
    QString previewFileName() const;
    // previewFileName, followed by "  (+ .md)" when both formats are written.
    QString previewText() const;
    // previewText with the type and the description in directional isolates, for showing.
    QString previewIsolatedText() const;
    // "Matter", "Patient", ... for the active profile.
    QString folderTerm() const;
    static QString folderTerm(ParsingPattern::PatternType pattern);
    // The folder's name was not read as a matter although it should have been.
    bool isUnparsedMatter() const;
    // "No matter number detected — saving to Inbox", or the save location text.
    QString destinationText() const;
    QString destinationAccessibleText() const;
    // "013456 - SMITH John - Estate of (matter folder)".
    QString matterFolderMenuTitle() const;
    // Whether a folder of the menu is the current save folder (paths compared standardised).
    bool isCurrentSaveFolder(const QUrl &folder) const;
    QString attendeesLabel() const;
    // "New File Note" / "Edit File Note".
    QString title() const;
    static int countWords(const QString &text);
    // The present moment on the panel's clock.
    QDateTime currentTime() const { return now(); }

    // --- Lifecycle ----------------------------------------------------------------------------------
    // The panel is on screen: measures, scans, lists, hooks its draft flush into the session and
    // focuses the body shortly after.
    void appear();
    // The panel is going away: flushes a pending draft, stops every timer, and from now on drops
    // every late answer of background work.
    void disappear();
    bool hasAppeared() const { return m_appeared; }
    bool hasDisappeared() const { return m_disappeared; }

    void recalculateHeight();
    void scheduleHeightRecalculation();
    void refreshNextNumberPreview();
    void loadMatterSubfolders();

    // --- Drafts -------------------------------------------------------------------------------------
    void scheduleDraftSave();
    bool isDraftSavePending() const;
    // Writes the draft when the panel holds something worth keeping, else removes this key's draft.
    void saveDraft(bool now);
    // The session's hook: writes at once unless the note has been saved.
    void flushDraft();
    NoteDraft makeDraft() const;
    void discardRestoredDraft();

    // Set by the assistant's controls: asks for a description before the save and answers true when
    // it took the save over (it submits once the answer is in); unset or false saves at once.
    std::function<bool()> describeBeforeSave;

    // --- Actions ------------------------------------------------------------------------------------
    // Does nothing while a save is being prepared or written; asks first when there is unsaved text.
    void cancel();
    // The confirmation's "Discard Note".
    void discardNote();
    // Saves, or, refused for what the form holds, moves the keyboard to the field at fault.
    void saveAction();
    void submit();
    NotePanelSubmission makeSubmission() const;
    // Ctrl+1-9; false (the caller beeps) beyond the visible types, or while a save runs.
    bool selectNoteType(int position);
    void cycleOutputFormat();
    // Ctrl+Shift+A; false (the caller beeps) for a type without participants.
    bool focusParticipants();
    // Return in a field: the next field, never Save.
    void focusAfterDescription();
    void moveFocus(FocusField field);
    void focusBodyFromDuration();
    // Shift+Tab in the body: back to the description.
    void focusDescriptionFromBody();
    void resetDate();
    void selectSaveFolder(const QUrl &url, bool isCurrent);
    void resetToAutomaticSize();
    void chooseOtherFolder();
    // A snippet's text with its tokens filled for this note, now.
    QString expandSnippet(const Snippet &snippet) const;
    // Where no editor can take it: appended to the body on a line of its own.
    void appendToBody(const QString &text);

signals:
    void selectedNoteTypeChanged();
    void noteDescriptionChanged();
    void telephoneNumberChanged();
    void durationTextChanged();
    void attendeesTextChanged();
    void counterpartyChanged();
    void callDirectionChanged();
    void bodyTextChanged();
    void customDateChanged();
    void noteOutputFormatChanged();
    void wordCountChanged();
    void previewIncrementChanged();
    void isDraftRestoredChanged();
    void isDraftWriteFailingChanged();
    void isDiscardConfirmShownChanged();
    void focusedFieldChanged();
    void isBodyFocusedChanged();
    // The session's context moved to another save folder.
    void contextChanged();
    // Settings the panel shows (types, labels, billing unit, profile) changed.
    void settingsChanged();

private:
    void focusFieldAtFault();
    void seed();
    void applyDraft(const NoteDraft &draft);
    void applyTemplateSwap();
    void setAppliedTemplate(const QString &text);
    void setWordCount(int count);
    void setDraftRestored(bool restored);
    void setMatterSubfolders(const QList<QUrl> &folders);
    void resetToNoteValues();
    double measureBody() const;
    QDateTime now() const;

    std::optional<RecentNote> m_editingNote;
    NotePanelSession &m_session;
    AppSettings *m_settings;
    Clock *m_clock;
    TimerFactory *m_timers;
    std::function<QList<QUrl>(const QUrl &)> m_listSubfolders;
    std::function<double(const QString &)> m_measureBodyText;
    std::unique_ptr<OneShotTimer> m_heightTimer;
    std::unique_ptr<OneShotTimer> m_focusTimer;

    QUuid m_defaultTypeID;
    bool m_prefillChoseType = false;
    std::optional<QUuid> m_originalNoteTypeID;

    NoteType m_selectedNoteType;
    QString m_noteDescription;
    QString m_telephoneNumber;
    QString m_durationText;
    QString m_attendeesText;
    QString m_counterparty;
    std::optional<CallDirection> m_callDirection;
    QString m_bodyText;
    QDateTime m_customDate;
    OutputFormat m_noteOutputFormat;

    QList<QUrl> m_matterSubfolders;
    QString m_appliedTemplate;
    int m_wordCount = 0;
    bool m_isDraftRestored = false;
    bool m_isDraftWriteFailing = false;
    double m_calculatedHeight = initialHeight;
    bool m_isDiscardConfirmShown = false;
    std::optional<FocusField> m_focusedField;
    bool m_isBodyFocused = false;

    FileNamePreview *m_preview;
    NoteDraftKeeper m_drafts;
    bool m_appeared = false;
    bool m_disappeared = false;
};

} // namespace quillane
