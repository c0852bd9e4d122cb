#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"
#include "app/intents/MatterEntity.h"

namespace quillane {

// "New File Note for Matter": opens the empty note panel for a matter.
struct OpenMatterIntent
{
    MatterEntity target;
    QString activationToken;

    IntentOutcome perform(const IntentEnvironment &environment) const;
};

} // namespace quillane
