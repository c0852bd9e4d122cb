/*
 * Appends text to the note at a given file path and answers with that note as JSON. An error from
 * the note service is passed on as the failure.
 */
#include "app/intents/NotesAppendTextIntent.h"

#include "app/intents/FileNoteQuery.h"
#include "app/intents/IntentNoteService.h"
#include "app/intents/MainThread.h"
#include "app/intents/NotesNoteEntity.h"
#include "app/settings/AppSettings.h"

namespace quillane {

IntentOutcome NotesAppendTextIntent::perform(const IntentEnvironment &environment) const
{
    const auto appended = IntentNoteService::appendText(content, target, environment);
    if (!appended)
        return IntentFailure(appended.error());
    // Needed only to describe the note, so it is read after the append has succeeded.
    const auto pattern = onMainThread<ParsingPattern::PatternType>(
        [&] { return environment.settings->industryProfile().parsingPattern.patternType; });
    return IntentResult{NotesNoteEntity::make(FileNoteQuery::make(appended.value(), pattern)).toJson(), QString()};
}

} // namespace quillane
