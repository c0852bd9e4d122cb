/*
 * Creates a note in a matter folder and answers with it as JSON. The folder comes from the
 * request, or else from the environment's finder target; when neither gives one, the caller gets a
 * question back with the suggested matters to choose from. The note service does the creating, and
 * its error is passed on.
 */
#include "app/intents/NotesCreateNoteIntent.h"

#include "app/intents/FileNoteQuery.h"
#include "app/intents/IntentNoteService.h"
#include "app/intents/MainThread.h"
#include "app/intents/MatterQuery.h"
#include "app/intents/NotesNoteEntity.h"
#include "app/requests/FolderURL.h"
#include "app/settings/AppSettings.h"

namespace quillane {

IntentOutcome NotesCreateNoteIntent::perform(const IntentEnvironment &environment) const
{
    // Refused before anything is created, so no note is left behind without its attachments.
    if (!attachments.isEmpty())
        return IntentFailure(QuillaneIntentError::of(QuillaneIntentError::Kind::attachmentsNotSupported));

    std::optional<QUrl> chosen = folder ? std::optional<QUrl>(folder->folderURL) : std::nullopt;
    if (!chosen && environment.finderTarget) {
        if (const auto target = environment.finderTarget()) {
            // A window's folder is used only when isTrusted() holds; otherwise chosen stays empty
            // and the question below is asked.
            if (target->kind == FinderTarget::Kind::selection)
                chosen = FolderURL::resolvedFolder(target->selection);
            else if (target->window.isTrusted())
                chosen = target->window.folder;
        }
    }
    if (!chosen)
        return IntentFailure(IntentValueRequest{QStringLiteral("folder"), tr("Which matter is the note for?"),
                                                MatterQuery(environment).suggestedEntities()});

    const IntentNoteService::NewNote note{*chosen, std::nullopt, content.value_or(QString()), name, std::nullopt};
    const auto created = IntentNoteService::createNote(note, environment);
    if (!created)
        return IntentFailure(created.error());
    const auto pattern = onMainThread<ParsingPattern::PatternType>(
        [&] { return environment.settings->industryProfile().parsingPattern.patternType; });
    return IntentResult{NotesNoteEntity::make(FileNoteQuery::make(created.value().note, pattern)).toJson(), QString()};
}

} // namespace quillane
