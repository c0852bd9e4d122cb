/*
 * Checks the Markdown written for a file note by comparing whole documents, front matter lines or
 * single fragments with literal text. Tests usually start from a ready-made note, change the
 * fields under test and pass it to generate(), which builds a generator from a snapshot of field
 * labels. header() then cuts out the front matter, so that its lines can be compared apart from
 * the heading and body. Expected times depend on the time zone in force, so a zone must be set
 * before a note is generated. The last two tests call the generator's static helpers directly and
 * need no note.
 */
#include "Vellumcraft/MarkdownNoteGenerator.h"
#include "Vellumcraft/DateFormatter.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

class MarkdownNote : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so Sydney time is in force before the
    // test body starts. The expected +11:00 offsets are Sydney's daylight saving time in January.
    DateFormatter::ScopedTimeZone zone{"Australia/Sydney"};

    // Returned by value, so each test can change its own copy. The first URL is the matter folder
    // and gives the "folder:" line; the second, Correspondence, appears nowhere in the expected
    // output.
    static FileNote telephoneNote()
    {
        FileNote n = fixtures::note(NoteType::telephoneAttendance());
        n.context = MatterContext(
            QUrl::fromLocalFile(QStringLiteral("/m/013456 - SMITH John - Estate of")),
            QUrl::fromLocalFile(QStringLiteral("/m/013456 - SMITH John - Estate of/Correspondence")),
            QStringLiteral("013456"), QStringLiteral("SMITH John"), QStringLiteral("Estate of"));
        n.author = QStringLiteral("Jane Smith");
        n.counterparty = QStringLiteral("Jane");
        n.callDirection = CallDirection::outgoing;
        n.durationMinutes = 6;
        n.noteDescription = QStringLiteral("Call with agent");
        n.bodyText = QStringLiteral("Spoke with the agent.");
        return n;
    }

    // The labels decide which matter lines are written, so a test passes an altered copy of the
    // legal set to suppress some of them.
    static QString generate(const FileNote &n, QHash<PDFField, QString> labels = fixtures::legalLabels())
    {
        return MarkdownNoteGenerator(fixtures::snapshot(std::move(labels))).generate(n);
    }

    // The front matter's lines, without the two "---".
    static QStringList header(const QString &markdown)
    {
        const QStringList lines = markdown.split(u'\n');
        // The search starts at index 1 because index 0 holds the opening "---". With the closing
        // one at index 11, mid(1, 10) returns the ten lines between them.
        const qsizetype end = lines.indexOf(QStringLiteral("---"), 1);
        return lines.mid(1, end - 1);
    }
};

} // namespace

TEST_F(MarkdownNote, telephoneAttendanceExactly)
{
    // Free text stands in double quotes, while the date, call direction and minutes are bare
    // values. A blank line follows the front matter and another follows the heading.
    const QString expected = QStringLiteral("---\n"
                                            "date: 2026-01-08T14:30:00+11:00\n"
                                            "author: \"Jane Smith\"\n"
                                            "type: \"Telephone Attendance\"\n"
                                            "reference: \"013456\"\n"
                                            "name: \"SMITH John\"\n"
                                            "category: \"Estate of\"\n"
                                            "counterparty: \"Jane\"\n"
                                            "call_direction: outgoing\n"
                                            "duration_minutes: 6\n"
                                            "folder: \"013456 - SMITH John - Estate of\"\n"
                                            "---\n"
                                            "\n"
                                            "# TELEPHONE ATTENDANCE\n"
                                            "\n"
                                            "Spoke with the agent.\n");
    EXPECT_EQ(generate(telephoneNote()), expected);

    // From here UTC replaces the fixture's zone. The instant stays the same: 14:30 at +11:00 is
    // 03:30 at +00:00.
    DateFormatter::ScopedTimeZone utc("UTC");
    EXPECT_EQ(header(generate(telephoneNote())).first(), QStringLiteral("date: 2026-01-08T03:30:00+00:00"));
}

