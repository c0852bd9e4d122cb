/*
 * Checks the texts a file note derives from its fields: trimmed names, the type name, footers,
 * durations and amendment stamps. Each case starts from a fresh fixtures::note() and sets just the
 * fields under test, so cases can't affect one another. The page, duration and stamp texts are
 * static functions that need no note at all.
 */
#include "Vellumcraft/FileNote.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace quillane;

TEST(FileNote, trimmedAttendeesKeepOrderAndDropBlanks)
{
    struct Case
    {
        QStringList attendees;
        QStringList expected;
    };
    // Blank covers more than spaces: a line feed, a tab and the Unicode line separator U+2028 are
    // dropped too. The Zed, Amy case shows that the names are not sorted.
    const Case cases[] = {
        {{QStringLiteral("  Ann "), QString(), QStringLiteral("\n"), QStringLiteral("Bob")},
         {QStringLiteral("Ann"), QStringLiteral("Bob")}},
        {{QStringLiteral(" "), QStringLiteral("\t\u2028")}, {}},
        {{}, {}},
        {{QStringLiteral("Zed"), QStringLiteral("Amy")}, {QStringLiteral("Zed"), QStringLiteral("Amy")}},
    };
    for (const Case &c : cases) {
        FileNote n = fixtures::note();
        n.attendees = c.attendees;
        EXPECT_EQ(n.trimmedAttendees(), c.expected);
    }
}

TEST(FileNote, counterpartyWithDirection)
{
    // Both results are optional, so the table can tell "no counterparty" from an empty text.
    struct Case
    {
        std::optional<QString> counterparty;
        std::optional<CallDirection> direction;
        std::optional<QString> trimmed;
        std::optional<QString> withDirection;
    };
    // The name decides whether there is any text. A direction without a name, or with a name of
    // spaces only, gives nothing, while a name without a direction stands alone with no comma.
    const Case cases[] = {
        {std::nullopt, CallDirection::incoming, std::nullopt, std::nullopt},
        {QStringLiteral("   "), CallDirection::incoming, std::nullopt, std::nullopt},
        {QStringLiteral(" Jane Citizen "), std::nullopt, QStringLiteral("Jane Citizen"),
         QStringLiteral("Jane Citizen")},
        {QStringLiteral(" Jane Citizen "), CallDirection::incoming, QStringLiteral("Jane Citizen"),
         QStringLiteral("Jane Citizen, incoming call")},
        {QStringLiteral("Jane"), CallDirection::outgoing, QStringLiteral("Jane"),
         QStringLiteral("Jane, outgoing call")},
    };
    for (const Case &c : cases) {
        FileNote n = fixtures::note();
        n.counterparty = c.counterparty;
        n.callDirection = c.direction;
        EXPECT_EQ(n.trimmedCounterparty(), c.trimmed);
        EXPECT_EQ(n.counterpartyWithDirection(), c.withDirection);
    }
}

TEST(FileNote, typeNameAndAmendment)
{
    FileNote n = fixtures::note(NoteType::telephoneAttendance());
    EXPECT_EQ(n.typeName(), QStringLiteral("Telephone Attendance"));
    // A null custom name falls back to the name of the note type.
    n.customTypeName = QString();
    EXPECT_EQ(n.typeName(), QStringLiteral("Telephone Attendance"));
    // Spaces count as a custom name here and come back untrimmed, unlike the counterparty, where a
    // blank text means none.
    n.customTypeName = QStringLiteral("  ");
    EXPECT_EQ(n.typeName(), QStringLiteral("  "));
    n.customTypeName = QStringLiteral("Mediation");
    EXPECT_EQ(n.typeName(), QStringLiteral("Mediation"));

    EXPECT_FALSE(n.isAmended());
    // Setting the amendment time alone is enough to make the note amended; no author is needed.
    n.amendedAt = fixtures::sydney1430();
    EXPECT_TRUE(n.isAmended());
}

TEST(FileNote, printedTexts)
{
    struct PageCase
    {
        int page;
        int count;
        const char *expected;
    };
    // The total is printed only when there is more than one page. In the case {3, 0} the count is
    // not usable, so the page number is ignored too and the text is "Page 1".
    const PageCase pages[] = {{1, 1, "Page 1"}, {3, 0, "Page 1"}, {2, 5, "Page 2 of 5"}, {12, 12, "Page 12 of 12"}};
    for (const PageCase &c : pages)
        EXPECT_EQ(FileNote::footerPageText(c.page, c.count), QLatin1String(c.expected));

    // Only 1 takes the singular; 0 is written with the plural.
    EXPECT_EQ(FileNote::durationText(1), QStringLiteral("1 minute"));
    EXPECT_EQ(FileNote::durationText(90), QStringLiteral("90 minutes"));
    EXPECT_EQ(FileNote::durationText(0), QStringLiteral("0 minutes"));

    const QString date = QStringLiteral("8 Jan 2026 2:30 pm");
    // A blank name and an absent one both leave out the " by" part, so the stamp never ends in a
    // dangling word.
    EXPECT_EQ(FileNote::amendmentStamp(date, QStringLiteral("   ")), QStringLiteral("Amended 8 Jan 2026 2:30 pm"));
    EXPECT_EQ(FileNote::amendmentStamp(date, std::nullopt), QStringLiteral("Amended 8 Jan 2026 2:30 pm"));
    EXPECT_EQ(FileNote::amendmentStamp(date, QStringLiteral(" Sam ")),
              QStringLiteral("Amended 8 Jan 2026 2:30 pm by Sam"));
    // A placeholder inside an argument is not filled again.
    EXPECT_EQ(FileNote::amendmentStamp(QStringLiteral("%@"), QStringLiteral("%d")), QStringLiteral("Amended %@ by %d"));
}
