/*
 * Writes a saved note as a JSON object. The texts and the creation date come from the entity,
 * while the modification date is read from the file on disk at each call. The folder is added only
 * when the note has a matter, so readers must expect that key to be missing.
 */
#include "app/intents/NotesNoteEntity.h"

#include "app/intents/MatterEntity.h"

#include <QFileInfo>
#include <QJsonArray>

namespace quillane {

QJsonObject NotesNoteEntity::toJson() const
{
    const QFileInfo file(fileNote.fileURL.toLocalFile());
    // When the file is gone, modificationDate is null but its key stays.
    QJsonObject o{{QStringLiteral("id"), fileNote.id},
                  {QStringLiteral("name"), fileNote.title},
                  {QStringLiteral("content"), fileNote.bodyText},
                  {QStringLiteral("attachments"), QJsonArray()},
                  {QStringLiteral("isPinned"), false},
                  {QStringLiteral("creationDate"), fileNote.date.toString(Qt::ISODate)},
                  {QStringLiteral("modificationDate"),
                   file.exists() ? QJsonValue(file.lastModified().toString(Qt::ISODate)) : QJsonValue()}};
    if (fileNote.matter) {
        const auto &m = *fileNote.matter;
        // Rebuilt as a MatterEntity so that the folder's name comes from title(), including its
        // fallback.
        const MatterEntity matter{m.id, m.matterNumber, m.clientName, m.matterType, m.folderURL};
        o.insert(QStringLiteral("folder"),
                 QJsonObject{
                     {QStringLiteral("id"), matter.id},
                     {QStringLiteral("name"), matter.title()},
                     {QStringLiteral("account"), QJsonObject{{QStringLiteral("id"), QStringLiteral("local")},
                                                             {QStringLiteral("name"), QStringLiteral("Quillane")}}}});
    }
    return o;
}

} // namespace quillane
