/*
 * Supplies the user-facing message and advice for a failed PDF through the translate function,
 * without looking at which value the error holds.
 */
#include "Vellumcraft/pdf/PDFGenerationError.h"

#include "Vellumcraft/Localization.h"

namespace quillane {

QString PDFGenerationError::description() const
{
    return translate("The PDF could not be created.", "PDF generation error");
}

QString PDFGenerationError::recoverySuggestion() const
{
    return translate("Try saving again. If it keeps failing, save the note as Markdown instead.",
                     "PDF generation recovery suggestion");
}

} // namespace quillane
