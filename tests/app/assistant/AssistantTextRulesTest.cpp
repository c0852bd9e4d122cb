/*
 * Pins the text rules around the note assistant with tables of inputs and expected results. On the
 * way in, the note is trimmed, measured against a limit, shortened if need be and placed in a
 * prompt with the matter and the offered note types. On the way out, raw suggestions are validated
 * field by field, a description is reduced to one short line, and an error becomes a sentence for
 * the user. A value that fails validation is dropped without taking the other fields with it.
 */
#include "Vellumcraft/AttendeeList.h"
#include "Vellumcraft/TextUtils.h"
#include "app/assistant/NoteAssistant.h"
#include "app/assistant/RawMetadataSuggestion.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// The types offered to validated(); a raw note type that matches none of these leaves noteTypeID
// empty.
const QList<NoteType> kTypes{NoteType::fileNote(), NoteType::telephoneAttendance(), NoteType::conferenceNote()};

// Repeats a whole string, not a single QChar, so that a unit may be an emoji or a letter with its
// combining accent, both of which take two code units.
QString repeated(const QString &unit, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += unit;
    return s;
}

} // namespace

// A name matches after trimming and folding, so the padded, accented spelling still finds the
// telephone type. An id matches in either case, but a well-formed id that is not among the offered
// types gives nothing, just as an unknown name does.
TEST(MetadataValidation, NoteTypeIsMatchedByNameIgnoringCaseAndDiacriticsOrByID)
{
    const QUuid phone = NoteType::telephoneAttendance().id();
    const struct
    {
        // Absent and blank are separate inputs with the same outcome: no note type.
        std::optional<QString> raw;
        std::optional<QUuid> expected;
    } cases[] = {
        {QStringLiteral("telephone attendance"), phone},
        {QStringLiteral("  Tél\u00e9phone Attendance\n"), phone},
        {phone.toString(QUuid::WithoutBraces).toUpper(), phone},
        {phone.toString(QUuid::WithoutBraces).toLower(), phone},
        {QUuid::createUuid().toString(QUuid::WithoutBraces), std::nullopt}, // an id of no offered type
        {QStringLiteral("none"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("Telephone"), std::nullopt}, // a prefix is not a name
    };
    for (const auto &c : cases) {
        RawMetadataSuggestion raw;
        raw.noteType = c.raw;
        // The message goes through value_or because one row holds no string to print.
        EXPECT_EQ(raw.validated(kTypes).noteTypeID, c.expected)
            << c.raw.value_or(QStringLiteral("<absent>")).toStdString();
    }
}

// Each field is judged alone. Durations from 1 to 10080 pass, and a value outside is dropped, not
// clamped: 10081 gives no duration rather than 10080.
TEST(MetadataValidation, DurationAttendeesCounterpartyAndDirection)
{
    for (const auto &[raw, expected] :
         std::vector<std::pair<std::optional<int>, std::optional<int>>>{{0, std::nullopt},
                                                                        {1, 1},
                                                                        {10080, 10080},
                                                                        {10081, std::nullopt},
                                                                        {-5, std::nullopt},
                                                                        {std::nullopt, std::nullopt}}) {
        RawMetadataSuggestion r;
        r.durationMinutes = raw;
        EXPECT_EQ(r.validated(kTypes).durationMinutes, expected);
    }

    RawMetadataSuggestion r;
    // Names are trimmed before they are compared, and compared ignoring case, so "jane smith" is a
    // repeat of "  Jane Smith " and the first spelling stays. The placeholder "N/A" and the empty
    // name are dropped.
    r.attendees = {QStringLiteral("  Jane Smith "), QStringLiteral("jane smith"), QStringLiteral("N/A"), QString(),
                   QStringLiteral("Bob")};
    EXPECT_EQ(r.validated(kTypes).attendees, (QStringList{QStringLiteral("Jane Smith"), QStringLiteral("Bob")}));

    // Counterparty and direction do not depend on each other: in the first row "Unknown" is
    // dropped as a placeholder while the padded, capitalised "Outgoing" is still understood. No
    // row sets a note type, so a direction is kept without one.
    const struct
    {
        std::optional<QString> counterparty, direction;
        std::optional<QString> expectedCounterparty;
        std::optional<CallDirection> expectedDirection;
    } cases[] = {
        {QStringLiteral("Unknown"), QStringLiteral("  Outgoing "), std::nullopt, CallDirection::outgoing},
        {QStringLiteral(" Jane "), QStringLiteral("incoming"), QStringLiteral("Jane"), CallDirection::incoming},
        {QStringLiteral("-"), QStringLiteral("unknown"), std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        RawMetadataSuggestion raw;
        raw.counterparty = c.counterparty;
        raw.callDirection = c.direction;
        const MetadataSuggestion s = raw.validated(kTypes);
        EXPECT_EQ(s.counterparty, c.expectedCounterparty);
        EXPECT_EQ(s.callDirection, c.expectedDirection);
    }
}

// The panel's field splits names at commas, semicolons and line breaks; a name the model gives
// must come out of the field as the one name it was.
TEST(MetadataValidation, ASuggestedAttendeeStaysOneAttendee)
{
    RawMetadataSuggestion r;
    // Each run of separators and blanks becomes one blank: "SMITH, John" turns into "SMITH John"
    // and "Doe;\nJane" into "Doe Jane". Repeats are looked for after that, which is why "smith
    // john" disappears, and " ,; " has nothing left to keep.
    r.attendees = {QStringLiteral("SMITH, John"), QStringLiteral("smith john"), QStringLiteral("Doe;\nJane"),
                   QStringLiteral(" ,; "), QStringLiteral("Ann")};
    const QStringList attendees = r.validated(kTypes).attendees;
    EXPECT_EQ(attendees,
              (QStringList{QStringLiteral("SMITH John"), QStringLiteral("Doe Jane"), QStringLiteral("Ann")}));
    // The round trip through the field's own splitter is the real requirement. A comma left inside
    // "SMITH, John" would come back here as two people.
    EXPECT_EQ(AttendeeList::split(attendees.join(QStringLiteral(", "))), attendees);
}

// The numbered names are all different, so it is the limit of 100 that shortens the list and not
// the removal of repeats. The earliest names are the ones kept.
TEST(MetadataValidation, AFloodOfAttendeesIsBounded)
{
    RawMetadataSuggestion raw;
    for (int i = 0; i < 10000; ++i)
        raw.attendees << QStringLiteral("Person %1").arg(i);
    const QStringList kept = raw.validated(kTypes).attendees;
    EXPECT_EQ(kept.size(), 100);
    EXPECT_EQ(kept.first(), QStringLiteral("Person 0"));
}

// The description is the first line with text on it, without wrapping quotes, asterisks or
// backticks, and without trailing full stops. A placeholder such as "N/A." counts as no
// description. What remains is held to 80 characters.
TEST(CleanDescription, Cases)
{
    // Nine units of 6 characters make 54, and "abcde," brings them to 60. With a blank and 39 x's
    // the input is 100 characters long; its last blank within the first 80 has 60 before it, so
    // the cut falls there and the comma is trimmed too, leaving 59.
    const QString sixty = repeated(QStringLiteral("abcde "), 9)
                          + QStringLiteral("abcde,"); // 60 characters to the comma
    // The trimming has to come after the cut as well as before it. In the row with 48 z's, 30 + 1
    // + 48 + 1 puts the full stop at exactly the 80th character, so the cut itself exposes it and
    // 79 characters remain. With 47 z's it is a full stop and a tab that end the 80, and both go.
    // The emoji row holds 170 code units, and its 80 kept characters take 160.
    const struct
    {
        QString in, out;
    } cases[] = {
        {QStringLiteral("\n  \n**Call with agent re contract.**\nsecond line"),
         QStringLiteral("Call with agent re contract")},
        {QStringLiteral("\u201CTelephone call with client re settlement date.\u201D"),
         QStringLiteral("Telephone call with client re settlement date")},
        {QStringLiteral("N/A."), QString()},
        {QStringLiteral("none"), QString()},
        {QStringLiteral("Ends with dots..."), QStringLiteral("Ends with dots")},
        // A full stop set off by blanks goes with them.
        {QStringLiteral("Meot  taht  oes ."), QStringLiteral("Meot  taht  oes")},
        {QStringLiteral("\"Call re lease\t. .\""), QStringLiteral("Call re lease")},
        {QString(), QString()},
        {QStringLiteral(" `Meeting` "), QStringLiteral("Meeting")},
        // Over 80: cut at the last blank when more than 40 characters stand before it, then trimmed.
        {sixty + QLatin1Char(' ') + repeated(QStringLiteral("x"), 39), sixty.chopped(1)},
        // The only blank after 30 characters: the first 80 characters as they are.
        {repeated(QStringLiteral("y"), 30) + QLatin1Char(' ') + repeated(QStringLiteral("z"), 69),
         repeated(QStringLiteral("y"), 30) + QLatin1Char(' ') + repeated(QStringLiteral("z"), 49)},
        {repeated(QStringLiteral("q"), 100), repeated(QStringLiteral("q"), 80)},
        // Characters, not code units: 80 emoji stay whole.
        {repeated(QStringLiteral("\U0001F600"), 85), repeated(QStringLiteral("\U0001F600"), 80)},
        // Whichever way it is cut, a description ends in neither a full stop nor a blank.
        {QStringLiteral(
             "Call with agent re contract amendments and the settlement date. Adjournment-requested-by-counsel"),
         QStringLiteral("Call with agent re contract amendments and the settlement date")},
        {repeated(QStringLiteral("y"), 30) + QLatin1Char(' ') + repeated(QStringLiteral("z"), 48) + QStringLiteral(".")
             + repeated(QStringLiteral("w"), 20),
         repeated(QStringLiteral("y"), 30) + QLatin1Char(' ') + repeated(QStringLiteral("z"), 48)},
        {repeated(QStringLiteral("y"), 30) + QLatin1Char(' ') + repeated(QStringLiteral("z"), 47)
             + QStringLiteral(".\t") + repeated(QStringLiteral("w"), 20),
         repeated(QStringLiteral("y"), 30) + QLatin1Char(' ') + repeated(QStringLiteral("z"), 47)},
        {repeated(QStringLiteral("y"), 30) + QLatin1Char(' ') + repeated(QStringLiteral("z"), 48)
             + QStringLiteral("\u00A0") + repeated(QStringLiteral("w"), 20),
         repeated(QStringLiteral("y"), 30) + QLatin1Char(' ') + repeated(QStringLiteral("z"), 48)},
        // A full stop inside the description is the writer's.
        {QStringLiteral("Meeting re .NET migration"), QStringLiteral("Meeting re .NET migration")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteAssistant::cleanDescription(c.in), c.out) << c.in.toStdString();
}

// Text over the limit is cut at white space only if that costs less than a quarter of the limit;
// otherwise it is cut hard. With a limit of 6000 the white space must have more than 4500
// characters before it. The ellipsis is added on top of the limit, not counted in it.
TEST(TruncateForPrompt, CutsAtWhiteSpaceOnlyInTheLastQuarter)
{
    // Text of exactly the limit comes back unchanged, with no ellipsis.
    const QString exact = repeated(QStringLiteral("a"), 6000);
    EXPECT_EQ(NoteAssistant::truncateForPrompt(exact, 6000), exact);

    // The line break after 5000 characters lies in the last quarter, so the text ends there and
    // none of the b's are kept.
    const QString lateBlank = repeated(QStringLiteral("a"), 5000) + QLatin1Char('\n')
                              + repeated(QStringLiteral("b"), 2000);
    EXPECT_EQ(NoteAssistant::truncateForPrompt(lateBlank, 6000),
              repeated(QStringLiteral("a"), 5000) + QStringLiteral(" \u2026"));

    // The blank has exactly 4500 characters before it, which is just not enough. The cut is
    // therefore hard: 4500 + 1 + 1499 makes 6000, then the ellipsis follows.
    const QString earlyBlank = repeated(QStringLiteral("a"), 4500) + QLatin1Char(' ')
                               + repeated(QStringLiteral("b"), 2000);
    EXPECT_EQ(NoteAssistant::truncateForPrompt(earlyBlank, 6000), repeated(QStringLiteral("a"), 4500) + QLatin1Char(' ')
                                                                      + repeated(QStringLiteral("b"), 1499)
                                                                      + QStringLiteral(" \u2026"));

    // 6000 accented letters made of two code units each are within the limit.
    const QString combining = repeated(QStringLiteral("e\u0301"), 6000);
    EXPECT_EQ(NoteAssistant::truncateForPrompt(combining, 6000), combining);
}

// The prompts are compared character for character, so a change to a label, a line break or the
// quote marks round the note has to be made here too.
TEST(Prompts, ContextLineAndSuggestPrompt)
{
    const MatterContext full(QUrl(), QUrl(), QStringLiteral("013456"), QStringLiteral("SMITH John"),
                             QStringLiteral("Estate of"));
    EXPECT_EQ(NoteAssistant::contextLine(full),
              QStringLiteral("File: matter 013456, client SMITH John, matter type Estate of."));
    // A missing part goes together with its label and comma, so the line never shows an empty
    // matter number or type.
    const MatterContext clientOnly(QUrl(), QUrl(), std::nullopt, QStringLiteral("SMITH John"), std::nullopt);
    EXPECT_EQ(NoteAssistant::contextLine(clientOnly), QStringLiteral("File: client SMITH John."));
    // A context with no details and no context at all both give no line, rather than a bare
    // "File:".
    EXPECT_EQ(NoteAssistant::contextLine(MatterContext()), std::nullopt);
    EXPECT_EQ(NoteAssistant::contextLine(std::nullopt), std::nullopt);

    // The context here is empty, so the prompt starts directly with the note types and has no
    // blank line in place of the file line.
    EXPECT_EQ(NoteAssistant::suggestPrompt(QStringLiteral("Rang Jane"),
                                           {NoteType::fileNote(), NoteType::telephoneAttendance()}, MatterContext()),
              QStringLiteral("Note types: %1; %2.\nNote:\n\"\"\"\nRang Jane\n\"\"\"")
                  .arg(NoteType::fileNote().name(), NoteType::telephoneAttendance().name()));
    // With a context the file line comes first. An empty list of types still writes its label.
    EXPECT_EQ(
        NoteAssistant::suggestPrompt(QStringLiteral("x"), {}, full),
        QStringLiteral(
            "File: matter 013456, client SMITH John, matter type Estate of.\nNote types: .\nNote:\n\"\"\"\nx\n\"\"\""));
    EXPECT_EQ(NoteAssistant::pointsPrompt(QStringLiteral("- a\n- b"), QStringLiteral("File Note"), std::nullopt),
              QStringLiteral("Note type: File Note.\nPoints:\n\"\"\"\n- a\n- b\n\"\"\""));
    // Both passages run across the end of a sentence, so they fail if the blank or line break
    // between two sentences is lost, while the rest of the instructions can be reworded freely.
    EXPECT_TRUE(
        NoteAssistant::tidyInstructions().contains(QStringLiteral("lawyer) keep file notes: the formal written "
                                                                  "record of a call, meeting or piece of work that "
                                                                  "is kept on a client's file. Only use information")));
    EXPECT_TRUE(NoteAssistant::describeInstructions().contains(QStringLiteral("dates.\nWrite a short description")));
}

// checkLength guards what the user wrote, requireText what came back. Both trim and return the
// trimmed text, but blank text is nothingToWorkWith for the first and emptyResult for the second.
TEST(InputChecks, CheckLengthAndRequireText)
{
    // The length is measured after trimming: the second row has 6003 characters as given but 6000
    // without its padding, so it passes. One character more than the limit fails, and the error
    // carries the limit, not the actual length.
    const struct
    {
        QString text;
        // Empty means that the row must succeed.
        std::optional<NoteAssistantError> error;
    } cases[] = {
        {QStringLiteral(" \n\t\n "), NoteAssistantError::nothingToWorkWith},
        {QStringLiteral("  ") + repeated(QStringLiteral("a"), 6000) + QStringLiteral("\n"), std::nullopt},
        {repeated(QStringLiteral("a"), 6001), NoteAssistantError::textTooLongOver(6000)},
    };
    for (const auto &c : cases) {
        const auto r = NoteAssistant::checkLength(c.text, 6000);
        // This has to be an ASSERT, because the branches below read error() or value() according
        // to the row's expectation.
        ASSERT_EQ(r.ok(), !c.error);
        if (c.error)
            EXPECT_EQ(r.error(), *c.error);
        else
            EXPECT_EQ(r.value(), text::trimmedWhitespaceAndNewlines(c.text));
    }
    EXPECT_EQ(NoteAssistant::requireText(QStringLiteral(" \n ")).error(),
              NoteAssistantError(NoteAssistantError::emptyResult));
    EXPECT_EQ(NoteAssistant::requireText(QStringLiteral(" Done. \n")).value(), QStringLiteral("Done."));
}

// An error from elsewhere may carry its own message. That message is shown as it is, apart from a
// full stop added where it lacks one ("Nope" becomes "Nope."), and an empty message gives way to a
// general sentence.
TEST(NoteAssistantErrorText, Descriptions)
{
    // The locale is passed in explicitly, so the digit grouping expected below does not depend on
    // the machine that runs the test.
    const QLocale au(QLocale::English, QLocale::Australia);
    const struct
    {
        NoteAssistantError error;
        QString text;
    } cases[] = {
        {NoteAssistantError::textTooLongOver(6000),
         QStringLiteral(
             "The text is too long to rewrite in one go (over 6,000 characters). Select part of it and try again.")},
        {NoteAssistantError::failedWith(QString()), QStringLiteral("The assistant couldn't complete the request.")},
        {NoteAssistantError::failedWith(QStringLiteral("Server said no.")), QStringLiteral("Server said no.")},
        {NoteAssistantError::unavailableBecause(AssistantAvailability::modelNotReady),
         QStringLiteral("The assistant is still getting ready (loading its model).")},
        {NoteAssistantError::unavailableBecause(AssistantAvailability::unavailableBecause(QStringLiteral("Nope"))),
         QStringLiteral("Nope.")},
        {NoteAssistantError::network,
         QStringLiteral("The remote model server couldn't be reached. Check your internet connection.")},
        {NoteAssistantError::nothingToWorkWith, QStringLiteral("Write something in the note first.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.error.description(au), c.text);
    // The locale affects only the number: German grouping gives 6.000 while the sentence stays in
    // English.
    EXPECT_EQ(
        NoteAssistantError::textTooLongOver(6000).description(QLocale(QLocale::German, QLocale::Germany)),
        QStringLiteral(
            "The text is too long to rewrite in one go (over 6.000 characters). Select part of it and try again."));
}
