#pragma once

#include "Vellumcraft/FileNoteEntity.h"
#include "app/intents/IntentEnvironment.h"
#include "app/settings/ParsingPattern.h"
#include "app/storage/RecentNote.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace quillane {

// The saved notes that scripts can reach: the recent notes, read afresh at every call. Blocking;
// run it off the main thread (it hops there for the settings by itself).
class FileNoteQuery
{
public:
    explicit FileNoteQuery(IntentEnvironment environment) : m_environment(std::move(environment)) {}

    // The entity of a recent note: "013456 SMITH John — Telephone Attendance — Call with agent", or
    // its matter folder's name for the matter when it has no number or client. The note names its
    // matter folder (`RecentNote::withMatterFolder`), or the folder holding its file stands in.
    static FileNoteEntity make(const RecentNote &note, ParsingPattern::PatternType pattern);
    static QJsonObject toJson(const FileNoteEntity &entity);

    // One per recent note, newest first; notes whose files are gone are kept.
    QList<FileNoteEntity> recentEntities() const;
    QList<FileNoteEntity> suggestedEntities() const { return recentEntities(); }
    // For each id in turn the recent note with exactly that path; unknown ids are skipped.
    QList<FileNoteEntity> entitiesFor(const QStringList &ids) const;
    // The recent notes whose title, type and file name hold every typed word.
    QList<FileNoteEntity> entitiesMatching(const QString &text) const;

private:
    IntentEnvironment m_environment;
};

} // namespace quillane
