/*
 * Copies five values out of the application settings into one value, in the order
 * SaveSettingsSnapshot takes them.
 */
#include "app/panel/SaveSettingsSnapshot.h"

#include "app/settings/AppSettings.h"

namespace quillane {

SaveSettingsSnapshot SaveSettingsSnapshot::take(const AppSettings &settings)
{
    return SaveSettingsSnapshot{settings.documentSettingsSnapshot(), settings.authorName(), settings.firmName(),
                                settings.grantedMattersFolderPath(), settings.spotlightIndexingEnabled()};
}

} // namespace quillane
