#pragma once

#include "app/settings/FilingChoices.h"
#include "app/storage/NoteFilesStamp.h"

#include <QUrl>

#include <optional>

namespace quillane {

// The saved note that a save amends: its primary file and the format it was saved in.
struct ExistingNoteReplacement
{
    QUrl primaryFileURL;       // the amended note's primary file (its recent note's fileURL)
    OutputFormat outputFormat; // read back from the recent note's text; anything unknown is pdf
    // What the note's files were when the amended text was taken from them (or from their record).
    // The save then replaces them only if they still are so, judged while it holds the folder and
    // again, by their bytes, as it replaces each; a note changed meanwhile fails with noteChanged.
    // Absent: replaced whatever they are now.
    std::optional<NoteFilesStamp> expectedFiles = std::nullopt;

    // The format a recent note's stored text names, pdf for any other text.
    static OutputFormat formatFromStoredText(const QString &stored)
    {
        return OutputFormat::fromStoredValue(stored).value_or(OutputFormat::pdf);
    }

    bool operator==(const ExistingNoteReplacement &) const = default;
};

} // namespace quillane
