#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/NoteTypeEntity.h"

#include <QList>
#include <QUuid>

namespace quillane {

// The note types scripts may name: the visible ones listed and searched, any known one (hidden
// ones too) by id. Blocking; hops to the main thread for the settings by itself.
class NoteTypeQuery
{
public:
    explicit NoteTypeQuery(IntentEnvironment environment) : m_environment(std::move(environment)) {}

    QList<NoteTypeEntity> allEntities() const;
    QList<NoteTypeEntity> suggestedEntities() const { return allEntities(); }
    QList<NoteTypeEntity> entitiesFor(const QList<QUuid> &ids) const;
    // The visible types whose name holds the trimmed text as one piece, ignoring case and
    // diacritics; all of them for a blank text.
    QList<NoteTypeEntity> entitiesMatching(const QString &text) const;

private:
    IntentEnvironment m_environment;
};

} // namespace quillane
