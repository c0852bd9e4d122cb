#pragma once

#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "app/settings/FilingChoices.h"

#include <QString>

#include <optional>

namespace quillane {

class AppSettings;

// The settings one save uses, read on the main thread before the save leaves it, so that a
// change made while the note is written can't reach it.
struct SaveSettingsSnapshot
{
    DocumentSettingsSnapshot documentSettings = {};
    QString authorName = {};
    QString firmName = {};
    QString grantedMattersFolderPath = {};
    bool spotlightIndexingEnabled = false;
    // The format of a note whose way in doesn't choose one.
    OutputFormat outputFormat = OutputFormat::pdf;

    // Main thread only.
    static SaveSettingsSnapshot take(const AppSettings &settings);
};

} // namespace quillane
