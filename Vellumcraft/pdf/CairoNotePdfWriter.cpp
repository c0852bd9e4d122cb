/*
 * Copies the settings snapshot into a shared pointer, the form in which PDFGenerator holds its
 * settings, and passes the generator's bytes or error on unchanged.
 */
#include "Vellumcraft/pdf/CairoNotePdfWriter.h"

#include "Vellumcraft/pdf/PDFGenerator.h"

namespace quillane {

NotePdfWriter *CairoNotePdfWriter::make()
{
    return new CairoNotePdfWriter;
}

Result<QByteArray, PDFGenerationError> CairoNotePdfWriter::write(const DocumentSettingsSnapshot &settings,
                                                                 const FileNote &note) const
{
    const PDFGenerator generator(std::make_shared<DocumentSettingsSnapshot>(settings));
    return generator.generate(note);
}

} // namespace quillane