TEST_F(MarkdownNote, everyOptionalLineInOrder)
{
    FileNote n = telephoneNote();
    n.firmName = QStringLiteral("Smith & Co");
    n.telephoneNumber = QStringLiteral("0400 000 000");
    // Names are trimmed and the empty one is dropped. The quotes around B must be escaped, or they
    // would end the YAML string early.
    n.attendees = {QStringLiteral(" Ann "), QString(), QStringLiteral("Bob \"B\"")};
    // One hour after the note's 14:30, so the header says 15:30 and the closing stamp 3:30 pm.
    n.amendedAt = fixtures::sydney1430().addSecs(3600);
    n.amendedBy = QStringLiteral(" Sam ");
    const QString md = generate(n);
    // Comparing the full list fixes the order too: optional lines go between the matter lines and
    // "folder", which stays last.
    EXPECT_EQ(header(md), (QStringList{
                              QStringLiteral("date: 2026-01-08T14:30:00+11:00"),
                              QStringLiteral("author: \"Jane Smith\""),
                              QStringLiteral("type: \"Telephone Attendance\""),
                              QStringLiteral("reference: \"013456\""),
                              QStringLiteral("name: \"SMITH John\""),
                              QStringLiteral("category: \"Estate of\""),
                              QStringLiteral("firm: \"Smith & Co\""),
                              QStringLiteral("telephone: \"0400 000 000\""),
                              QStringLiteral("counterparty: \"Jane\""),
                              QStringLiteral("call_direction: outgoing"),
                              QStringLiteral("duration_minutes: 6"),
                              QStringLiteral("attendees: [\"Ann\", \"Bob \\\"B\\\"\"]"),
                              QStringLiteral("amended: 2026-01-08T15:30:00+11:00"),
                              QStringLiteral("amended_by: \"Sam\""),
                              QStringLiteral("folder: \"013456 - SMITH John - Estate of\""),
                          }));
    EXPECT_TRUE(md.endsWith(QStringLiteral("Spoke with the agent.\n\n_Amended 8 Jan 2026 at 3:30 pm by Sam_\n")));
    // The description is not part of the Markdown, neither in the header nor in the body.
    EXPECT_FALSE(md.contains(QStringLiteral("Call with agent")));
}

TEST_F(MarkdownNote, minimalNoteAndLabels)
{
    FileNote n = fixtures::note();
    // Without a matter number, client or type, the name falls back to the folder's own name and no
    // reference or category line is written.
    n.context = MatterContext(QUrl::fromLocalFile(QStringLiteral("/m/Smith estate")),
                              QUrl::fromLocalFile(QStringLiteral("/m/Smith estate")));
    EXPECT_EQ(header(generate(n)),
              (QStringList{QStringLiteral("date: 2026-01-08T14:30:00+11:00"), QStringLiteral("type: \"File Note\""),
                           QStringLiteral("name: \"Smith estate\""), QStringLiteral("folder: \"Smith estate\"")}));
    // The body is empty here: the heading's line end, the blank line and the final line end give
    // three breaks in a row.
    EXPECT_TRUE(generate(n).endsWith(QStringLiteral("# FILE NOTE\n\n\n")));

    auto noSecondary = fixtures::legalLabels();
    noSecondary.insert(PDFField::secondaryName, QString());
    // An empty label suppresses its line, so four lines become three.
    EXPECT_EQ(header(generate(n, noSecondary)).size(), 3);

    // A client without its label writes no name at all, even with a folder label.
    FileNote client = telephoneNote();
    auto noPrimary = fixtures::legalLabels();
    // Both ways of lacking a label are covered: primaryName is missing from the map, while
    // referenceNumber is present but empty.
    noPrimary.remove(PDFField::primaryName);
    noPrimary.insert(PDFField::referenceNumber, QString());
    const QStringList lines = header(generate(client, noPrimary));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("name:")));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("reference:")));

    // The number is set but empty, which differs from not set: with its label back, the reference
    // line is written with an empty value.
    client.context.matterNumber = QString();
    // Zero minutes counts as no duration, so the line is left out instead of saying 0.
    client.durationMinutes = 0;
    client.amendedBy = QStringLiteral("Sam"); // without amendedAt: nothing
    client.author = QString();
    const QString md = generate(client);
    EXPECT_TRUE(header(md).contains(QStringLiteral("reference: \"\"")));
    EXPECT_FALSE(md.contains(QStringLiteral("duration_minutes")));
    EXPECT_FALSE(md.contains(QStringLiteral("amended")));
    EXPECT_FALSE(md.contains(QStringLiteral("author:")));
}

