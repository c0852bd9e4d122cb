#include "platform/pdf/DrawingContext.h"

#include "platform/pdf/TextLayout.h"

namespace quillane::pdf {

QString structureTypeName(StructureType type)
{
    switch (type) {
    case StructureType::P: return QStringLiteral("P");
    case StructureType::H1: return QStringLiteral("H1");
    case StructureType::H2: return QStringLiteral("H2");
    case StructureType::H3: return QStringLiteral("H3");
    case StructureType::H4: return QStringLiteral("H4");
    case StructureType::L: return QStringLiteral("L");
    case StructureType::LI: return QStringLiteral("LI");
    }
    return QStringLiteral("P");
}

void DrawingContext::drawText(const TextLayout &layout, QPointF topLeft)
{
    drawText(layout, 0, layout.lines().size(), topLeft);
}

} // namespace quillane::pdf
