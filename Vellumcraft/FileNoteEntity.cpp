/*
 * Returns fixed English property titles in order, Title first and File last, without translation.
 */
#include "Vellumcraft/FileNoteEntity.h"

namespace quillane {

QStringList FileNoteEntity::propertyTitles()
{
    return {QStringLiteral("Title"), QStringLiteral("Note Type"), QStringLiteral("Date"), QStringLiteral("Matter"),
            QStringLiteral("File")};
}

} // namespace quillane
