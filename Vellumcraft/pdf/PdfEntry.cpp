// The PDF part: cairo, pango, harfbuzz, qpdf and lcms2 are loaded with it, when a note is first
// written. Everything else it uses comes from the application that loads it.

#include "Vellumcraft/pdf/CairoNotePdfWriter.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT quillane::NotePdfWriter *quillaneNotePdfWriter()
{
    return quillane::CairoNotePdfWriter::make();
}

// The application calls the entry through this type: a change on either side must not compile.
static_assert(std::is_same_v<decltype(&quillaneNotePdfWriter), quillane::NotePdfWriter::Make>);
