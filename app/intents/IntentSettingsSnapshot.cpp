/*
 * Copies what an intent needs from the settings in one go, in the constructor; afterwards
 * noteType() searches the copied list and the settings object is not touched again.
 */
#include "app/intents/IntentSettingsSnapshot.h"

#include "app/settings/AppSettings.h"

#include <QDir>

namespace quillane {

IntentSettingsSnapshot::IntentSettingsSnapshot(const AppSettings &settings)
    : pattern(settings.industryProfile().parsingPattern.patternType)
    , resolverConfiguration(settings)
    , billingUnitMinutes(settings.billingUnitMinutes())
    , spotlightIndexingEnabled(settings.spotlightIndexingEnabled())
    , timeFormat(settings.timeFormat())
{
    const QString root = settings.grantedMattersFolderPath();
    // cleanPath() drops a trailing slash and one is put back, so "/m/Cases" and "/m/Cases/" give
    // the same URL.
    if (!root.isEmpty())
        mattersRoot = QUrl::fromLocalFile(QDir::cleanPath(root) + u'/');

    const QList<NoteType> custom = settings.customNoteTypes();
    visibleNoteTypes = settings.visibleBuiltInNoteTypes() + custom;
    allNoteTypes = settings.orderedBuiltInNoteTypes() + custom;

    const NoteType stored = settings.defaultNoteType();
    const bool visible = std::any_of(visibleNoteTypes.cbegin(), visibleNoteTypes.cend(),
                                     [&](const NoteType &t) { return t.id() == stored.id(); });
    // A default that is not visible gives way to the first visible type; with none visible it
    // stays, as first() needs a non-empty list.
    defaultNoteType = visible || visibleNoteTypes.isEmpty() ? stored : visibleNoteTypes.first();
}

std::optional<NoteType> IntentSettingsSnapshot::noteType(const QUuid &id) const
{
    for (const NoteType &type : allNoteTypes)
        if (type.id() == id)
            return type;
    return std::nullopt;
}

} // namespace quillane
