/*
 * Turns the assistant's answers into changes of the panel's fields and body text. Suggestions and
 * rewrites share m_aiAction as their busy mark: it goes up before the request is sent, and each
 * way an answer can end takes it down, through setAIAction or fail. Answers come later, so the
 * handlers look at the form or the body again before they write. The description asked for at Save
 * stays outside that mark and uses the session's preparing state instead. Changes elsewhere that
 * can alter the menu or the tidy offer are passed on as offerChanged, on which listeners reread
 * the state.
 */
#include "app/panel/PanelAssistantActions.h"

#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NotePanelSession.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/ShortcutText.h"

#include "Vellumcraft/TextUtils.h"
#include "VellumcraftUI/FormattingTextView.h"

namespace quillane {

namespace {

const char *kComment = "Note panel assistant";

// applyRewrite puts this run of blanks back around the answer: for "  buy milk\n" it is the two
// spaces, and trailingSpace gives the "\n".
QString leadingSpace(const QString &s)
{
    qsizetype n = 0;
    while (n < s.size() && s.at(n).isSpace())
        ++n;
    return s.left(n);
}

QString trailingSpace(const QString &s)
{
    qsizetype n = 0;
    // The size test comes first so that at() is not reached with an index below zero. With five
    // characters and n at 0 the index is 4, the last one.
    while (n < s.size() && s.at(s.size() - 1 - n).isSpace())
        ++n;
    return s.right(n);
}

} // namespace

PanelAssistantActions::PanelAssistantActions(NoteCreationPanel &panel, NoteAssistant &assistant,
                                             DictationController *dictation, QObject *parent)
    : QObject(parent), m_panel(panel), m_assistant(assistant), m_dictation(dictation)
{
    connect(&m_assistant, &NoteAssistant::availabilityChanged, this, &PanelAssistantActions::offerChanged);
    connect(&m_panel.settings(), &AppSettings::aiEnabledChanged, this, &PanelAssistantActions::offerChanged);
    connect(&m_panel.settings(), &AppSettings::tidyAfterDictationChanged, this, &PanelAssistantActions::offerChanged);
    // The body matters to the tidy offer: tidyDictationCandidate wants the dictated text to be in
    // it still.
    connect(&m_panel, &NoteCreationPanel::bodyTextChanged, this, &PanelAssistantActions::offerChanged);
    if (m_dictation) {
        connect(m_dictation, &DictationController::stateChanged, this, &PanelAssistantActions::offerChanged);
        connect(m_dictation, &DictationController::lastDictationChanged, this, &PanelAssistantActions::offerChanged);
    }
}

QString PanelAssistantActions::noteChangedMessage()
{
    return tr("The note changed while the assistant was working, so nothing was replaced.", kComment);
}

void PanelAssistantActions::setAIAction(std::optional<AIAction> action)
{
    // An equal value sends no signals, so a failure with no action running reports its message
    // alone.
    if (action == m_aiAction)
        return;
    // Stored before the signals, because the slots read aiAction() again instead of getting the
    // value passed.
    m_aiAction = action;
    emit aiActionChanged();
    emit offerChanged();
}

void PanelAssistantActions::fail(const NoteAssistantError &error)
{
    fail(error.description());
}

void PanelAssistantActions::fail(const QString &message)
{
    // The message is set before the action ends. The controls clear the message when an action
    // starts, not when one stops, so it outlives the setAIAction below.
    m_aiErrorMessage = message;
    emit aiErrorMessageChanged();
    setAIAction(std::nullopt);
}

void PanelAssistantActions::clearAIErrorMessage()
{
    // Clearing twice is harmless: the second call finds no message and sends no signal.
    if (!m_aiErrorMessage)
        return;
    m_aiErrorMessage.reset();
    emit aiErrorMessageChanged();
}

bool PanelAssistantActions::showsAIMenu() const
{
    if (!m_panel.settings().aiEnabled())
        return false;
    // The menu also shows in two states where no request can run, since it then holds the reason
    // and a way to the settings. The other two hide it altogether.
    switch (m_assistant.availability().kind()) {
    case AssistantAvailability::available:
    case AssistantAvailability::modelServerNotRunning:
    case AssistantAvailability::modelNotReady:
        return true;
    case AssistantAvailability::deviceNotEligible:
    case AssistantAvailability::unavailable:
        return false;
    }
    return false;
}

QString PanelAssistantActions::menuHelpText() const
{
    if (m_assistant.availability().isAvailable())
        return tr("The assistant: suggest a description and type (%1), tidy the text, or expand points. "
                  "Works on the selection, or the whole note.",
                  kComment)
            .arg(ShortcutText::displayString(QStringLiteral("s"), Qt::ControlModifier | Qt::AltModifier));
    return tr("The assistant: %1", kComment).arg(m_assistant.availability().text());
}

QString PanelAssistantActions::routeText() const
{
    if (m_assistant.currentRoute() == AssistantRoute::privateCloud)
        return tr("Runs on the remote model server", kComment);
    return tr("Runs on this computer", kComment);
}

// --- Suggestion ----------------------------------------------------------------------------------------

NotePanelLogic::SuggestionFields PanelAssistantActions::currentFields() const
{
    return NotePanelLogic::SuggestionFields{m_panel.noteDescription(), m_panel.selectedNoteType().id(),
                                            m_panel.durationText(),    m_panel.attendeesText(),
                                            m_panel.counterparty(),    m_panel.callDirection()};
}

void PanelAssistantActions::applyFields(const NotePanelLogic::SuggestionFields &fields)
{
    // An id that noteType cannot resolve leaves the selected type as it is; the remaining fields
    // are written all the same.
    if (fields.noteTypeID != m_panel.selectedNoteType().id()) {
        if (const auto type = NoteCreationPanel::noteType(fields.noteTypeID, m_panel.settings()))
            m_panel.setSelectedNoteType(*type);
    }
    // The setters change nothing for an equal value.
    m_panel.setNoteDescription(fields.noteDescription);
    m_panel.setDurationText(fields.durationText);
    m_panel.setAttendeesText(fields.attendeesText);
    m_panel.setCounterparty(fields.counterparty);
    m_panel.setCallDirection(fields.callDirection);
}

bool PanelAssistantActions::suggestShortcut()
{
    // All tests come before any change, so false means that nothing was started and no signal went
    // out.
    if (!m_panel.settings().aiEnabled() || !m_assistant.availability().isAvailable() || m_aiAction)
        return false;
    const QString body = m_panel.bodyText();
    const QList<NoteType> types = m_panel.settings().visibleBuiltInNoteTypes() + m_panel.settings().customNoteTypes();
    const MatterContext context = m_panel.session().context();
    setAIAction(AIAction::suggest);
    m_assistant.suggestMetadata(
        body, types, context, this, [this](Result<MetadataSuggestion, NoteAssistantError> answer) {
            if (!answer.ok()) {
                fail(answer.error());
                return;
            }
            // The form as it is now: edits made while the assistant worked count.
            const bool typeChosen = m_panel.isEditing() || m_panel.prefillChoseType()
                                    || m_panel.selectedNoteType().id() != m_panel.defaultTypeID();
            // The outcome has two parts: the fields, written at once, and a description or type
            // that has to wait for the user's Apply.
            const NotePanelLogic::SuggestionOutcome outcome = NotePanelLogic::applySuggestion(
                answer.value(), currentFields(), typeChosen);
            applyFields(outcome.fields);
            if (NotePanelLogic::needsConfirmation(outcome)) {
                // The answer is kept beside the outcome because applyPendingNoteType works it
                // through once more for the new type.
                m_pendingSuggestion = PendingSuggestion{answer.value(), outcome};
                emit pendingSuggestionChanged();
            }
            setAIAction(std::nullopt);
        });
    return true;
}

void PanelAssistantActions::applyPendingDescription()
{
    if (!m_pendingSuggestion || !m_pendingSuggestion->outcome.pendingDescription)
        return;
    // Written before the reset below, which destroys the value read here.
    m_panel.setNoteDescription(*m_pendingSuggestion->outcome.pendingDescription);
    m_pendingSuggestion->outcome.pendingDescription.reset();
    // With description and type both waiting, the first Apply leaves the other pending; after the
    // last one the whole suggestion goes. The signal follows in both cases, and the card is
    // rebuilt or closed by it.
    if (!NotePanelLogic::needsConfirmation(m_pendingSuggestion->outcome))
        m_pendingSuggestion.reset();
    emit pendingSuggestionChanged();
}

void PanelAssistantActions::applyPendingNoteType()
{
    if (!m_pendingSuggestion || !m_pendingSuggestion->outcome.pendingNoteTypeID)
        return;
    if (const auto type = NoteCreationPanel::noteType(*m_pendingSuggestion->outcome.pendingNoteTypeID,
                                                      m_panel.settings())) {
        // Has to precede currentFields(), so that the second pass sees the new type. It passes
        // true because the type now counts as chosen, and of its result just the fields are used.
        m_panel.setSelectedNoteType(*type);
        // Fields that belong to the new type (the other party of a call, the people at a meeting)
        // come from the same suggestion.
        const NotePanelLogic::SuggestionOutcome again = NotePanelLogic::applySuggestion(m_pendingSuggestion->suggestion,
                                                                                        currentFields(), true);
        applyFields(again.fields);
    }
    // Dropped even when the id could not be resolved; otherwise the suggestion would go on waiting
    // for a type that cannot be set.
    m_pendingSuggestion->outcome.pendingNoteTypeID.reset();
    if (!NotePanelLogic::needsConfirmation(m_pendingSuggestion->outcome))
        m_pendingSuggestion.reset();
    emit pendingSuggestionChanged();
}

void PanelAssistantActions::dismissSuggestion()
{
    // Also ends the round trip with the review card: hiding the card calls this method, which
    // finds nothing left and sends no second signal.
    if (!m_pendingSuggestion)
        return;
    m_pendingSuggestion.reset();
    emit pendingSuggestionChanged();
}

// --- Rewrites -------------------------------------------------------------------------------------------

bool PanelAssistantActions::startRewrite(AIAction kind)
{
    if (m_aiAction)
        return false;
    FormattingTextView *view = textViewProvider();
    if (!view)
        return false;
    // Without a selection the range covers the whole body, from 0 to its size.
    MarkdownEditing::Range range = view->selectedRange();
    if (range.length <= 0)
        range = MarkdownEditing::Range{0, view->string().size()};
    runRewrite(kind, range, view);
    return true;
}

void PanelAssistantActions::runRewrite(AIAction kind, MarkdownEditing::Range range, FormattingTextView *view)
{
    // A copy of the text as sent. applyRewrite compares it with the body when the answer arrives.
    const QString oldText = view->string().mid(range.location, range.length);
    const QString typeName = m_panel.selectedNoteType().name();
    const MatterContext context = m_panel.session().context();
    // The editor can be destroyed while the request runs, so the answer handler holds it weakly.
    QPointer<FormattingTextView> weakView(view);
    setAIAction(kind);
    auto onAnswer = [this, kind, weakView, range, oldText](Result<QString, NoteAssistantError> answer) {
        if (!answer.ok()) {
            fail(answer.error());
            return;
        }
        applyRewrite(kind, weakView, range, oldText, answer.value());
    };
    if (kind == AIAction::expand) {
        m_assistant.expand(oldText, typeName, context, this, onAnswer);
        return;
    }
    const auto checked = NoteAssistant::checkLength(oldText, NoteAssistant::inputLimit);
    if (!checked.ok()) {
        // Reported after this call returns, as every other answer is.
        QMetaObject::invokeMethod(
            this, [this, error = checked.error()] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    // A tidied text passes through requireText before the common handler; an error goes there
    // directly.
    m_assistant.tidy(checked.value(), this, [onAnswer](Result<QString, NoteAssistantError> answer) {
        if (!answer.ok())
            onAnswer(answer.error());
        else
            onAnswer(NoteAssistant::requireText(answer.value()));
    });
}

void PanelAssistantActions::applyRewrite(AIAction kind, const QPointer<FormattingTextView> &view,
                                         MarkdownEditing::Range range, const QString &oldText, const QString &answer)
{
    // With the editor gone there is nothing to replace, and the action ends without an error
    // message.
    if (!view) {
        setAIAction(std::nullopt);
        return;
    }
    const QString current = view->string();
    // The same place must still hold the same text. If "cd" at {3, 2} in "ab cd" was sent and an
    // "x" is typed in front, the range now reads " c" and the answer is refused. The size test
    // catches a body that became shorter than the range.
    if (current.size() < range.end() || !text::canonicallyEqual(current.mid(range.location, range.length), oldText)) {
        fail(noteChangedMessage());
        return;
    }
    // Old text "  buy milk\n" with the answer "Buy milk." becomes "  Buy milk.\n", so the
    // neighbouring words and lines stay apart as before.
    const QString replacement = leadingSpace(oldText) + answer + trailingSpace(oldText);
    if (!view->isFirstResponder())
        view->makeFirstResponder();
    // Asked after the view has taken the focus, right before the insertion. If it holds, the
    // answer is dropped without a message and the body stays as it was.
    if (view->hasMarkedText()) {
        setAIAction(std::nullopt);
        return;
    }
    // Broken off before and after, so that the rewrite does not merge with the typing around it
    // into one undo step.
    view->breakUndoCoalescing();
    view->insertText(replacement, range);
    view->breakUndoCoalescing();
    // This dictation has been dealt with, so its offer is withdrawn. The other rewrites leave it
    // alone.
    if (kind == AIAction::tidyDictation && m_dictation)
        m_dictation->clearLastDictation();
    setAIAction(std::nullopt);
}

// --- Dictation ------------------------------------------------------------------------------------------

std::optional<DictationController::Dictation> PanelAssistantActions::tidyDictationCandidate() const
{
    const AppSettings &settings = m_panel.settings();
    if (!settings.aiEnabled() || !settings.tidyAfterDictation() || !m_assistant.availability().isAvailable())
        return std::nullopt;
    if (!m_dictation || m_dictation->state().kind != DictationController::State::idle)
        return std::nullopt;
    const auto &last = m_dictation->lastDictation();
    // The match is exact: changing one character inside the dictated text withdraws the offer.
    if (!last || !m_panel.bodyText().contains(last->text))
        return std::nullopt;
    return last;
}

void PanelAssistantActions::tidyDictatedText()
{
    if (m_aiAction)
        return;
    const auto candidate = tidyDictationCandidate();
    FormattingTextView *view = textViewProvider();
    if (!candidate || !view)
        return;
    const QString note = view->string();
    const qsizetype n = candidate->text.size();
    MarkdownEditing::Range range{candidate->location, n};
    // The recorded place is tried first, which settles it when the same words occur twice. If four
    // characters were typed before a dictation recorded at 10, it fails there and the search finds
    // it at 14.
    if (!(note.size() >= candidate->location + n && note.mid(candidate->location, n) == candidate->text)) {
        const qsizetype found = note.indexOf(candidate->text);
        if (found < 0) {
            // The words are no longer in the editor, so the dictation is forgotten and the offer
            // with it.
            m_dictation->clearLastDictation();
            return;
        }
        range.location = found;
    }
    runRewrite(AIAction::tidyDictation, range, view);
}

void PanelAssistantActions::dismissTidyOffer()
{
    if (m_dictation)
        m_dictation->clearLastDictation();
}

// --- Save -------------------------------------------------------------------------------------------------

bool PanelAssistantActions::describeBeforeSave()
{
    const AppSettings &settings = m_panel.settings();
    const QString body = text::trimmedWhitespaceAndNewlines(m_panel.bodyText());
    // The description must be blank and the trimmed body at least 40 graphemes long: 39 go
    // straight to the save, 40 ask first.
    if (!settings.aiEnabled() || !settings.autoFillDescription()
        || !text::trimmedBlanksAndTabs(m_panel.noteDescription()).isEmpty() || text::graphemeCount(body) < 40
        || !m_assistant.availability().isAvailable())
        return false;
    m_panel.session().setPreparingSave(true);
    // An empty answer leaves the description blank, and the save goes ahead all the same.
    m_assistant.quickDescription(body, saveDescriptionDeadlineMs, this, [this](std::optional<QString> description) {
        // A description the user typed meanwhile wins.
        if (description && text::trimmedBlanksAndTabs(m_panel.noteDescription()).isEmpty())
            m_panel.setNoteDescription(*description);
        // The preparing state ends before submit() runs, so the submission does not start under
        // it.
        m_panel.session().setPreparingSave(false);
        m_panel.submit();
    });
    // The save now belongs to the callback, and the caller must not submit as well.
    return true;
}

} // namespace quillane
