/*
 * Turns the entities that FileNoteQuery lists as recent into one JSON array, returned as the
 * intent's value with an empty dialog.
 */
#include "app/intents/GetRecentFileNotesIntent.h"

#include "app/intents/FileNoteQuery.h"

#include <QJsonArray>

namespace quillane {

IntentOutcome GetRecentFileNotesIntent::perform(const IntentEnvironment &environment) const
{
    QJsonArray notes;
    for (const FileNoteEntity &entity : FileNoteQuery(environment).recentEntities())
        notes.append(FileNoteQuery::toJson(entity));
    return IntentResult{notes, QString()};
}

} // namespace quillane
