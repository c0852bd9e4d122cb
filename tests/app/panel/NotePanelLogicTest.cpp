/*
 * Checks the panel's decisions as plain functions from values to values, without a window or
 * files. A suggestion goes through applySuggestion, which returns the new fields along with
 * whatever must wait for the user's consent, and needsConfirmation reads that outcome. The other
 * tests cover how a prefill merges with texts already in the panel, how the title is put together,
 * and when a matter counts as not parsed. A common rule runs through the first two: what the user
 * has entered is not overwritten by a suggestion or a prefill, and blank text counts as empty.
 */
#include "app/panel/NotePanelLogic.h"

#include "Vellumcraft/NoteType.h"

#include <gtest/gtest.h>

namespace {

using namespace quillane;
using namespace quillane::NotePanelLogic;
using namespace Qt::StringLiterals;

// The fixed built-in identifiers: ...0000NN.
QUuid builtInID(int n)
{
    // Two hexadecimal digits, padded with a zero, complete the last group of twelve: 9 gives "09".
    // A number above 0xff would make the text too long, and QUuid turns malformed text into a null
    // identifier.
    return QUuid(QStringLiteral("00000000-0000-0000-0000-0000000000%1").arg(n, 2, 16, QLatin1Char('0')));
}

// One row of the table: the fields before, what is suggested, and the outcome wanted.
struct SuggestionCase
{
    const char *name;
    SuggestionFields fields;
    MetadataSuggestion suggestion;
    // Whether the user picked the note type. If so, a different suggested type waits; if not, it
    // replaces the current one at once.
    bool typeChosen;
    // Holds the fields afterwards, then the description that waits, then the type that waits.
    // Empty braces mean nothing waits.
    SuggestionOutcome expected;
};

// The other fields stay at their defaults, so a row names only what matters to it.
SuggestionFields fieldsOfType(int type)
{
    SuggestionFields f;
    f.noteTypeID = builtInID(type);
    return f;
}

TEST(Suggestions, FillOnlyWhatTheUserLeftEmpty)
{
    // A random identifier matches no built-in type, so it stands for a type the user made.
    const QUuid custom = QUuid::createUuid();
    // Takes the fields by value and returns the changed copy, so the shared starting values stay
    // the same for every row.
    auto with = [](SuggestionFields f, auto change) {
        change(f);
        return f;
    };
    // Starts from an empty suggestion; what a row does not set is not suggested.
    auto suggest = [](auto change) {
        MetadataSuggestion s;
        change(s);
        return s;
    };
    const SuggestionFields fileNote = fieldsOfType(0x01);

    // Descriptions are compared without outer spaces and without regard to case, so "  Call With
    // Agent " against "call with agent" changes nothing and asks nothing. A truly different one
    // waits. Of the built-in types used here, 0x02 and 0x09 take a counterparty and a call
    // direction, and 0x03 takes attendees.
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
             // The type is settled before the participants: the fields start as a file note,
             // become 0x09, and only then have room for the counterparty and the direction.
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
             // Here the type only waits, so the note is still a file note when the participants
             // are looked at. The counterparty is dropped, and does not wait along with the type.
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
             // The list becomes one line of text, joined with a comma and a space.
             s.attendees = {u"Ann"_s, u"Bob"_s};
         }),
         false,
         {with(fieldsOfType(0x03), [](auto &f) { f.attendeesText = u"Ann, Bob"_s; }), {}, {}}},
        {"attendees kept",
         with(fieldsOfType(0x03), [](auto &f) { f.attendeesText = u"Carol"_s; }),
         suggest([](auto &s) {
             // The field already holds a name, so the list is dropped. Unlike a differing
             // description, it is not offered for confirmation.
             s.attendees = {u"Ann"_s, u"Bob"_s};
         }),
         false,
         {with(fieldsOfType(0x03), [](auto &f) { f.attendeesText = u"Carol"_s; }), {}, {}}},
        {"no attendees suggested", fieldsOfType(0x03), MetadataSuggestion{}, false, {fieldsOfType(0x03), {}, {}}},
        {"custom type takes no participants",
         with(SuggestionFields{}, [&](auto &f) { f.noteTypeID = custom; }),
         suggest([](auto &s) {
             // All three kinds of participant are suggested and none has a place in a custom type,
             // so the fields come back unchanged.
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
        // Worked out from the expected outcome, so each row tests needsConfirmation as well:
        // either waiting value is enough to ask.
        const bool pending = c.expected.pendingDescription || c.expected.pendingNoteTypeID;
        EXPECT_EQ(needsConfirmation(outcome), pending) << c.name;
    }
}

TEST(Prefill, SeedsBlankFieldsAndAppendsToARestoredBody)
{
    // The arguments after the prefill are the panel's current description, body and duration, then
    // whether that body was restored. The result lists the texts in the same order.
    NotePanelPrefill prefill;
    prefill.noteDescription = u"Call with agent\n"_s;
    prefill.durationText = u" 1h "_s;
    prefill.bodyText = u"Dictated text"_s;

    // The blank description and duration take the prefill's texts, trimmed at the ends. The
    // restored body comes first, with exactly one empty line before the new text although it
    // already ended in a line break.
    EXPECT_EQ(mergePrefill(prefill, u""_s, u"Notes\n"_s, u""_s, true),
              (PrefilledTexts{u"Call with agent"_s, u"Notes\n\nDictated text"_s, u"1h"_s}));
    // "Mine" and "30" are kept because they are not blank. The body was not restored, so the
    // prefill's text replaces it instead of being appended.
    EXPECT_EQ(mergePrefill(prefill, u"Mine"_s, u"Notes\n"_s, u"30"_s, false),
              (PrefilledTexts{u"Mine"_s, u"Dictated text"_s, u"30"_s}));
    // Nothing to append to: the prefill's body is used as it is.
    EXPECT_EQ(mergePrefill(prefill, u" "_s, u" \n"_s, u""_s, true).body, u"Dictated text"_s);

    // A prefill of nothing but white space counts as none. Even a body that was not restored then
    // stays, where a real text would have replaced it.
    NotePanelPrefill blank;
    blank.bodyText = u"\n\n"_s;
    blank.noteDescription = u" \n"_s;
    EXPECT_EQ(mergePrefill(blank, u""_s, u"Kept"_s, u""_s, false), (PrefilledTexts{u""_s, u"Kept"_s, u""_s}));
}

// A part left out is absent, which is not the same as present but empty; the test of unparsed
// matters depends on the difference.
MatterContext context(const QString &root, const QString &save, std::optional<QString> number = {},
                      std::optional<QString> client = {}, std::optional<QString> type = {})
{
    return MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(save), number, client, type);
}

