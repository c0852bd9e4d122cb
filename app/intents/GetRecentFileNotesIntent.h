#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"

namespace quillane {

// "Get Recent File Notes": the recent notes as file-note entities, newest first.
struct GetRecentFileNotesIntent
{
    IntentOutcome perform(const IntentEnvironment &environment) const;
};

} // namespace quillane
