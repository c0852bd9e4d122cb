/*
 * Keeps one shared list of the header fields, built on first call in the enum's order.
 */
#include "Vellumcraft/DocumentSettingsProviding.h"

namespace quillane {

const QList<PDFField> &PDFField::allCases()
{
    static const QList<PDFField> all{referenceNumber, primaryName, secondaryName, category,
                                     date,            author,      telephone,     duration};
    return all;
}

} // namespace quillane
