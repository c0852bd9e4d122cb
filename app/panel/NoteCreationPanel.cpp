/*
 * Keeps the state of the form in which one file note is written or edited, and turns it into a
 * draft or a submission. The constructor seeds the fields from settings, note, stored draft and
 * prefill; after that, user edits pass through setters that refuse changes while the session
 * saves, signal the change and schedule a draft. The session carries the context and the save
 * state and receives the panel's requests as signals. appear() starts the timers and the draft
 * keeping, disappear() ends them for good, and answers that arrive later are dropped.
 */
#include "app/panel/NoteCreationPanel.h"

#include "platform/core/FileSystem.h"

#include "Vellumcraft/FileNote.h"
#include "Vellumcraft/NoteFieldRules.h"
#include "Vellumcraft/TemplateExpander.h"
#include "Vellumcraft/TextUtils.h"
#include "app/panel/BodyTextMeasurer.h"
#include "app/panel/FileNamePreview.h"
#include "app/panel/NotePanelLogic.h"
#include "app/panel/NotePanelSession.h"
#include "app/settings/AppSettings.h"
#include "app/settings/FolderTerm.h"
#include "app/settings/MatterContextResolver.h"
#include "app/settings/Snippet.h"
#include "app/storage/MatterFolderSearch.h"
#include "app/storage/NoteDraft.h"
#include "platform/core/Clock.h"
#include "platform/core/RunInBackground.h"
#include "platform/core/TimerFactory.h"
#include "platform/core/VisibleText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cmath>

