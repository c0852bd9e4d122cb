#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"

#include <QString>

namespace quillane {

// The generic notes action "append text to a note".
struct NotesAppendTextIntent
{
    QString content;
    QString target; // the note's file path

    IntentOutcome perform(const IntentEnvironment &environment) const;
};

} // namespace quillane
