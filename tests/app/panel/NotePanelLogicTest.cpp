#include "app/panel/NotePanelLogic.h"

#include "Vellumcraft/NoteType.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <ostream>

namespace quillane::NotePanelLogic {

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

} // namespace quillane::NotePanelLogic

namespace {

using namespace quillane;
using namespace quillane::NotePanelLogic;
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

struct SuggestionCase
{
    const char *name;
    SuggestionFields fields;
    MetadataSuggestion suggestion;
    bool typeChosen;
    SuggestionOutcome expected;
};

SuggestionFields fieldsOfType(int type)
{
    SuggestionFields f;
    f.noteTypeID = builtInID(type);
    return f;
}

TEST(Suggestions, FillOnlyWhatTheUserLeftEmpty)
{
    const QUuid custom = QUuid::createUuid();
    auto with = [](SuggestionFields f, auto change) {
        change(f);
        return f;
    };
    auto suggest = [](auto change) {
        MetadataSuggestion s;
        change(s);
        return s;
    };
    const SuggestionFields fileNote = fieldsOfType(0x01);

    const SuggestionCase cases[] = {
        {"description fills an empty field",
         fileNote,
         suggest([](auto &s) { s.description = u"Call with agent"_s; }),
         false,
         {with(fileNote, [](auto &f) { f.noteDescription = u"Call with agent"_s; }), {}, {}}},
        {"same description in other case",
         with(fileNote, [](auto &f) { f.noteDescription = u"call with agent"_s; }),
         suggest([](auto &s) { s.description = u"  Call With Agent "_s; }),
         false,
         {with(fileNote, [](auto &f) { f.noteDescription = u"call with agent"_s; }), {}, {}}},
        {"different description waits",
         with(fileNote, [](auto &f) { f.noteDescription = u"Phone call"_s; }),
         suggest([](auto &s) { s.description = u"Call with agent"_s; }),
         false,
         {with(fileNote, [](auto &f) { f.noteDescription = u"Phone call"_s; }), u"Call with agent"_s, {}}},
        {"type replaced when not chosen",
         fileNote,
         suggest([](auto &s) { s.noteTypeID = builtInID(0x02); }),
         false,
         {fieldsOfType(0x02), {}, {}}},
        {"chosen type waits",
         fileNote,
         suggest([](auto &s) { s.noteTypeID = builtInID(0x02); }),
         true,
         {fileNote, {}, builtInID(0x02)}},
        {"same type",
         fieldsOfType(0x02),
         suggest([](auto &s) { s.noteTypeID = builtInID(0x02); }),
         true,
         {fieldsOfType(0x02), {}, {}}},
        {"new telephone type takes the call's party",
         fileNote,
         suggest([](auto &s) {
             s.noteTypeID = builtInID(0x09);
             s.counterparty = u"Jane"_s;
             s.callDirection = CallDirection::incoming;
         }),
         false,
         {with(fieldsOfType(0x09),
               [](auto &f) {
                   f.counterparty = u"Jane"_s;
                   f.callDirection = CallDirection::incoming;
               }),
          {},
          {}}},
        {"pending telephone type fills no party",
         fileNote,
         suggest([](auto &s) {
             s.noteTypeID = builtInID(0x09);
             s.counterparty = u"Jane"_s;
         }),
         true,
         {fileNote, {}, builtInID(0x09)}},
        {"direction kept",
         with(fieldsOfType(0x02), [](auto &f) { f.callDirection = CallDirection::outgoing; }),
         suggest([](auto &s) { s.callDirection = CallDirection::incoming; }),
         false,
         {with(fieldsOfType(0x02), [](auto &f) { f.callDirection = CallDirection::outgoing; }), {}, {}}},
        {"counterparty kept",
         with(fieldsOfType(0x02), [](auto &f) { f.counterparty = u"Bob"_s; }),
         suggest([](auto &s) { s.counterparty = u"Jane"_s; }),
         false,
         {with(fieldsOfType(0x02), [](auto &f) { f.counterparty = u"Bob"_s; }), {}, {}}},
        {"counterparty untrimmed into a blank field",
         with(fieldsOfType(0x02), [](auto &f) { f.counterparty = u" "_s; }),
         suggest([](auto &s) { s.counterparty = u" Jane"_s; }),
         false,
         {with(fieldsOfType(0x02), [](auto &f) { f.counterparty = u" Jane"_s; }), {}, {}}},
        {"attendees fill a meeting",
         fieldsOfType(0x03),
         suggest([](auto &s) {
             s.attendees = {u"Ann"_s, u"Bob"_s};
         }),
         false,
         {with(fieldsOfType(0x03), [](auto &f) { f.attendeesText = u"Ann, Bob"_s; }), {}, {}}},
        {"attendees kept",
         with(fieldsOfType(0x03), [](auto &f) { f.attendeesText = u"Carol"_s; }),
         suggest([](auto &s) {
             s.attendees = {u"Ann"_s, u"Bob"_s};
         }),
         false,
         {with(fieldsOfType(0x03), [](auto &f) { f.attendeesText = u"Carol"_s; }), {}, {}}},
        {"no attendees suggested", fieldsOfType(0x03), MetadataSuggestion{}, false, {fieldsOfType(0x03), {}, {}}},
        {"custom type takes no participants",
         with(SuggestionFields{}, [&](auto &f) { f.noteTypeID = custom; }),
         suggest([](auto &s) {
             s.counterparty = u"Jane"_s;
             s.callDirection = CallDirection::incoming;
             s.attendees = {u"Ann"_s};
         }),
         false,
         {with(SuggestionFields{}, [&](auto &f) { f.noteTypeID = custom; }), {}, {}}},
        {"duration kept",
         with(fileNote, [](auto &f) { f.durationText = u"45"_s; }),
         suggest([](auto &s) { s.durationMinutes = 30; }),
         false,
         {with(fileNote, [](auto &f) { f.durationText = u"45"_s; }), {}, {}}},
        {"duration fills an empty field",
         fileNote,
         suggest([](auto &s) { s.durationMinutes = 30; }),
         false,
         {with(fileNote, [](auto &f) { f.durationText = u"30"_s; }), {}, {}}},
    };
    for (const SuggestionCase &c : cases) {
        const SuggestionOutcome outcome = applySuggestion(c.suggestion, c.fields, c.typeChosen);
        EXPECT_EQ(outcome, c.expected) << c.name;
        const bool pending = c.expected.pendingDescription || c.expected.pendingNoteTypeID;
        EXPECT_EQ(needsConfirmation(outcome), pending) << c.name;
    }
}

TEST(Prefill, SeedsBlankFieldsAndAppendsToARestoredBody)
{
    NotePanelPrefill prefill;
    prefill.noteDescription = u"Call with agent\n"_s;
    prefill.durationText = u" 1h "_s;
    prefill.bodyText = u"Dictated text"_s;

    EXPECT_EQ(mergePrefill(prefill, u""_s, u"Notes\n"_s, u""_s, true),
              (PrefilledTexts{u"Call with agent"_s, u"Notes\n\nDictated text"_s, u"1h"_s}));
    EXPECT_EQ(mergePrefill(prefill, u"Mine"_s, u"Notes\n"_s, u"30"_s, false),
              (PrefilledTexts{u"Mine"_s, u"Dictated text"_s, u"30"_s}));
    // Nothing to append to: the prefill's body is used as it is.
    EXPECT_EQ(mergePrefill(prefill, u" "_s, u" \n"_s, u""_s, true).body, u"Dictated text"_s);

    NotePanelPrefill blank;
    blank.bodyText = u"\n\n"_s;
    blank.noteDescription = u" \n"_s;
    EXPECT_EQ(mergePrefill(blank, u""_s, u"Kept"_s, u""_s, false), (PrefilledTexts{u""_s, u"Kept"_s, u""_s}));
}

TEST(Prefill, EmptinessAndEquality)
{
    EXPECT_TRUE(NotePanelPrefill{}.isEmpty());
    NotePanelPrefill typeOnly;
    typeOnly.noteTypeID = builtInID(0x01);
    EXPECT_FALSE(typeOnly.isEmpty());
    NotePanelPrefill blanks{std::nullopt, u"  "_s, u"\n\n"_s, u"\t"_s};
    EXPECT_TRUE(blanks.isEmpty());

    NotePanelPrefill emptyDescription;
    emptyDescription.noteDescription = QString();
    EXPECT_NE(emptyDescription, NotePanelPrefill{});
    EXPECT_EQ(blanks, (NotePanelPrefill{std::nullopt, u"  "_s, u"\n\n"_s, u"\t"_s}));
}

MatterContext context(const QString &root, const QString &save, std::optional<QString> number = {},
                      std::optional<QString> client = {}, std::optional<QString> type = {})
{
    return MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(save), number, client, type);
}

