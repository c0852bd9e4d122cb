#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"

namespace quillane {

// "Open Quillane Settings": brings the settings window forward.
struct OpenQuillaneSettingsIntent
{
    QString activationToken;

    IntentOutcome perform(const IntentEnvironment &environment) const;
};

} // namespace quillane
