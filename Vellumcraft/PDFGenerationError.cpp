/*
 * Supplies the two user-facing texts for a failed PDF, the same whichever value the error holds,
 * looked up through tr.
 */
#include "Vellumcraft/PDFGenerationError.h"

namespace quillane {

QString PDFGenerationError::description() const
{
    return tr("The PDF could not be created.", "PDF generation error");
}

QString PDFGenerationError::recoverySuggestion() const
{
    return tr("Try saving again. If it keeps failing, save the note as Markdown instead.",
              "PDF generation recovery suggestion");
}

} // namespace quillane