TEST_F(MarkdownNote, amendedByBlanksGivesTheShortStamp)
{
    FileNote n = telephoneNote();
    n.amendedAt = fixtures::sydney1430();
    // Blanks trim to nothing, so the name goes from both the header and the closing stamp, but the
    // amendment time stays in both.
    n.amendedBy = QStringLiteral("   ");
    const QString md = generate(n);
    EXPECT_TRUE(header(md).contains(QStringLiteral("amended: 2026-01-08T14:30:00+11:00")));
    EXPECT_FALSE(md.contains(QStringLiteral("amended_by")));
    EXPECT_TRUE(md.endsWith(QStringLiteral("\n\n_Amended 8 Jan 2026 at 2:30 pm_\n")));
}

TEST_F(MarkdownNote, headingUsesFullUpperCaseAndTheTypeLineKeepsTheName)
{
    FileNote n = fixtures::note();
    // Upper-casing ß gives SS, so 14 letters become 15. A conversion that maps one character to
    // one character would fail here.
    n.customTypeName = QStringLiteral("Straßenverkehr");
    const QString md = generate(n);
    EXPECT_TRUE(md.contains(QStringLiteral("\n# STRASSENVERKEHR\n")));
    EXPECT_TRUE(header(md).contains(QStringLiteral("type: \"Straßenverkehr\"")));
}

TEST(MarkdownQuoting, escapesForDoubleQuotedYaml)
{
    struct Case
    {
        QString value;
        QString expected;
    };
    // The expected values carry no surrounding quotes. Backslash and quote gain a backslash; tab,
    // line feed and carriage return each become one blank; bell and NUL vanish. An unpaired
    // surrogate turns into U+FFFD, while a complete emoji pair and a no-break space pass
    // unchanged.
    const Case cases[] = {
        {QStringLiteral("a\\b\"c\td\ne\rf"), QStringLiteral("a\\\\b\\\"c d e f")},
        {QStringLiteral("bell\u0007"), QStringLiteral("bell")},
        {QStringLiteral("nul\u0000x"), QStringLiteral("nulx")},
        // Characters YAML readers reject or read as line breaks are written as escapes.
        {QStringLiteral("del\u007F"), QStringLiteral("del\\x7F")},
        {QStringLiteral("nel\u0085"), QStringLiteral("nel\\x85")},
        {QStringLiteral("c1\u009F"), QStringLiteral("c1\\x9F")},
        {QStringLiteral("ls\u2028ps\u2029"), QStringLiteral("ls\\u2028ps\\u2029")},
        {QStringLiteral("\uFFFF"), QStringLiteral("\\uFFFF")},
        {QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("\uFFFDx")},
        {QStringLiteral("Zoë \U0001F600 \u00A0"), QStringLiteral("Zoë \U0001F600 \u00A0")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MarkdownNoteGenerator::quoted(c.value), c.expected) << c.value.toStdString();
}

TEST(MarkdownIsoDate, alwaysWritesTheOffset)
{
    // UTC must come out as +00:00, not as the short form "Z".
    DateFormatter::ScopedTimeZone zone("UTC");
    EXPECT_EQ(MarkdownNoteGenerator::isoDateString(fixtures::utc(2026, 1, 8, 14, 30)),
              QStringLiteral("2026-01-08T14:30:00+00:00"));
    // An offset with half an hour checks the minutes part: 14:30 UTC plus 5:30 is 20:00.
    DateFormatter::ScopedTimeZone kolkata("Asia/Kolkata");
    EXPECT_EQ(MarkdownNoteGenerator::isoDateString(fixtures::utc(2026, 1, 8, 14, 30)),
              QStringLiteral("2026-01-08T20:00:00+05:30"));
}