TEST(PanelTitle, NamesTheMatterOrItsFolder)
{
    const QString root = u"/m/013456 - SMITH John - Estate of"_s;
    // The number and the client name the matter, with the type left out of the title. When neither
    // was read, the folder's own name takes their place.
    EXPECT_EQ(panelTitle(false, context(root, root, u"013456"_s, u"SMITH John"_s)),
              u"New File Note \u2014 013456 SMITH John"_s);
    EXPECT_EQ(panelTitle(true, context(root, root)), u"Edit File Note \u2014 013456 - SMITH John - Estate of"_s);
    // A number of only white space is skipped and leaves no gap, and the client is trimmed.
    EXPECT_EQ(panelTitle(false, context(root, root, u" \t"_s, u" SMITH John "_s)),
              u"New File Note \u2014 SMITH John"_s);
    // A folder named to turn the title around, or to break it, shows those characters written out.
    const QString hostile = u"/m/013456 \u202Etxt.exe\x1B\u2029"_s;
    EXPECT_EQ(panelTitle(false, context(hostile, hostile)),
              u"New File Note \u2014 013456 \\u202etxt.exe\\x1b\\u2029"_s);
}

TEST(UnparsedMatter, OnlyWhenNothingWasReadAndReadingIsExpected)
{
    using Config = MatterContextResolver::Configuration;
    using Pattern = ParsingPattern::PatternType;
    const QString root = u"/m/Some folder"_s;
    // Sets the three options the answer depends on and leaves the rest at their defaults.
    auto config = [](bool parsing, Pattern pattern, FolderDetectionMethod detection) {
        Config c;
        c.enableMatterParsing = parsing;
        c.parsingPatternType = pattern;
        c.folderDetectionMethod = detection;
        return c;
    };
    // The starting point for which an empty context counts as unparsed. The rows after it change
    // either the context or a single option, so each shows one reason for a "no".
    const Config legal = config(true, Pattern::legal, FolderDetectionMethod::numericPrefix);
    EXPECT_TRUE(isUnparsedMatter(context(root, root), legal));
    // One part is enough to count as read, even the type without a number or a client.
    EXPECT_FALSE(isUnparsedMatter(context(root, root, {}, {}, u"Estate of"_s), legal));
    EXPECT_FALSE(isUnparsedMatter(context(root, root, u""_s), legal)); // blank but read
    EXPECT_FALSE(
        isUnparsedMatter(context(root, root), config(false, Pattern::legal, FolderDetectionMethod::numericPrefix)));
    EXPECT_FALSE(
        isUnparsedMatter(context(root, root), config(true, Pattern::simple, FolderDetectionMethod::numericPrefix)));
    // With folders picked by hand, nothing says that the name should follow the pattern.
    EXPECT_FALSE(isUnparsedMatter(context(root, root), config(true, Pattern::legal, FolderDetectionMethod::manual)));
    // The answer is not tied to the legal pattern or to numeric prefixes: another structured
    // pattern with another automatic detection gives the same "yes".
    EXPECT_TRUE(
        isUnparsedMatter(context(root, root), config(true, Pattern::medical, FolderDetectionMethod::anyParseable)));
}

} // namespace
