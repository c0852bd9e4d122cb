// The PDF part: cairo, pango, harfbuzz, qpdf and lcms2 are loaded with it, when a note is first
// written. Everything else it uses comes from the application that loads it.

#include "Vellumcraft/pdf/CairoNotePdfWriter.h"

extern "C" Q_DECL_EXPORT quillane::NotePdfWriter *quillaneNotePdfWriter()
{
    return quillane::CairoNotePdfWriter::make();
}
