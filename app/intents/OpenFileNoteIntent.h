#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"

#include <QString>

namespace quillane {

// "Open File Note": opens a recent note's file in the desktop's application for it.
struct OpenFileNoteIntent
{
    QString note; // the file-note entity's id: the file's path

    IntentOutcome perform(const IntentEnvironment &environment) const;

    // Where the note's file is now, when it is a regular PDF or Markdown file; noteNotFound
    // otherwise, so nothing else a caller names can be opened or shown this way.
    static Result<QUrl, QuillaneIntentError> noteFile(const QString &note, const IntentEnvironment &environment);
};

} // namespace quillane
