#pragma once

#include "app/settings/FilingChoices.h"

#include <QUrl>

namespace quillane {

// The saved note that a save amends: its primary file and the format it was saved in.
struct ExistingNoteReplacement
{
    QUrl primaryFileURL;       // the amended note's primary file (its recent note's fileURL)
    OutputFormat outputFormat; // read back from the recent note's text; anything unknown is pdf

    // The format a recent note's stored text names, pdf for any other text.
    static OutputFormat formatFromStoredText(const QString &stored)
    {
        return OutputFormat::fromStoredValue(stored).value_or(OutputFormat::pdf);
    }

    bool operator==(const ExistingNoteReplacement &) const = default;
};

} // namespace quillane
