/*
 * Lists note types, finds them by id and searches them by name. Each call takes a new settings
 * snapshot on the main thread and works on it in the caller's thread, so a changed setting shows
 * at the next call.
 */
#include "app/intents/NoteTypeQuery.h"

#include "Vellumcraft/TextUtils.h"
#include "app/intents/IntentSettingsSnapshot.h"
#include "app/intents/MainThread.h"

namespace quillane {

namespace {

IntentSettingsSnapshot snapshotOf(const IntentEnvironment &environment)
{
    return onMainThread<IntentSettingsSnapshot>([&] { return IntentSettingsSnapshot(*environment.settings); });
}

} // namespace

QList<NoteTypeEntity> NoteTypeQuery::allEntities() const
{
    QList<NoteTypeEntity> entities;
    // Looping over a data member keeps the temporary snapshot alive until the loop ends.
    for (const NoteType &type : snapshotOf(m_environment).visibleNoteTypes)
        entities.append(NoteTypeEntity::make(type));
    return entities;
}

QList<NoteTypeEntity> NoteTypeQuery::entitiesFor(const QList<QUuid> &ids) const
{
    const IntentSettingsSnapshot snapshot = snapshotOf(m_environment);
    QList<NoteTypeEntity> entities;
    // Unknown ids are skipped; order and repeats follow the list asked for.
    for (const QUuid &id : ids)
        if (const auto type = snapshot.noteType(id))
            entities.append(NoteTypeEntity::make(*type));
    return entities;
}

QList<NoteTypeEntity> NoteTypeQuery::entitiesMatching(const QString &typed) const
{
    const QString text = text::trimmedBlanksAndTabs(typed);
    QList<NoteTypeEntity> entities;
    for (const NoteType &type : snapshotOf(m_environment).visibleNoteTypes)
        if (text.isEmpty() || text::containsIgnoringCaseAndDiacritics(type.name(), text))
            entities.append(NoteTypeEntity::make(type));
    return entities;
}

} // namespace quillane
