#pragma once

#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/FileNote.h"
#include "app/storage/SaveError.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillane {

// Makes the PDF of a note for a save. A failure is the save error the save ends with
// (pdfGenerationFailed, carrying the writer's own error when it has one). The saver takes it as a
// value so a save can run with another writer.
using SavePdfWriter = std::function<Result<QByteArray, SaveError>(const DocumentSettingsSnapshot &, const FileNote &)>;

// The note library's PDF writer (NotePdfWriter), with the document information taken from the
// note. The writer's part is loaded by the first save that writes a PDF, from `folders` when given;
// a part that can't be loaded fails that save as a PDF that couldn't be made, saying why.
SavePdfWriter notePdfWriter(std::optional<QStringList> folders = std::nullopt);

} // namespace quillane
