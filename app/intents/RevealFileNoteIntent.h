#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"

#include <QString>

namespace quillane {

// "Show File Note in file manager": selects a recent note's file in a file-manager window.
struct RevealFileNoteIntent
{
    QString note; // the file's path

    IntentOutcome perform(const IntentEnvironment &environment) const;
};

} // namespace quillane
