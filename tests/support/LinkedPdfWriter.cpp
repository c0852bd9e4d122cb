// In a program built with this source, notes are written by the PDF writer it links instead of the
// application's part, which a test or benchmark program neither finds nor exports the code for.

#include "Vellumcraft/pdf/CairoNotePdfWriter.h"

namespace {
const bool linked = (quillane::NotePdfWriter::setLinked(&quillane::CairoNotePdfWriter::make), true);
} // namespace
