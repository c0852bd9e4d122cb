/*
 * Supplies what drawing contexts share: the tag names of structure types, the cleaning of document
 * texts and a drawText() that covers a whole layout. cleaned() changes a copy, sending each text
 * through cleanedText() and leaving the date and unset fields as they are. cleanedText() walks
 * UTF-16 units and treats a surrogate pair as one character.
 */
#include "platform/pdf/DrawingContext.h"

#include "platform/pdf/TextLayout.h"

namespace quillane::pdf {

QString structureTypeName(StructureType type)
{
    switch (type) {
    case StructureType::P:
        return QStringLiteral("P");
    case StructureType::H1:
        return QStringLiteral("H1");
    case StructureType::H2:
        return QStringLiteral("H2");
    case StructureType::H3:
        return QStringLiteral("H3");
    case StructureType::H4:
        return QStringLiteral("H4");
    case StructureType::L:
        return QStringLiteral("L");
    case StructureType::LI:
        return QStringLiteral("LI");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("P");
}

namespace {

QString cleanedText(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            const char32_t u = QChar::surrogateToUcs4(c, s[i + 1]);
            // The last two code points of each plane are noncharacters: U+1FFFE is dropped,
            // U+1F600 is kept. Either way both halves are consumed.
            if ((u & 0xFFFE) != 0xFFFE) {
                out += c;
                out += s[i + 1];
            }
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        // U+0085 must be tested here, since the range below would drop it. A CR LF pair gives two
        // spaces.
        if (u == '\t' || u == '\n' || u == '\r' || u == 0x85 || u == 0x2028 || u == 0x2029)
            out += QLatin1Char(' ');
        else if (!(c.isSurrogate() || u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFFFE || u == 0xFFFF
                   || (u >= 0xFDD0 && u <= 0xFDEF)))
            out += c;
    }
    return out;
}

} // namespace

DocumentInfo DocumentInfo::cleaned() const
{
    DocumentInfo out = *this;
    out.title = cleanedText(title);
    out.creator = cleanedText(creator);
    if (author)
        out.author = cleanedText(*author);
    if (subject)
        out.subject = cleanedText(*subject);
    for (QString &keyword : out.keywords)
        keyword = cleanedText(keyword);
    return out;
}

void DrawingContext::drawText(const TextLayout &layout, QPointF topLeft)
{
    drawText(layout, 0, layout.lines().size(), topLeft);
}

} // namespace quillane::pdf
