#pragma once

#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/FileNote.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quillane {

// Makes the PDF of a note for a save. A failure carries the writer's own description when it
// has one. The saver takes it as a value so a save can run with another writer.
using SavePdfWriter =
    std::function<Result<QByteArray, std::optional<QString>>(const DocumentSettingsSnapshot &, const FileNote &)>;

// The note library's PDF writer, with the document information taken from the note.
SavePdfWriter notePdfWriter();

} // namespace quillane
