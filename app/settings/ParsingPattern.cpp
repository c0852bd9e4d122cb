/*
 * Turns pattern types into their stored texts and back, and lists them in declaration order.
 */
#include "app/settings/ParsingPattern.h"

#include "Vellumcraft/JsonCoding.h"

namespace quillane {

const QList<ParsingPattern::PatternType> &ParsingPattern::PatternType::allCases()
{
    static const QList<PatternType> cases{legal, medical, realEstate, accounting, generic, simple};
    return cases;
}

QString ParsingPattern::PatternType::storedValue() const
{
    // These spellings repeat the header's `cases` table, so a new or renamed case must be changed
    // in both, and a new one added to allCases() as well.
    switch (m_value) {
    case legal: return QStringLiteral("legal");
    case medical: return QStringLiteral("medical");
    case realEstate: return QStringLiteral("realEstate");
    case accounting: return QStringLiteral("accounting");
    case generic: return QStringLiteral("generic");
    case simple: return QStringLiteral("simple");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

std::optional<ParsingPattern::PatternType> ParsingPattern::PatternType::fromStoredValue(QStringView stored)
{
    return json::caseWithStoredValue<PatternType>(stored);
}

} // namespace quillane