TEST(PanelTitle, NamesTheMatterOrItsFolder)
{
    const QString root = u"/m/013456 - SMITH John - Estate of"_s;
    EXPECT_EQ(panelTitle(false, context(root, root, u"013456"_s, u"SMITH John"_s)),
              u"New File Note \u2014 013456 SMITH John"_s);
    EXPECT_EQ(panelTitle(true, context(root, root)), u"Edit File Note \u2014 013456 - SMITH John - Estate of"_s);
    EXPECT_EQ(panelTitle(false, context(root, root, u" \t"_s, u" SMITH John "_s)),
              u"New File Note \u2014 SMITH John"_s);
}

TEST(SaveLocation, NamesTheSubfolderBelowTheMatter)
{
    const QString root = u"/m/013456 - SMITH John - Estate of"_s;
    auto location = [&](const QString &save) {
        return saveLocationText(context(root, save, u"013456"_s, u"SMITH John"_s, u"Estate of"_s));
    };
    const QString name = u"SMITH John \u2013 Estate of"_s;
    EXPECT_EQ(location(root), name);
    EXPECT_EQ(location(root + u"/"_s), name);
    EXPECT_EQ(location(root + u"/Correspondence/.."_s), name);
    EXPECT_EQ(location(root + u"/Correspondence"_s), name + u" \u203A Correspondence"_s);
    EXPECT_EQ(location(root + u"/Correspondence/2026"_s), name + u" \u203A Correspondence \u203A 2026"_s);
    EXPECT_EQ(location(u"/m/Other"_s), name + u" \u203A Other"_s);
    // A sibling whose name merely starts with the matter folder's name is outside it.
    EXPECT_EQ(location(root + u" (old)/Letters"_s), name + u" \u203A Letters"_s);
}

