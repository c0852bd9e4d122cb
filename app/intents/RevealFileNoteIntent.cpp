/*
 * Resolves the note to a file through OpenFileNoteIntent's lookup, hands that lookup's error back
 * unchanged, and otherwise reveals the file on the main thread.
 */
#include "app/intents/RevealFileNoteIntent.h"

#include "app/intents/MainThread.h"
#include "app/intents/OpenFileNoteIntent.h"

namespace quillane {

IntentOutcome RevealFileNoteIntent::perform(const IntentEnvironment &environment) const
{
    const auto file = OpenFileNoteIntent::noteFile(note, environment);
    if (!file)
        return IntentFailure(file.error());
    runOnMainThread([&] { environment.revealFile(file.value()); });
    return IntentResult{QJsonValue(QJsonValue::Null), QString()};
}

} // namespace quillane
