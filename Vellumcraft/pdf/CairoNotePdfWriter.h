#pragma once

#include "Vellumcraft/NotePdfWriter.h"

namespace quillane {

// The note writer that draws with PDFGenerator (cairo and pango, finished by the archival pass),
// with the document information taken from the note. The pdf part makes these; a program that
// links this library may hand `make` to NotePdfWriter::setLinked instead.
class CairoNotePdfWriter final : public NotePdfWriter
{
public:
    static NotePdfWriter *make();

    Result<QByteArray, PDFGenerationError> write(const DocumentSettingsSnapshot &settings,
                                                 const FileNote &note) const override;
};

} // namespace quillane
