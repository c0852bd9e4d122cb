#include "app/storage/SavePdfWriter.h"

#include "Vellumcraft/pdf/PDFGenerator.h"

#include <memory>

namespace quillane {

SavePdfWriter notePdfWriter()
{
    return [](const DocumentSettingsSnapshot &settings, const FileNote &note) -> Result<QByteArray, SaveError> {
        const PDFGenerator generator(std::make_shared<DocumentSettingsSnapshot>(settings));
        auto made = generator.generate(note); // document information taken from the note
        if (!made)
            return SaveError::pdfGenerationFailed(made.error());
        return made.value();
    };
}

} // namespace quillane
