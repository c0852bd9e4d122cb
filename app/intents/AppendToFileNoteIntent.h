#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"

#include <QCoreApplication>
#include <QString>

namespace quillane {

// "Add to File Note": adds text to a recent note and saves it again, marked as amended.
struct AppendToFileNoteIntent
{
    QString note; // the file's path
    QString text;

    IntentOutcome perform(const IntentEnvironment &environment) const;

    Q_DECLARE_TR_FUNCTIONS(AppendToFileNoteIntent)
};

} // namespace quillane
