/*
 * Creates a file note in one of two ways: by opening the note panel with what the caller gave, or
 * by saving the note at once. Both start from one settings snapshot and a checked duration, and
 * take the folder from the given matter or else from the file manager. The panel can open without
 * a folder, while a direct save asks the caller for a matter. This code runs on a worker and goes
 * to the main thread for the settings and the panel.
 */
#include "app/intents/CreateFileNoteIntent.h"

#include "Vellumcraft/MatterContext.h"
#include "Vellumcraft/NoteFieldRules.h"
#include "Vellumcraft/TextUtils.h"
#include "app/intents/FileNoteQuery.h"
#include "app/intents/IntentNoteService.h"
#include "app/intents/IntentSettingsSnapshot.h"
#include "app/intents/MainThread.h"
#include "app/intents/MatterQuery.h"
#include "app/requests/FolderURL.h"
#include "app/storage/FileNoteManager.h"

#include <QFileInfo>

namespace quillane {

namespace {

// The folder the file manager's selection or trusted window gives; the suggested window folder
// goes to `suggested`.
std::optional<QUrl> folderFromFileManager(const IntentEnvironment &environment, std::optional<QUrl> *suggested)
{
    const std::optional<FinderTarget> target = environment.finderTarget ? environment.finderTarget() : std::nullopt;
    if (!target)
        return std::nullopt;
    // A selection outranks the window: when there is one, the window's folder isn't looked at, not
    // even as a suggestion.
    if (target->kind == FinderTarget::Kind::selection)
        return FolderURL::resolvedFolder(target->selection);
    if (target->window.isTrusted())
        return target->window.folder;
    // A window that isn't trusted still returns no folder. Its folder is only offered to a caller
    // that passed somewhere to put it.
    if (suggested)
        *suggested = target->window.folder;
    return std::nullopt;
}

} // namespace

bool CreateFileNoteIntent::wantsPanel() const
{
    // Text of nothing but blanks and line breaks counts as none, so with openPanel off a text of
    // two spaces still leads to the panel.
    return openPanel || text::trimmedWhitespaceAndNewlines(text.value_or(QString())).isEmpty();
}

IntentOutcome CreateFileNoteIntent::perform(const IntentEnvironment &environment) const
{
    const IntentSettingsSnapshot snapshot = onMainThread<IntentSettingsSnapshot>(
        [&] { return IntentSettingsSnapshot(*environment.settings); });
    const std::optional<NoteType> type = noteType ? snapshot.noteType(noteType->id) : std::nullopt;

    // Checked before the ways part, so a bad duration opens no panel and saves nothing. The parsed
    // minutes are dropped here; both ways hand on the duration as it was typed.
    if (const auto minutes = IntentNoteService::parseDuration(duration, snapshot.billingUnitMinutes); !minutes)
        return IntentFailure(minutes.error());

    if (wantsPanel()) {
        // The panel's editor would only show such a text, not take it in: the caller hears why.
        if (text && NoteFieldRules::longestBodyLine(*text) > NoteFieldRules::maxBodyLineLength)
            return IntentFailure(QuillaneIntentError::of(QuillaneIntentError::Kind::lineTooLong));
        const NotePanelPrefill prefill{type ? std::optional<QUuid>(type->id()) : std::nullopt, noteDescription, text,
                                       duration};
        // A given matter settles the folder, and the file manager isn't asked. Otherwise at most
        // one of the two is set: a folder to use or one to suggest.
        std::optional<QUrl> folder;
        std::optional<QUrl> suggested;
        if (matter)
            folder = matter->folderURL;
        else
            folder = folderFromFileManager(environment, &suggested);

        // A return inside the lambda leaves only the lambda, so the reason for a refusal is
        // carried out through this variable and tested afterwards.
        std::optional<QuillaneIntentError> refused;
        // The visibility checks and the opening share one visit to the main thread, so no other
        // work there can open a panel between them.
        runOnMainThread([&] {
            NotePanelPresenting *presenter = environment.currentPresenter();
            if (!presenter) {
                refused = QuillaneIntentError::of(QuillaneIntentError::Kind::panelUnavailable);
                return;
            }
            // The folder picker keeps the prefill it was opened with; a new one would be lost.
            if (presenter->isNotePanelVisible() || (presenter->isFolderPickerVisible() && !prefill.isEmpty())) {
                refused = QuillaneIntentError::of(QuillaneIntentError::Kind::panelAlreadyOpen);
                return;
            }
            if (environment.bringsAppForward)
                presenter->bringForward(activationToken);
            presenter->openNotePanel(folder, suggested, prefill);
        });
        if (refused)
            return IntentFailure(*refused);
        // No note exists yet at this point, so the value is null and only the message tells what
        // happened.
        return IntentResult{QJsonValue(QJsonValue::Null), tr("Opened a new file note in Quillane.")};
    }

    // Passing null drops an untrusted window's folder: nothing is saved there without asking, and
    // the caller gets the question below with the suggested matters.
    std::optional<QUrl> folder = matter ? std::optional<QUrl>(matter->folderURL)
                                        : folderFromFileManager(environment, nullptr);
    if (!folder)
        return IntentFailure(IntentValueRequest{QStringLiteral("matter"), tr("Which matter is the note for?"),
                                                MatterQuery(environment).suggestedEntities()});

    const IntentNoteService::NewNote note{*folder, type, text.value_or(QString()), noteDescription, duration};
    const auto created = IntentNoteService::createNote(note, environment);
    if (!created)
        return IntentFailure(created.error());
    const QString fileName = QFileInfo(created.value().note.fileURL.path()).fileName();
    // Named where the note stands: its folder may have been moved from under its name meanwhile.
    const std::optional<MatterContext> placed = FileNoteManager::placedContext(created.value().context,
                                                                               created.value().note.fileURL);
    // The note is saved in either case; without a placed context the message only leaves out a
    // location it could no longer name truthfully.
    return IntentResult{
        FileNoteQuery::toJson(FileNoteQuery::make(created.value().note, snapshot.pattern)),
        placed ? tr("Saved %1 to %2.").arg(fileName, placed->saveLocationText())
               : tr("Saved %1, but its folder was moved out of the matter while it was being saved.").arg(fileName)};
}

} // namespace quillane
