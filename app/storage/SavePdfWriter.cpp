/*
 * Packs the choice of folders into a callable that makes a NotePdfWriter, writes one note with it
 * and turns either step's failure into a save error.
 */
#include "app/storage/SavePdfWriter.h"

#include "Vellumcraft/NotePdfWriter.h"

#include <QCoreApplication>

namespace quillane {

SavePdfWriter notePdfWriter(std::optional<QStringList> folders)
{
    return [folders = std::move(folders)](const DocumentSettingsSnapshot &settings,
                                          const FileNote &note) -> Result<QByteArray, SaveError> {
        // Made inside the lambda, so a writer that can't be loaded fails the save being run, not
        // the call to notePdfWriter().
        const auto writer = folders ? NotePdfWriter::make(*folders) : NotePdfWriter::make();
        if (!writer.ok())
            return SaveError::pdfGenerationFailed(
                QCoreApplication::translate("SavePdfWriter", "The PDF couldn't be created: the PDF writer couldn't be "
                                                             "loaded (%1).")
                    .arg(writer.error()));
        auto made = writer.value()->write(settings, note);
        if (!made)
            return SaveError::pdfGenerationFailed(made.error());
        return made.value();
    };
}

} // namespace quillane
