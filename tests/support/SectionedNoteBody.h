#pragma once

#include <QLatin1Char>
#include <QString>
#include <QStringList>

// The long note bodies that both the PDF tests and the PDF benchmark write: what the pages look
// like is checked on the same text whose speed is measured.
namespace sectionednote {

// One section is about a third of a page: a heading, paragraphs with emphasis and code, a list.
inline QString body(int sections)
{
    QStringList parts;
    for (int i = 1; i <= sections; ++i) {
        parts << QStringLiteral("## Section %1").arg(i)
              << QStringLiteral("Spoke with the agent about the **sale** of the property and the *settlement* date. "
                                "The client asked us to review `clause %1` before the contract is exchanged, and to "
                                "confirm the deposit arrangements with the other side by the end of the week.")
                     .arg(i)
              << QStringLiteral("- Call the agent back\n- Send the contract with the special conditions\n"
                                "- Diarise the cooling-off period")
              << QStringLiteral("We discussed the costs estimate and the likely timetable; the client is content "
                                "to proceed on that basis and will send the signed authority.")
              << QString();
    }
    return parts.join(QLatin1Char('\n'));
}

// Sections that fill about 1 and 50 pages of A4 with the pinned fonts.
constexpr int kOnePage = 2;
constexpr int kFiftyPages = 184;

} // namespace sectionednote
