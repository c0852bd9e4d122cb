/*
 * Copies what a save needs out of AppSettings, one getter after another, so the fields agree with
 * one another only if nothing changes the settings between those calls.
 */
#include "app/storage/SaveSettingsSnapshot.h"

#include "app/settings/AppSettings.h"

namespace quillane {

SaveSettingsSnapshot SaveSettingsSnapshot::take(const AppSettings &settings)
{
    return SaveSettingsSnapshot{.documentSettings = settings.documentSettingsSnapshot(),
                                .authorName = settings.authorName(),
                                .firmName = settings.firmName(),
                                .grantedMattersFolderPath = settings.grantedMattersFolderPath(),
                                .spotlightIndexingEnabled = settings.spotlightIndexingEnabled(),
                                .outputFormat = settings.outputFormat()};
}

} // namespace quillane