namespace quillane {

Q_LOGGING_CATEGORY(lcPanel, "com.quillane.NoteCreationPanel")

namespace {

bool blankSpaces(const QString &s)
{
    return text::trimmedBlanksAndTabs(s).isEmpty();
}

// Turns an empty string into no value, so a draft records an unused field as absent. applyDraft()
// goes the other way and reads an absent value as an empty string.
std::optional<QString> nonEmpty(const std::optional<QString> &s)
{
    return s && !s->isEmpty() ? s : std::nullopt;
}

// How many words of the text start at a position from `from` up to, not including, `to`.
int wordStarts(QStringView text, qsizetype from, qsizetype to)
{
    // Looks at the character before each position, even one before `from`, so a stretch that
    // begins inside a word doesn't count that word. In "ab cd" the range 0 to 5 gives 2, while 1
    // to 5 gives 1. The end is cut to the text's size, which lets editBody() ask for one position
    // past it.
    int starts = 0;
    for (qsizetype i = from; i < std::min(to, text.size()); ++i) {
        if (!text[i].isSpace() && (i == 0 || text[i - 1].isSpace()))
            ++starts;
    }
    return starts;
}

// No minutes gives an empty field, whereas 0 minutes gives "0": the two stay distinct.
QString durationTextOf(const std::optional<int> &minutes)
{
    return minutes ? QString::number(*minutes) : QString();
}

// What the user typed when there is a record of it; older records kept only the billed minutes.
QString durationTextOf(const RecentNote &note)
{
    return durationTextOf(note.typedDurationMinutes ? note.typedDurationMinutes : note.durationMinutes);
}

} // namespace

// A service left null or empty falls back to the shared one, so a default Services gives the panel
// its ordinary surroundings. The system lister isn't owned here, hence the shared pointer to it
// with a deleter that does nothing. The callbacks handed to the draft keeper capture the panel and
// read its fields at the time they are called, not as they were when it was built.
NoteCreationPanel::NoteCreationPanel(const std::optional<RecentNote> &editingNote, NotePanelSession &session,
                                     Services services, QObject *parent)
    : QObject(parent)
    , m_editingNote(editingNote)
    , m_session(session)
    , m_settings(services.settings ? services.settings : &AppSettings::shared())
    , m_clock(services.clock ? services.clock : &Clock::system())
    , m_timers(services.timers ? services.timers : &TimerFactory::system())
    , m_listSubfolders(services.listSubfolders ? std::move(services.listSubfolders)
                                               : std::function<QList<QUrl>(const QUrl &)>([](const QUrl &folder) {
                                                     return MatterFolderSearch::listSubfolders(folder);
                                                 }))
    , m_measureBodyText(services.measureBodyText ? std::move(services.measureBodyText)
                                                 : std::function<double(const QString &)>([](const QString &body) {
                                                       return BodyTextMeasurer::measure(body, maximumHeight);
                                                   }))
    , m_preview(new FileNamePreview(services.lister ? std::move(services.lister)
                                                    : std::shared_ptr<const NoteFolderLister>(
                                                        &NoteFolderLister::system(), [](const NoteFolderLister *) {}),
                                    this))
    , m_drafts(session, *m_timers, editingNote ? std::optional<QUuid>(editingNote->id) : std::nullopt,
               {.isWorthKeeping = [this] { return hasUnsavedChanges(); },
                .draft = [this] { return makeDraft(); },
                .written =
                    [this](bool kept) {
                        // Goes on only when the outcome flips: a kept draft while none was
                        // failing, or a second failure in a row, ends here. A flip changes the
                        // height as well, since the failure notice takes room in
                        // recalculateHeight().
                        if (m_isDraftWriteFailing == !kept)
                            return;
                        m_isDraftWriteFailing = !kept;
                        emit isDraftWriteFailingChanged();
                        recalculateHeight();
                    },
                .context = this})
{
    connect(m_preview, &FileNamePreview::incrementChanged, this, &NoteCreationPanel::previewIncrementChanged);
    // Seeding writes the members directly instead of through the setters, so it emits no change
    // signals and schedules no draft. appear() works out the height later.
    seed();

    // A new context can mean another save folder and another matter folder, so both the number
    // preview and the subfolder list are asked for again before the views hear of it.
    connect(&m_session, &NotePanelSession::contextChanged, this, [this] {
        if (m_disappeared)
            return;
        refreshNextNumberPreview();
        loadMatterSubfolders();
        emit contextChanged();
    });
    // The panel's derived values read the settings at each call, so one signal is enough to have
    // them all read again. The signals in this list must share one signature, or the list's type
    // can't be deduced.
    for (auto signal : {&AppSettings::customNoteTypesChanged, &AppSettings::hiddenNoteTypeIDsChanged,
                        &AppSettings::industryProfileChanged, &AppSettings::billingUnitMinutesChanged,
                        &AppSettings::attendeesLabelOverrideChanged, &AppSettings::snippetsChanged,
                        &AppSettings::enableMatterParsingChanged, &AppSettings::folderDetectionMethodChanged,
                        &AppSettings::timeFormatChanged})
        connect(m_settings, signal, this, &NoteCreationPanel::settingsChanged);
}

NoteCreationPanel::NoteCreationPanel(const std::optional<RecentNote> &editingNote, NotePanelSession &session,
                                     QObject *parent)
    : NoteCreationPanel(editingNote, session, Services(), parent)
{
}

NoteCreationPanel::~NoteCreationPanel()
{
    // Covers an owner that destroys the panel without calling disappear(). The members still exist
    // while the destructor's body runs, so the timers, the preview and the drafts can be stopped
    // here.
    if (m_appeared && !m_disappeared)
        disappear();
}

// --- Seeding ----------------------------------------------------------------------------------------

void NoteCreationPanel::seed()
{
    // The order decides which source wins: settings first, then the edited note or the template,
    // then a stored draft over those, and last the prefill, which is merged into what is there by
    // then.
    const MatterContext context = m_session.context();
    const NotePanelPrefill prefill = m_session.prefill();

    // The default type, unless the user hid it.
    const QList<NoteType> visible = visibleNoteTypes();
    const NoteType settingsDefault = m_settings->defaultNoteType();
    NoteType defaultType = settingsDefault;
    // When every type is hidden and there are no custom ones, the hidden default stays, so there
    // is a type to select in any case.
    if (!visible.contains(settingsDefault) && !visible.isEmpty())
        defaultType = visible.first();

    std::optional<NoteType> prefillType;
    // An identifier that matches no type gives no value, and the default type is used as if the
    // prefill had named none.
    if (prefill.noteTypeID)
        prefillType = noteType(*prefill.noteTypeID, *m_settings);
    const NoteType initialType = prefillType ? *prefillType : defaultType;
    m_selectedNoteType = initialType;
    m_defaultTypeID = defaultType.id();
    m_prefillChoseType = prefillType.has_value();

    m_customDate = m_editingNote ? m_editingNote->createdAt : NoteFieldRules::minutePrecision(now());
    m_noteOutputFormat = m_settings->outputFormat();

    if (m_editingNote) {
        const RecentNote &note = *m_editingNote;
        m_noteDescription = note.noteDescription.value_or(QString());
        m_telephoneNumber = note.telephoneNumber.value_or(QString());
        m_durationText = durationTextOf(note);
        m_attendeesText = note.attendees.value_or(QStringList()).join(u", ");
        m_counterparty = note.counterparty.value_or(QString());
        m_callDirection = note.callDirection;
        m_bodyText = note.bodyText;
        const std::optional<NoteType> found = m_settings->noteTypeForRecentNote(note);
        if (found)
            m_selectedNoteType = *found;
        // When the note's type can't be found, the initial type is taken as both the selected and
        // the original one. hasUnsavedChanges() then doesn't report the substitution as an edit by
        // the user.
        m_originalNoteTypeID = found ? found->id() : initialType.id();
        if (const auto format = OutputFormat::fromStoredValue(note.outputFormat))
            m_noteOutputFormat = *format;
    } else if (const auto templateText = resolveTemplateText(initialType, context, m_customDate)) {
        m_bodyText = *templateText;
        // Remembered beside the body so that the two can be compared: while they are equal, the
        // body counts as not written by the user, both in hasUnsavedChanges() and in
        // applyTemplateSwap().
        m_appliedTemplate = *templateText;
    }

    // Comes after the template so that m_appliedTemplate keeps the template's text while the draft
    // replaces the body. A draft body that differs from it then counts as the user's own writing.
    const std::optional<NoteDraft> draft = m_drafts.storedDraft();
    if (draft)
        applyDraft(*draft);

    // An edited note takes no text from the prefill. The merge is told whether a draft was
    // restored, because the fields may then hold the user's own text and not just a template.
    if (!m_editingNote && !prefill.isEmpty()) {
        const auto merged = NotePanelLogic::mergePrefill(prefill, m_noteDescription, m_bodyText, m_durationText,
                                                         draft.has_value());
        m_noteDescription = merged.description;
        m_bodyText = merged.body;
        m_durationText = merged.duration;
    }
    // Counted in full here because editBody() later only adds and subtracts differences: a wrong
    // start would be carried along.
    m_wordCount = countWords(m_bodyText);
}

// A draft's texts replace the seeded ones outright, even when they are empty. An invalid date, a
// type that no longer exists or a missing output format leaves the seeded value in place. The flag
// set at the end makes room for the banner in recalculateHeight().
void NoteCreationPanel::applyDraft(const NoteDraft &draft)
{
    m_noteDescription = draft.noteDescription;
    m_telephoneNumber = draft.telephoneNumber;
    m_durationText = draft.durationText;
    m_bodyText = draft.bodyText;
    m_attendeesText = draft.attendeesText.value_or(QString());
    m_counterparty = draft.counterparty.value_or(QString());
    m_callDirection = draft.callDirection;
    if (draft.customDate.isValid())
        m_customDate = draft.customDate;
    if (const auto type = noteType(draft.noteTypeID, *m_settings))
        m_selectedNoteType = *type;
    if (draft.outputFormat)
        m_noteOutputFormat = *draft.outputFormat;
    m_isDraftRestored = true;
}

// --- Lookups ----------------------------------------------------------------------------------------

std::optional<NoteType> NoteCreationPanel::noteType(const QUuid &id, const AppSettings &settings)
{
    // Built-in types are searched first, so one of them wins should a custom type carry the same
    // identifier.
    for (const NoteType &type : settings.orderedBuiltInNoteTypes() + settings.customNoteTypes()) {
        if (type.id() == id)
            return type;
    }
    return std::nullopt;
}

QList<NoteType> NoteCreationPanel::visibleNoteTypes() const
{
    return m_settings->visibleBuiltInNoteTypes() + m_settings->customNoteTypes();
}

// Adds the selected type when it isn't visible, as with an old note of a type hidden since, so
// that the picker can show the current choice. selectNoteType() counts in the visible list and
// doesn't reach this extra entry.
QList<NoteType> NoteCreationPanel::pickerNoteTypes() const
{
    QList<NoteType> types = visibleNoteTypes();
    if (!types.contains(m_selectedNoteType))
        types.append(m_selectedNoteType);
    return types;
}

std::optional<QString> NoteCreationPanel::resolveTemplateText(const NoteType &type, const MatterContext &context,
                                                              const QDateTime &date) const
{
    // No stored template gives no value, which differs from a template that expands to nothing.
    // seed() uses the difference to leave the body alone; the other callers turn both into an
    // empty body.
    const std::optional<QString> stored = m_settings->noteTemplate(type.id());
    if (!stored)
        return std::nullopt;
    const QString author = m_settings->authorName();
    return TemplateExpander::expand(*stored, context, date,
                                    author.isEmpty() ? std::nullopt : std::optional<QString>(author), type.name(),
                                    m_settings->dateFormatStyle(), m_settings->timeFormat());
}

QString NoteCreationPanel::otherNoteRefusal()
{
    return tr("Finish or cancel the open note first.");
}

bool NoteCreationPanel::isSameNote(const MatterContext &requested, const std::optional<QUuid> &requestedNoteID) const
{
    const std::optional<QUuid> ownID = m_editingNote ? std::optional<QUuid>(m_editingNote->id) : std::nullopt;
    return NotePanelLogic::isSameNote(m_session.context().saveURL, ownID, requested.saveURL, requestedNoteID);
}

// --- Setters and their reactions --------------------------------------------------------------------

void NoteCreationPanel::setSelectedNoteType(const NoteType &type)
{
    // The name is compared too, because a type can compare equal to the selected one and yet have
    // been renamed. Such a type is taken over and signalled, but goes no further: no new height,
    // template or draft.
    if (m_selectedNoteType == type && m_selectedNoteType.name() == type.name())
        return;
    if (!isEditable())
        return;
    const bool sameID = m_selectedNoteType == type;
    m_selectedNoteType = type;
    emit selectedNoteTypeChanged();
    if (sameID)
        return;
    // The types differ in the participant fields they show, and so in height. A template is
    // swapped in for a new note only; the text of an edited note isn't touched by a change of
    // type.
    recalculateHeight();
    if (!m_editingNote)
        applyTemplateSwap();
    scheduleDraftSave();
}

void NoteCreationPanel::applyTemplateSwap()
{
    // Only a body the user has not written is replaced.
    if (!text::isBlank(m_bodyText) && m_bodyText != m_appliedTemplate)
        return;
    const QString replacement =
        resolveTemplateText(m_selectedNoteType, m_session.context(), m_customDate).value_or(QString());
    // Set before the body, whose setter emits a signal: a listener that asks hasUnsavedChanges()
    // from there already finds the two equal. A type without a template gives an empty
    // replacement, so the former type's untouched template is cleared from the body.
    setAppliedTemplate(replacement);
    setBodyText(replacement);
}

// The setters of the note's fields share this shape. An equal value ends at once, so a view that
// writes back the value it was just told causes no second signal and no draft. During a save the
// new value is dropped without a signal, and the field keeps what is being saved.
void NoteCreationPanel::setNoteDescription(const QString &text)
{
    if (m_noteDescription == text)
        return;
    if (!isEditable())
        return;
    m_noteDescription = text;
    emit noteDescriptionChanged();
    scheduleDraftSave();
}

void NoteCreationPanel::setTelephoneNumber(const QString &text)
{
    if (m_telephoneNumber == text)
        return;
    if (!isEditable())
        return;
    m_telephoneNumber = text;
    emit telephoneNumberChanged();
    scheduleDraftSave();
}

void NoteCreationPanel::setDurationText(const QString &text)
{
    if (m_durationText == text)
        return;
    if (!isEditable())
        return;
    // Validity is read before and after the assignment, since the error line under the field
    // changes the height only when it comes or goes. Further typing in a duration that stays
    // invalid measures nothing.
    const bool wasInvalid = isDurationInvalid();
    m_durationText = text;
    emit durationTextChanged();
    if (wasInvalid != isDurationInvalid())
        recalculateHeight();
    scheduleDraftSave();
}

void NoteCreationPanel::setAttendeesText(const QString &text)
{
    if (m_attendeesText == text)
        return;
    if (!isEditable())
        return;
    m_attendeesText = text;
    emit attendeesTextChanged();
    scheduleDraftSave();
}

void NoteCreationPanel::setCounterparty(const QString &text)
{
    if (m_counterparty == text)
        return;
    if (!isEditable())
        return;
    m_counterparty = text;
    emit counterpartyChanged();
    scheduleDraftSave();
}

void NoteCreationPanel::setCallDirection(const std::optional<CallDirection> &direction)
{
    if (m_callDirection == direction)
        return;
    if (!isEditable())
        return;
    m_callDirection = direction;
    emit callDirectionChanged();
    scheduleDraftSave();
}

// Takes a whole new text and counts all its words; editBody() is the cheaper way for a known
// change. The height is worked out after a delay here, because measuring the body at each key
// would be costly in a long note.
void NoteCreationPanel::setBodyText(const QString &text)
{
    if (m_bodyText == text)
        return;
    if (!isEditable())
        return;
    m_bodyText = text;
    emit bodyTextChanged();
    setWordCount(countWords(m_bodyText));
    scheduleHeightRecalculation();
    scheduleDraftSave();
}

void NoteCreationPanel::editBody(const QString &text, qsizetype position, qsizetype removed, qsizetype added)
{
    if (!isEditable())
        return;
    // The reported change has to fit both texts: the ranges must lie inside them and the lengths
    // must add up. A body of 5 characters with 1 removed and 0 added needs a new text of 4.
    // Anything else is taken over whole, which also counts the words afresh.
    if (position < 0 || removed < 0 || added < 0 || position + removed > m_bodyText.size()
        || position + added > text.size() || m_bodyText.size() - removed + added != text.size()) {
        setBodyText(text);
        return;
    }
    if (removed == 0 && added == 0)
        return;
    // Only the words that start in the stretch, or just after it, can have come or gone.
    const int before = wordStarts(m_bodyText, position, position + removed + 1);
    // The panel's own copy, changed where it stands: sharing the editor's would copy one of the
    // two whole at the next key.
    m_bodyText.replace(position, removed, text.constData() + position, added);
    // Counts the same stretch again in the new text and applies the difference. Deleting the space
    // in "ab cd" (position 2, removed 1, added 0) finds one start before, the "c", and none after,
    // so 2 words become 1. The extra position past the stretch is what catches that "c".
    setWordCount(m_wordCount + wordStarts(m_bodyText, position, position + added + 1) - before);
    emit bodyTextChanged();
    scheduleHeightRecalculation();
    scheduleDraftSave();
}

void NoteCreationPanel::setCustomDate(const QDateTime &date)
{
    // An invalid date is ignored and the former one stays. A valid one renews the number preview,
    // which is asked for by folder and date.
    if (m_customDate == date || !date.isValid())
        return;
    if (!isEditable())
        return;
    m_customDate = date;
    emit customDateChanged();
    refreshNextNumberPreview();
    scheduleDraftSave();
}

void NoteCreationPanel::setNoteOutputFormat(OutputFormat format)
{
    if (m_noteOutputFormat == format)
        return;
    if (!isEditable())
        return;
    m_noteOutputFormat = format;
    emit noteOutputFormatChanged();
    scheduleDraftSave();
}

void NoteCreationPanel::setAppliedTemplate(const QString &text)
{
    if (m_appliedTemplate == text)
        return;
    m_appliedTemplate = text;
}

void NoteCreationPanel::setWordCount(int count)
{
    if (m_wordCount == count)
        return;
    m_wordCount = count;
    emit wordCountChanged();
}

void NoteCreationPanel::setDraftRestored(bool restored)
{
    if (m_isDraftRestored == restored)
        return;
    m_isDraftRestored = restored;
    emit isDraftRestoredChanged();
}

void NoteCreationPanel::setMatterSubfolders(const QList<QUrl> &folders)
{
    if (m_matterSubfolders == folders)
        return;
    m_matterSubfolders = folders;
}

void NoteCreationPanel::setDiscardConfirmShown(bool shown)
{
    if (m_isDiscardConfirmShown == shown)
        return;
    m_isDiscardConfirmShown = shown;
    emit isDiscardConfirmShownChanged();
}

void NoteCreationPanel::setFocusedField(const std::optional<FocusField> &field)
{
    if (field) {
        // A field reached before the body's first step (Shift+Tab as the panel opens) keeps the keys
        // typed into it: the step would pull them into the body.
        m_focusTimer.reset();
        // Done even when the field is already the focused one, so that a field and the body are
        // never both marked as focused. The call can't come back here, as setBodyFocused() calls
        // this method only when it is given true.
        setBodyFocused(false);
    }
    if (m_focusedField == field)
        return;
    m_focusedField = field;
    emit focusedFieldChanged();
}

void NoteCreationPanel::setBodyFocused(bool focused)
{
    // Clears the field first, so its signal goes out before the body's. Clearing passes no field
    // and so skips the part of setFocusedField() that would take the focus from the body again.
    if (focused)
        setFocusedField(std::nullopt);
    if (m_isBodyFocused == focused)
        return;
    m_isBodyFocused = focused;
    emit isBodyFocusedChanged();
}

// --- Derived values ---------------------------------------------------------------------------------

NoteCreationPanel::ParticipantKind NoteCreationPanel::participantKind(const NoteType &type)
{
    // The telephone types are tested first, so a type listed in both sets is treated as a
    // telephone type.
    if (NoteFieldRules::telephoneTypeIDs().contains(type.id()))
        return ParticipantKind::telephone;
    if (NoteFieldRules::meetingTypeIDs().contains(type.id()))
        return ParticipantKind::attendees;
    return ParticipantKind::none;
}

NoteCreationPanel::ParticipantKind NoteCreationPanel::participantKind() const
{
    return participantKind(m_selectedNoteType);
}

bool NoteCreationPanel::hasUnsavedChanges() const
{
    // A new note has no saved values to compare with, so what counts is text: a body other than
    // the template, or a field that isn't blank. A changed type, date, call direction or output
    // format alone is not a change worth keeping. The draft keeper and cancel() both go by this
    // answer.
    if (!m_editingNote) {
        if (!text::isBlank(m_bodyText) && m_bodyText != m_appliedTemplate)
            return true;
        for (const QString *field :
             {&m_noteDescription, &m_telephoneNumber, &m_durationText, &m_attendeesText, &m_counterparty}) {
            if (!blankSpaces(*field))
                return true;
        }
        return false;
    }
    const RecentNote &note = *m_editingNote;
    // Attendees are compared as a parsed list, because the note stores a list and the field holds
    // it joined by commas. The duration is compared with the same text that seeding put into the
    // field. The output format is left out here too.
    if (m_bodyText != note.bodyText || m_noteDescription != note.noteDescription.value_or(QString())
        || m_telephoneNumber != note.telephoneNumber.value_or(QString()) || m_durationText != durationTextOf(note)
        || NoteFieldRules::parseAttendees(m_attendeesText) != note.attendees.value_or(QStringList())
        || m_counterparty != note.counterparty.value_or(QString()) || m_callDirection != note.callDirection
        || m_customDate != note.createdAt)
        return true;
    return m_originalNoteTypeID && *m_originalNoteTypeID != m_selectedNoteType.id();
}

bool NoteCreationPanel::isEditable() const
{
    // Looks at the save itself and not at its preparation: while a save is being prepared, the
    // fields can still be changed, although saveDisabledReason() already refuses another one.
    return !m_session.isSaving();
}

std::optional<QString> NoteCreationPanel::heldSaveNotice() const
{
    if (!m_session.isSaving() || !m_session.isSaveHeld())
        return std::nullopt;
    return tr("The folder isn't answering. The note will be saved as soon as it answers, and is kept as a "
              "draft until then: you can close this panel.");
}

std::optional<QString> NoteCreationPanel::saveDisabledReason() const
{
    // The first reason that applies is the one shown, and focusFieldAtFault() tests in the same
    // order, so the focus goes to the field that the message is about.
    if (m_session.isSaving() || m_session.isPreparingSave())
        return tr("Saving…");
    if (!NoteFieldRules::hasContent(m_bodyText, m_noteDescription))
        return tr("Write a note or a description first");
    if (NoteFieldRules::parseDurationMinutes(m_durationText).isInvalid())
        return tr("Fix the duration first");
    return std::nullopt;
}

bool NoteCreationPanel::isDurationInvalid() const
{
    return NoteFieldRules::parseDurationMinutes(m_durationText).isInvalid();
}

bool NoteCreationPanel::isPlainMinutes() const
{
    const QString trimmed = text::trimmedBlanksAndTabs(m_durationText);
    // Accepts the digits 0 to 9 alone, not those of other scripts: "90" passes, "1.5" and "1h"
    // don't. An empty field passes as well, since nothing in it fails the test.
    return std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<QString> NoteCreationPanel::durationCaption() const
{
    return NoteFieldRules::durationCaption(m_durationText, m_settings->billingUnitMinutes());
}

std::optional<QString> NoteCreationPanel::durationCaptionAccessibleText() const
{
    std::optional<QString> caption = durationCaption();
    // Spells the unit out for a screen reader: "12 min" becomes "12 minutes". Every "min" is
    // replaced, so the caption has to keep to the short form; "minutes" would come out as
    // "minutesutes".
    if (caption)
        caption->replace(QStringLiteral("min"), QStringLiteral("minutes"));
    return caption;
}

bool NoteCreationPanel::isDateChanged() const
{
    // A new note is compared with the clock at the time of the call, not with the time the panel
    // was opened. A note opened at 10:05 and left alone therefore differs from 10:06 on.
    const QDateTime reference = m_editingNote ? m_editingNote->createdAt : now();
    return NoteFieldRules::minutePrecision(m_customDate) != NoteFieldRules::minutePrecision(reference);
}

std::optional<int> NoteCreationPanel::previewIncrement() const
{
    return m_preview->increment();
}

QString NoteCreationPanel::previewFileName() const
{
    return m_preview->fileName(m_session.context(), m_selectedNoteType, m_noteDescription, m_customDate,
                               m_noteOutputFormat);
}

QString NoteCreationPanel::previewIsolatedText() const
{
    return m_preview->isolatedText(m_session.context(), m_selectedNoteType, m_noteDescription, m_customDate,
                                   m_noteOutputFormat);
}

QString NoteCreationPanel::previewText() const
{
    return m_preview->text(m_session.context(), m_selectedNoteType, m_noteDescription, m_customDate,
                           m_noteOutputFormat);
}

QString NoteCreationPanel::folderTerm(ParsingPattern::PatternType pattern)
{
    return FolderTerm::singular(pattern);
}

QString NoteCreationPanel::folderTerm() const
{
    return folderTerm(m_settings->industryProfile().parsingPattern.patternType);
}

bool NoteCreationPanel::isUnparsedMatter() const
{
    return NotePanelLogic::isUnparsedMatter(m_session.context(), MatterContextResolver::Configuration(*m_settings));
}

QString NoteCreationPanel::destinationText() const
{
    if (isUnparsedMatter()) {
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // chained calls, a "%2" that came in with the first value would be taken for a place to
        // fill.
        return tr("No %1 number detected — saving to %2")
            .arg(folderTerm().toLower(),
                 VisibleText::of(QFileInfo(standardizedPath(m_session.context().saveURL)).fileName()));
    }
    // Every part of it is a folder's name.
    return VisibleText::of(m_session.context().saveLocationText());
}

QString NoteCreationPanel::destinationAccessibleText() const
{
    if (isUnparsedMatter()) {
        return tr("Warning: no %1 number detected. Saving to %2")
            .arg(folderTerm().toLower(),
                 VisibleText::of(QFileInfo(standardizedPath(m_session.context().saveURL)).fileName()));
    }
    return tr("Saving to %1").arg(VisibleText::of(m_session.context().saveLocationText()));
}

QString NoteCreationPanel::matterFolderMenuTitle() const
{
    return tr("%1 (%2 folder)")
        .arg(VisibleText::of(QFileInfo(standardizedPath(m_session.context().matterRootURL)).fileName()),
             folderTerm().toLower());
}

bool NoteCreationPanel::isCurrentSaveFolder(const QUrl &folder) const
{
    return standardizedPath(folder) == standardizedPath(m_session.context().saveURL);
}

QString NoteCreationPanel::attendeesLabel() const
{
    const QString label = m_settings->attendeesLabel();
    return label.isEmpty() ? tr("Attendees") : label;
}

QString NoteCreationPanel::title() const
{
    return m_editingNote ? tr("Edit File Note") : tr("New File Note");
}

int NoteCreationPanel::countWords(const QString &text)
{
    // A word starts at a character that isn't a space and follows a space or the beginning, so "
    // one  two" has 2. wordStarts() uses the same rule and has to keep to it, or the count would
    // drift as editBody() applies its differences.
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

// --- Lifecycle --------------------------------------------------------------------------------------

void NoteCreationPanel::appear()
{
    // Runs once: m_appeared is never cleared, so a panel that has disappeared can't be started
    // again. The focus timer is kept in a member so that setFocusedField() and disappear() can
    // drop it before it moves the focus to the body.
    if (m_appeared)
        return;
    m_appeared = true;
    recalculateHeight();
    refreshNextNumberPreview();
    setWordCount(countWords(m_bodyText));
    loadMatterSubfolders();
    m_drafts.start();
    m_focusTimer = m_timers->singleShot(bodyFocusDelayMs, [this] { setBodyFocused(true); });
}

void NoteCreationPanel::disappear()
{
    if (m_disappeared)
        return;
    m_heightTimer.reset();
    m_focusTimer.reset();
    m_preview->stop();
    m_drafts.stop();
    // From here on, a change of context, a finished subfolder listing or a further draft request
    // returns without effect.
    m_disappeared = true;
}

void NoteCreationPanel::recalculateHeight()
{
    // With a body measured at 100 and no participants, 124 is raised to the minimum of 160, and
    // 160 + 445 asks for 605. A telephone type asks for 160 + 492 + 47 = 699. The sum is capped at
    // maximumHeight last.
    const double textHeight = m_bodyText.isEmpty() ? 24.0 : measureBody() + 24.0;
    const ParticipantKind kind = participantKind();
    const double base = kind == ParticipantKind::telephone ? 492 : 445;
    const double participants = kind == ParticipantKind::none ? 0 : 47;
    const double banner = m_isDraftRestored ? 32 : 0;
    const double durationError = isDurationInvalid() ? 18 : 0;
    const double draftFailure = m_isDraftWriteFailing ? 44 : 0; // two lines of small print
    const double height = std::min(
        std::max(textHeight, 160.0) + base + participants + banner + durationError + draftFailure, maximumHeight);
    // Compares with the height last asked for, so small growth adds up: three steps of 4 make 12
    // and pass, though each alone is ignored. The fixed parts, from the duration's 18 upwards,
    // exceed the tolerance, so the appearance of one on its own gets its room unless the cap is
    // reached.
    if (std::abs(height - m_calculatedHeight) <= 10)
        return;
    m_calculatedHeight = height;
    emit m_session.heightChangeRequested(int(std::lround(height)));
}

double NoteCreationPanel::measureBody() const
{
    return m_measureBodyText(m_bodyText);
}

void NoteCreationPanel::scheduleHeightRecalculation()
{
    // Each call replaces the pending timer, so a run of quick keys leads to one measurement,
    // heightDelayMs after the last of them.
    m_heightTimer = m_timers->singleShot(heightDelayMs, [this] { recalculateHeight(); });
}

void NoteCreationPanel::refreshNextNumberPreview()
{
    if (m_disappeared)
        return;
    m_preview->refresh(m_session.context().saveURL, m_customDate, m_editingNote);
}

void NoteCreationPanel::loadMatterSubfolders()
{
    if (m_disappeared)
        return;
    const QUrl folder = m_session.context().matterRootURL;
    // The thread gets copies of the folder and of the lister and doesn't touch the panel. A lister
    // passed in as a service has to be fit to run outside the panel's thread.
    auto list = m_listSubfolders;
    // The matter folder may be on a share that stops answering: the listing then never ends, and
    // must not hold a pool thread that the quit waits for.
    runOnOwnThread(
        {QStringLiteral("matter subfolders"), folder.toLocalFile()}, [folder, list] { return list(folder); }, this,
        [this, folder](const QList<QUrl> &subfolders) {
            // The context may have moved to another matter while the listing ran. An answer for
            // the former folder is dropped, or it would replace the list of the current one.
            if (m_disappeared || m_session.context().matterRootURL != folder)
                return;
            setMatterSubfolders(subfolders);
        },
        QList<QUrl>());
}

// --- Drafts -----------------------------------------------------------------------------------------

void NoteCreationPanel::scheduleDraftSave()
{
    if (m_disappeared)
        return;
    m_drafts.schedule();
}

bool NoteCreationPanel::isDraftSavePending() const
{
    return m_drafts.isPending();
}

NoteDraft NoteCreationPanel::makeDraft() const
{
    // Keeps what was typed as it stands, including an unparsed duration and the fields that the
    // selected type doesn't show. Switching the type back after a restore then brings them up
    // again; makeSubmission() is the one that filters.
    NoteDraft draft;
    draft.contextSavePath = m_session.context().savePath();
    draft.editingNoteID = m_editingNote ? std::optional<QUuid>(m_editingNote->id) : std::nullopt;
    draft.noteTypeID = m_selectedNoteType.id();
    draft.noteDescription = m_noteDescription;
    draft.telephoneNumber = m_telephoneNumber;
    draft.durationText = m_durationText;
    draft.bodyText = m_bodyText;
    draft.customDate = m_customDate;
    draft.updatedAt = now();
    draft.attendeesText = nonEmpty(m_attendeesText);
    draft.counterparty = nonEmpty(m_counterparty);
    draft.callDirection = m_callDirection;
    draft.outputFormat = m_noteOutputFormat;
    draft.contextMatterPath = m_session.context().matterRootPath();
    return draft;
}

void NoteCreationPanel::saveDraft(bool now)
{
    m_drafts.save(now);
}

void NoteCreationPanel::flushDraft()
{
    m_drafts.flush();
}

void NoteCreationPanel::discardRestoredDraft()
{
    // The draft is what the running save writes, and settles.
    if (!isEditable())
        return;
    // A pending write is cancelled first, so it can't put the draft back after it has been
    // discarded.
    m_drafts.cancel();
    m_drafts.discard();
    resetToNoteValues();
    // The reset's own changes must not write the draft back.
    m_drafts.cancel();
    setDraftRestored(false);
    recalculateHeight();
}

void NoteCreationPanel::resetToNoteValues()
{
    if (!m_editingNote) {
        setNoteDescription({});
        setTelephoneNumber({});
        setDurationText({});
        setAttendeesText({});
        setCounterparty({});
        setCallDirection(std::nullopt);
        // The date is set before the template is resolved, because the template is expanded with
        // m_customDate. The other way round, the text would carry the date of the discarded draft.
        // The selected type stays, and the template is the one for that type.
        setCustomDate(NoteFieldRules::minutePrecision(now()));
        const QString templateText =
            resolveTemplateText(m_selectedNoteType, m_session.context(), m_customDate).value_or(QString());
        setAppliedTemplate(templateText);
        setBodyText(templateText);
        setNoteOutputFormat(m_settings->outputFormat());
        return;
    }
    const RecentNote &note = *m_editingNote;
    setNoteOutputFormat(OutputFormat::fromStoredValue(note.outputFormat).value_or(m_settings->outputFormat()));
    setNoteDescription(note.noteDescription.value_or(QString()));
    setTelephoneNumber(note.telephoneNumber.value_or(QString()));
    setDurationText(durationTextOf(note));
    setAttendeesText(note.attendees.value_or(QStringList()).join(u", "));
    setCounterparty(note.counterparty.value_or(QString()));
    setCallDirection(note.callDirection);
    setBodyText(note.bodyText);
    setCustomDate(note.createdAt);
    // If the note's type is no longer found, the selected one stays. A type set here brings no
    // height change of its own; discardRestoredDraft() recalculates the height after the reset.
    if (const auto type = m_settings->noteTypeForRecentNote(note)) {
        // Going back to the note's type is no template swap: set it without the type reactions.
        if (!(m_selectedNoteType == *type)) {
            m_selectedNoteType = *type;
            emit selectedNoteTypeChanged();
        }
    }
}

// --- Actions ----------------------------------------------------------------------------------------

void NoteCreationPanel::cancel()
{
    // A held save goes on without the panel; its draft stays until the save settles it.
    if (m_session.isSaving() && m_session.isSaveHeld()) {
        emit m_session.cancelRequested();
        return;
    }
    // While a save is prepared or written the draft is the only copy should it fail.
    if (m_session.isPreparingSave() || m_session.isSaving())
        return;
    // Unsaved changes turn the request into a question and leave both panel and draft as they are.
    // discardNote() is the answer that goes through with it. Without changes, the draft is dropped
    // and the panel closed at once.
    if (hasUnsavedChanges()) {
        setDiscardConfirmShown(true);
        return;
    }
    m_drafts.cancel();
    m_drafts.discard();
    emit m_session.cancelRequested();
}

void NoteCreationPanel::discardNote()
{
    // The question goes away in any case, but if a save began while it was open, nothing is
    // discarded and the panel stays.
    setDiscardConfirmShown(false);
    if (m_session.isPreparingSave() || m_session.isSaving())
        return;
    m_drafts.cancel();
    m_drafts.discard();
    emit m_session.cancelRequested();
}

void NoteCreationPanel::saveAction()
{
    if (saveDisabledReason()) {
        focusFieldAtFault();
        return;
    }
    // The hook may take over at this point: if it returns true, nothing is submitted here. With no
    // hook set, or when it returns false, the note is submitted directly.
    if (describeBeforeSave && describeBeforeSave())
        return;
    submit();
}

void NoteCreationPanel::focusFieldAtFault()
{
    if (m_session.isSaving() || m_session.isPreparingSave())
        return;
    if (!NoteFieldRules::hasContent(m_bodyText, m_noteDescription)) {
        // A description mends it as well as the note does.
        if (m_focusedField != FocusField::description)
            setBodyFocused(true);
        return;
    }
    if (isDurationInvalid())
        setFocusedField(FocusField::duration);
}

NotePanelSubmission NoteCreationPanel::makeSubmission() const
{
    // Passes on only the participant fields that belong to the selected type. A telephone number
    // typed before the type was changed to a meeting stays in its field and in the draft but isn't
    // submitted. The body is trimmed, while the description is passed as typed unless it is blank.
    NotePanelSubmission submission;
    submission.noteType = m_selectedNoteType;
    const ParticipantKind kind = participantKind();
    if (!blankSpaces(m_noteDescription))
        submission.description = m_noteDescription;
    if (kind == ParticipantKind::telephone && !blankSpaces(m_telephoneNumber))
        submission.telephone = m_telephoneNumber;
    // Both figures are passed on: the minutes billed by the unit in the settings and the minutes
    // the user typed. durationTextOf() prefers the typed ones when a note is opened again, so the
    // field shows what the user entered.
    submission.duration = NoteFieldRules::billedMinutes(m_durationText, m_settings->billingUnitMinutes());
    submission.typedDuration = NoteFieldRules::parseDurationMinutes(m_durationText).value();
    submission.bodyText = text::trimmedWhitespaceAndNewlines(m_bodyText);
    submission.createdAt = m_customDate;
    submission.outputFormat = m_noteOutputFormat;
    if (kind == ParticipantKind::attendees) {
        submission.participants.attendees = NoteFieldRules::parseAttendees(m_attendeesText);
    } else if (kind == ParticipantKind::telephone) {
        const QString other = text::trimmedWhitespaceAndNewlines(m_counterparty);
        if (!other.isEmpty())
            submission.participants.counterparty = other;
        submission.participants.callDirection = m_callDirection;
    }
    return submission;
}

void NoteCreationPanel::submit()
{
    // Repeats the checks on content and duration because submit() can also be called without going
    // through saveAction(). A call that fails them does nothing and moves no focus.
    if (!NoteFieldRules::hasContent(m_bodyText, m_noteDescription) || isDurationInvalid() || m_session.isSaving())
        return;
    // The draft is what the save writes, kept until the save settles it: the only copy should the
    // save fail, or the application end before it answers.
    m_drafts.cancel();
    m_drafts.save(true);
    emit m_session.saveRequested(makeSubmission());
}

bool NoteCreationPanel::selectNoteType(int position)
{
    if (!isEditable())
        return false;
    const QList<NoteType> types = visibleNoteTypes();
    // Positions count from 1 and stop at 9. With three visible types, 3 picks the entry at index 2
    // and 4 is refused. Choosing the type already selected still returns true.
    if (position < 1 || position > std::min<qsizetype>(9, types.size()))
        return false;
    setSelectedNoteType(types.at(position - 1));
    return true;
}

void NoteCreationPanel::cycleOutputFormat()
{
    switch (m_noteOutputFormat) {
    case OutputFormat::pdf:
        setNoteOutputFormat(OutputFormat::markdown);
        break;
    case OutputFormat::markdown:
        setNoteOutputFormat(OutputFormat::both);
        break;
    case OutputFormat::both:
        setNoteOutputFormat(OutputFormat::pdf);
        break;
    }
}

bool NoteCreationPanel::focusParticipants()
{
    // False tells the caller that the selected type has no participant field and that the focus
    // hasn't moved. A telephone type goes to the counterparty here, whereas
    // focusAfterDescription() goes to the telephone number.
    switch (participantKind()) {
    case ParticipantKind::none:
        return false;
    case ParticipantKind::attendees:
        setFocusedField(FocusField::attendees);
        return true;
    case ParticipantKind::telephone:
        setFocusedField(FocusField::counterparty);
        return true;
    }
    return false;
}

void NoteCreationPanel::focusAfterDescription()
{
    switch (participantKind()) {
    case ParticipantKind::telephone:
        setFocusedField(FocusField::telephone);
        break;
    case ParticipantKind::attendees:
        setFocusedField(FocusField::attendees);
        break;
    case ParticipantKind::none:
        // With no participant field to stop at, the duration is the next one.
        setFocusedField(FocusField::duration);
        break;
    }
}

void NoteCreationPanel::moveFocus(FocusField field)
{
    setFocusedField(field);
}

void NoteCreationPanel::focusBodyFromDuration()
{
    setBodyFocused(true);
}

void NoteCreationPanel::focusDescriptionFromBody()
{
    setFocusedField(FocusField::description);
}

void NoteCreationPanel::resetDate()
{
    setCustomDate(m_editingNote ? m_editingNote->createdAt : NoteFieldRules::minutePrecision(now()));
}

void NoteCreationPanel::selectSaveFolder(const QUrl &url, bool isCurrent)
{
    if (isCurrent || m_session.isSaving())
        return;
    // Only the save folder changes: the matter's root, number, client and type are carried over
    // from the current context. Choosing the current folder, or any folder during a save, does
    // nothing.
    const MatterContext current = m_session.context();
    m_session.changeContext(
        MatterContext(current.matterRootURL, url, current.matterNumber, current.clientName, current.matterType));
}

void NoteCreationPanel::resetToAutomaticSize()
{
    emit m_session.resetSizeRequested();
    // Sends the known height again directly. recalculateHeight() would stay silent here, because
    // the height hardly differs from the one last asked for.
    emit m_session.heightChangeRequested(int(std::lround(m_calculatedHeight)));
}

void NoteCreationPanel::chooseOtherFolder()
{
    emit m_session.chooseFolderRequested();
}

QString NoteCreationPanel::expandSnippet(const Snippet &snippet) const
{
    const QString author = m_settings->authorName();
    // Expands with the time of insertion, unlike a template, which takes the note's own date.
    return TemplateExpander::expand(snippet.text, m_session.context(), now(),
                                    author.isEmpty() ? std::nullopt : std::optional<QString>(author),
                                    m_selectedNoteType.name(), m_settings->dateFormatStyle(), m_settings->timeFormat());
}

void NoteCreationPanel::appendToBody(const QString &text)
{
    QString body = m_bodyText;
    // Puts the text on a line of its own without adding a blank one: "a" and "b" give "a\nb", and
    // so do "a\n" and "b". An empty body takes the text alone. The result goes through
    // setBodyText() and is therefore refused during a save.
    if (!body.isEmpty() && !body.endsWith(u'\n'))
        body += u'\n';
    setBodyText(body + text);
}

QDateTime NoteCreationPanel::now() const
{
    return m_clock->now();
}

} // namespace quillane
