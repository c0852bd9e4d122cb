/*
 * Turns the stored recent notes into entities for scripts, and entities into JSON. Each lookup
 * starts from recentEntities(), which loads the list again and resolves every note to its matter
 * folder before make() builds the entity. Looking up by id and searching by words then only filter
 * that list, so an entity looks the same whichever way it was found.
 */
#include "app/intents/FileNoteQuery.h"

#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/TextUtils.h"
#include "app/intents/IntentNoteService.h"
#include "app/intents/IntentSettingsSnapshot.h"
#include "app/intents/MainThread.h"
#include "app/intents/MatterEntity.h"
#include "app/settings/AppSettings.h"
#include "app/storage/RecentNotesManager.h"

#include <QFileInfo>

namespace quillane {

FileNoteEntity FileNoteQuery::make(const RecentNote &note, ParsingPattern::PatternType pattern)
{
    QStringList parts{note.matterLabel(), note.noteTypeName};
    // A description of only blanks and tabs is left out, so the title doesn't end in a dangling
    // dash.
    if (note.noteDescription) {
        const QString description = text::trimmedBlanksAndTabs(*note.noteDescription);
        if (!description.isEmpty())
            parts.append(description);
    }
    const MatterEntity matter = MatterEntity::make(note, pattern);
    return FileNoteEntity{
        note.fileURL.path(),
        parts.join(QStringLiteral(" \u2014 ")),
        note.noteTypeName,
        note.createdAt,
        FileNoteEntity::Matter{matter.id, matter.matterNumber, matter.clientName, matter.matterType, matter.folderURL},
        note.fileURL,
        note.bodyText};
}

QJsonObject FileNoteQuery::toJson(const FileNoteEntity &entity)
{
    // Qt writes a plain local time in ISO form without its offset. Converting to a fixed offset
    // first keeps the same moment and adds it, as in 2024-05-03T14:20:00+02:00.
    QJsonObject o{
        {QStringLiteral("id"), entity.id},
        {QStringLiteral("title"), entity.title},
        {QStringLiteral("noteType"), entity.noteType},
        {QStringLiteral("date"), entity.date.toOffsetFromUtc(entity.date.offsetFromUtc()).toString(Qt::ISODate)},
        {QStringLiteral("subtitle"),
         LayoutConstants::formatRegionalDateTime(entity.date, LayoutConstants::TimeFormat::system)},
        {QStringLiteral("file"), entity.fileURL.toLocalFile()}};
    if (entity.matter) {
        const auto &m = *entity.matter;
        o.insert(QStringLiteral("matter"),
                 MatterEntity{m.id, m.matterNumber, m.clientName, m.matterType, m.folderURL}.toJson());
    }
    return o;
}

QList<FileNoteEntity> FileNoteQuery::recentEntities() const
{
    // Taken once before the loop, so all the notes are resolved and parsed by the same settings
    // even if these change meanwhile.
    const IntentSettingsSnapshot snapshot = onMainThread<IntentSettingsSnapshot>(
        [&] { return IntentSettingsSnapshot(*m_environment.settings); });
    // A record of an earlier version names no matter folder, and the folder holding its file may
    // be the matter's subfolder: each note is named and filed for its matter folder, as the tray's
    // recent notes are.
    QList<FileNoteEntity> entities;
    for (const RecentNote &note : m_environment.recentNotes->load())
        entities.append(make(note.withMatterFolder(snapshot.resolverConfiguration), snapshot.pattern));
    return entities;
}

QList<FileNoteEntity> FileNoteQuery::entitiesFor(const QStringList &ids) const
{
    // Loaded once for all ids. The result follows the order of the ids, not of the notes, and an
    // id given twice yields its note twice.
    const QList<FileNoteEntity> recent = recentEntities();
    QList<FileNoteEntity> entities;
    for (const QString &id : ids) {
        const auto it = std::find_if(recent.cbegin(), recent.cend(),
                                     [&](const FileNoteEntity &e) { return e.id == id; });
        if (it != recent.cend())
            entities.append(*it);
    }
    return entities;
}

QList<FileNoteEntity> FileNoteQuery::entitiesMatching(const QString &text) const
{
    QStringList words = splitOnWhitespace(text);
    // Folded in the same way as the text searched below; otherwise the two could differ in form
    // and miss each other.
    for (QString &word : words)
        word = text::foldedForSearch(word);
    QList<FileNoteEntity> entities;
    for (const FileNoteEntity &entity : recentEntities()) {
        // The spaces between the parts keep a word from matching across the end of one and the
        // start of the next.
        const QString haystack = text::foldedForSearch(
            QStringList{entity.title, entity.noteType, QFileInfo(entity.fileURL.path()).fileName()}.join(u' '));
        // The words may stand anywhere and in any order: "agent John" finds a title with John near
        // the start and agent at the end. With no words the test holds for every note, so all are
        // returned.
        if (std::all_of(words.cbegin(), words.cend(), [&](const QString &w) { return haystack.contains(w); }))
            entities.append(entity);
    }
    return entities;
}

} // namespace quillane
