/*
 * Appends the text through IntentNoteService and, if that succeeds, answers with the updated note
 * as JSON and a message naming its file.
 */
#include "app/intents/AppendToFileNoteIntent.h"

#include "app/intents/FileNoteQuery.h"
#include "app/intents/IntentNoteService.h"
#include "app/intents/MainThread.h"
#include "app/settings/AppSettings.h"

#include <QFileInfo>

namespace quillane {

IntentOutcome AppendToFileNoteIntent::perform(const IntentEnvironment &environment) const
{
    const auto appended = IntentNoteService::appendText(text, note, environment);
    if (!appended)
        return IntentFailure(appended.error());
    // The settings are read on the main thread, and only after the append succeeded; a failed one
    // returns before this.
    const auto pattern = onMainThread<ParsingPattern::PatternType>(
        [&] { return environment.settings->industryProfile().parsingPattern.patternType; });
    return IntentResult{
        FileNoteQuery::toJson(FileNoteQuery::make(appended.value(), pattern)),
        tr("Added to %1. It's marked as amended.").arg(QFileInfo(appended.value().fileURL.path()).fileName())};
}

} // namespace quillane
