#include "Vellumcraft/NoteFieldRules.h"

#include "Vellumcraft/NoteType.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <limits>
#include <ostream>

namespace quillane::NoteFieldRules {

void PrintTo(const DurationParse &p, std::ostream *os)
{
    switch (p.kind) {
    case DurationParse::Kind::minutes:
        *os << p.minutes << " min";
        break;
    case DurationParse::Kind::empty:
        *os << "empty";
        break;
    case DurationParse::Kind::invalid:
        *os << "invalid";
        break;
    }
}

} // namespace quillane::NoteFieldRules

namespace {

using namespace quillane;
using namespace quillane::NoteFieldRules;
using namespace Qt::StringLiterals;

const DurationParse kEmpty = DurationParse::emptyText();
const DurationParse kInvalid = DurationParse::invalidText();
DurationParse mins(int m)
{
    return DurationParse::ofMinutes(m);
}

TEST(DurationParsing, ReadsClockAndUnitFormsWithinOneWeek)
{
    const struct
    {
        const char16_t *text;
        DurationParse expected;
    } cases[] = {
        {u"", kEmpty},
        {u"   ", kEmpty},
        {u" \n\t\u2028 ", kEmpty},
        {u"90", mins(90)},
        {u"  45 mins  ", mins(45)},
        {u"1h", mins(60)},
        {u"1H 30M", mins(90)},
        {u"1 hour 30 minutes", mins(90)},
        {u"1hr30", mins(90)},
        {u"2 hrs 75 m", mins(195)},
        {u"1h 20m", mins(80)},
        {u"1.5h", mins(90)},
        {u"1,25 hours", mins(75)},
        {u"0.01h", mins(1)},        // 0.6 minutes round up
        {u"1h\u00A030m", mins(90)}, // any white space between the parts
        {u"1.5", kInvalid},         // decimal hours need a unit word
        {u".5h", kInvalid},         // hours need a digit before the point
        {u"30m 1h", kInvalid},      // minutes before hours
        {u"1:30", mins(90)},
        {u"01:05", mins(65)},
        {u"24:00", mins(1440)},
        {u"168:00", mins(10080)},
        {u"168:01", kInvalid},
        {u"1:5", kInvalid},
        {u"1:60", kInvalid},
        {u"1 : 30", kInvalid},
        {u"0:00", kInvalid},
        {u"0", kInvalid},
        {u"0h 0m", kInvalid},
        {u"10080", mins(10080)},
        {u"10081", kInvalid},
        {u"123456", kInvalid},
        {u"h", kInvalid},
        {u"abc", kInvalid},
        {u"-5", kInvalid},
        // Digits of other scripts match the patterns but are no numbers: refused, never read
        // as a smaller duration.
        {u"1h \u0663\u0660", kInvalid},
        {u"\u0662h 30m", kInvalid},
        {u"\u0661:\u0663\u0660", kInvalid},
        {u"\uFF19\uFF10", kInvalid},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(parseDurationMinutes(text), c.expected) << "text: \"" << text.toStdString() << "\"";
    }
}

TEST(DurationParsing, LongTextIsRefused)
{
    EXPECT_EQ(parseDurationMinutes(QString(10000, u'1')), kInvalid);
    EXPECT_EQ(parseDurationMinutes(QString(10000, u' ') + u"1h"_s), mins(60));
}

TEST(DurationBilling, RoundsUpToTheUnitAndExplainsIt)
{
    const struct
    {
        const char16_t *text;
        int unit;
        std::optional<int> billed;
        const char16_t *caption; // nullptr: no caption
    } cases[] = {
        {u"1h 20m", 6, 84, u"80 min \u00B7 bills as 84 min \u00B7 14 units"},
        {u"6", 6, 6, u"1 unit"},
        {u"10", 6, 12, u"bills as 12 min \u00B7 2 units"},
        {u"12", 6, 12, u"2 units"},
        {u"1h", 6, 60, u"60 min \u00B7 10 units"},
        {u"1:05", 6, 66, u"65 min \u00B7 bills as 66 min \u00B7 11 units"},
        {u"", 6, std::nullopt, nullptr},
        {u"abc", 6, std::nullopt, nullptr},
        {u"20", 15, 30, u"bills as 30 min \u00B7 2 units"},
        {u"1h", 0, 60, u"60 min"},
        {u"45", 0, 45, nullptr},
        {u" 45 ", 0, 45, nullptr}, // still a plain number once trimmed
        {u"45m", 0, 45, u"45 min"},
        {u"10080", 30, 10080, u"336 units"},
        {u"10079", 30, 10080, u"bills as 10080 min \u00B7 336 units"}, // billing may pass a week
        {u"7", -6, 7, nullptr},
        // A unit of any length bills at most the week a note may last.
        {u"100", 10081, 10080, u"bills as 10080 min \u00B7 1 unit"},
        {u"10079", 7000, 10080, u"bills as 10080 min \u00B7 2 units"},
        {u"1", std::numeric_limits<int>::max(), 10080, u"bills as 10080 min \u00B7 1 unit"},
        {u"10080", std::numeric_limits<int>::max(), 10080, u"1 unit"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(billedMinutes(text, c.unit), c.billed) << "text: \"" << text.toStdString() << "\" unit " << c.unit;
        const std::optional<QString> expected = c.caption ? std::optional<QString>(QString::fromUtf16(c.caption))
                                                          : std::nullopt;
        EXPECT_EQ(durationCaption(text, c.unit), expected) << "text: \"" << text.toStdString() << "\" unit " << c.unit;
    }
}

TEST(Attendees, SplitsAtCommasSemicolonsAndLineBreaks)
{
    const struct
    {
        const char16_t *text;
        QStringList names;
    } cases[] = {
        {u"Jane Smith, John Doe; Ann", {u"Jane Smith"_s, u"John Doe"_s, u"Ann"_s}},
        {u"Jane\nJohn\r\nAnn", {u"Jane"_s, u"John"_s, u"Ann"_s}},
        {u"Jane\u2028John\u0085Ann\rBo", {u"Jane"_s, u"John"_s, u"Ann"_s, u"Bo"_s}},
        {u" , ;\n", {}},
        {u"Jane,,Jane", {u"Jane"_s, u"Jane"_s}},
        {u"\t Dr\u00A0Who \u3000", {u"Dr\u00A0Who"_s}},
        {u"", {}},
        // A comma or semicolon carrying a combining mark is another character, not a separator;
        // a line break never takes a mark, so the mark after it starts the next name.
        {u"Jane,\u0301 John;\u0308Ann", {u"Jane,\u0301 John;\u0308Ann"_s}},
        {u"Ren\u00E9e, Zo\u0308e; Ann", {u"Ren\u00E9e"_s, u"Zo\u0308e"_s, u"Ann"_s}},
        {u"Jane\n\u0301John", {u"Jane"_s, u"\u0301John"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseAttendees(QString::fromUtf16(c.text)), c.names) << QString::fromUtf16(c.text).toStdString();
}

TEST(Content, BodyOrDescriptionCounts)
{
    EXPECT_FALSE(hasContent(u"\n \n\t"_s, u""_s));
    EXPECT_TRUE(hasContent(u"x"_s, u""_s));
    EXPECT_TRUE(hasContent(u""_s, u"  word  "_s));
    // A description of line breaks only is not trimmed away by the blanks-and-tabs trim.
    EXPECT_TRUE(hasContent(u""_s, u"\n"_s));
    EXPECT_FALSE(hasContent(u"\u2029"_s, u" \t"_s));
}

TEST(BodyLines, TheLongestLineIsMeasuredBetweenTheBreaksTheEditorSplitsAt)
{
    const QString word(maxBodyLineLength, u'a');
    struct Case
    {
        QString text;
        qsizetype longest;
    };
    const Case cases[] = {
        {QString(), 0},
        {u"one\ntwo three\r\nfour"_s, 9},
        // A line separator stays inside its paragraph; the other breaks end one.
        {u"ab\u2028cd\u2029e\rfg\uFDD0h\uFDD1"_s, 5},
        {word, maxBodyLineLength},
        {word + u'a', maxBodyLineLength + 1},
        {word + u'\n' + word, maxBodyLineLength},
        // 1 MiB in ordinary lines, and the same in one line.
        {QString(u"Rang Jane re the estate.\n"_s).repeated(1 << 15), 24},
        {QString(u"Rang Jane re the estate. "_s).repeated(1 << 15), 25 << 15},
    };
    for (const Case &c : cases)
        EXPECT_EQ(longestBodyLine(c.text), c.longest) << c.text.left(40).toStdString();
}

TEST(MinutePrecision, DropsSecondsAndFractions)
{
    const QDateTime date(QDate(2026, 1, 8), QTime(14, 32, 59, 800));
    EXPECT_EQ(minutePrecision(date), QDateTime(QDate(2026, 1, 8), QTime(14, 32)));
    const QDateTime exact(QDate(2026, 1, 8), QTime(9, 5));
    EXPECT_EQ(minutePrecision(exact), exact);
}

// The fixed built-in identifiers: ...0000NN.
QUuid builtInID(int n)
{
    return QUuid(QStringLiteral("00000000-0000-0000-0000-0000000000%1").arg(n, 2, 16, QLatin1Char('0')));
}

TEST(NoteTypeSets, HoldTheTelephoneAndMeetingBuiltIns)
{
    EXPECT_EQ(telephoneTypeIDs(), (QSet<QUuid>{builtInID(0x02), builtInID(0x09)}));
    EXPECT_EQ(meetingTypeIDs(), (QSet<QUuid>{builtInID(0x03), builtInID(0x07), builtInID(0x0A), builtInID(0x0C)}));
}

} // namespace