TEST(UnparsedMatter, OnlyWhenNothingWasReadAndReadingIsExpected)
{
    using Config = MatterContextResolver::Configuration;
    using Pattern = ParsingPattern::PatternType;
    const QString root = u"/m/Some folder"_s;
    auto config = [](bool parsing, Pattern pattern, FolderDetectionMethod detection) {
        Config c;
        c.enableMatterParsing = parsing;
        c.parsingPatternType = pattern;
        c.folderDetectionMethod = detection;
        return c;
    };
    const Config legal = config(true, Pattern::legal, FolderDetectionMethod::numericPrefix);
    EXPECT_TRUE(isUnparsedMatter(context(root, root), legal));
    EXPECT_FALSE(isUnparsedMatter(context(root, root, {}, {}, u"Estate of"_s), legal));
    EXPECT_FALSE(isUnparsedMatter(context(root, root, u""_s), legal)); // blank but read
    EXPECT_FALSE(
        isUnparsedMatter(context(root, root), config(false, Pattern::legal, FolderDetectionMethod::numericPrefix)));
    EXPECT_FALSE(
        isUnparsedMatter(context(root, root), config(true, Pattern::simple, FolderDetectionMethod::numericPrefix)));
    EXPECT_FALSE(isUnparsedMatter(context(root, root), config(true, Pattern::legal, FolderDetectionMethod::manual)));
    EXPECT_TRUE(
        isUnparsedMatter(context(root, root), config(true, Pattern::medical, FolderDetectionMethod::anyParseable)));
}

} // namespace
