/*
 * Pins the sentence and the case name that intent errors give, and how two errors compare. The
 * first test walks a table pairing a built error with the exact strings expected of it; the second
 * compares errors directly. Errors come from factories: two take a text, and of() takes a bare
 * Kind. Since the expected strings are written out in full, a change of wording has to be made
 * here as well.
 */
#include "app/intents/QuillaneIntentError.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

using Kind = QuillaneIntentError::Kind;

TEST(QuillaneIntentError, EachCaseHasItsTextAndBusName)
{
    // A row holds a built error rather than a Kind, so that errors carrying a text and errors made
    // from a Kind alone fit in one table.
    struct Case
    {
        QuillaneIntentError error;
        QString text;
        QString name;
    };
    // The two carried texts are used differently: "fortnight" is set inside a longer sentence,
    // between curly quotes, while the saveFailed text comes back as the whole description. In the
    // lineTooLong row, %L1 formats 6000 by the default locale, with grouping such as 6,000 in an
    // English one, so that expectation follows the locale of the run.
    const Case cases[] = {
        {QuillaneIntentError::invalidDuration(QStringLiteral("fortnight")),
         QStringLiteral("\u201Cfortnight\u201D isn't a duration Quillane understands. Try 45, 90 min, 1.5h or 1:15."),
         QStringLiteral("InvalidDuration")},
        {QuillaneIntentError::saveFailed(QStringLiteral("The disk is full.")), QStringLiteral("The disk is full."),
         QStringLiteral("SaveFailed")},
        {QuillaneIntentError::of(Kind::noMatter), QStringLiteral("Choose a matter for the note."),
         QStringLiteral("NoMatter")},
        {QuillaneIntentError::of(Kind::matterFolderMissing),
         QStringLiteral("That matter's folder can't be found. It may have been moved, renamed or disconnected."),
         QStringLiteral("MatterFolderMissing")},
        {QuillaneIntentError::of(Kind::unresolvableFolder),
         QStringLiteral("Quillane couldn't find that folder, so it can't tell which matter the note is for. It may "
                        "have been moved, renamed or disconnected \u2014 choose the folder again."),
         QStringLiteral("UnresolvableFolder")},
        {QuillaneIntentError::of(Kind::emptyText), QStringLiteral("There's no text to add to the note."),
         QStringLiteral("EmptyText")},
        {QuillaneIntentError::of(Kind::noteNotFound),
         QStringLiteral("Can't find this note's file. It may have been renamed, moved or deleted."),
         QStringLiteral("NoteNotFound")},
        {QuillaneIntentError::of(Kind::panelAlreadyOpen), QStringLiteral("Finish or cancel the open note first."),
         QStringLiteral("PanelAlreadyOpen")},
        {QuillaneIntentError::of(Kind::attachmentsNotSupported),
         QStringLiteral("Quillane notes can't have attachments."), QStringLiteral("AttachmentsNotSupported")},
        {QuillaneIntentError::of(Kind::panelUnavailable), QStringLiteral("Quillane couldn't open the note panel."),
         QStringLiteral("PanelUnavailable")},
        {QuillaneIntentError::of(Kind::noteOpenInPanel),
         QStringLiteral(
             "This note is open for editing in Quillane, so nothing was added. Save or close it there first."),
         QStringLiteral("NoteOpenInPanel")},
        {QuillaneIntentError::of(Kind::lineTooLong),
         QStringLiteral("A line of the text is too long for the note panel (over %L1 characters). Break it into "
                        "shorter lines, or save the note without the panel.")
             .arg(6000),
         QStringLiteral("LineTooLong")},
        {QuillaneIntentError::of(Kind::busy),
         QStringLiteral("Quillane is still waiting on earlier requests, perhaps for a folder that isn't answering. "
                        "Try again in a moment."),
         QStringLiteral("Busy")},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports each row that differs.
    for (const Case &c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.text);
        EXPECT_EQ(c.error.caseName(), c.name);
    }
}

TEST(QuillaneIntentError, TextsTakePartInEquality)
{
    // Same kind, different text: a comparison by kind alone would fail here.
    EXPECT_NE(QuillaneIntentError::saveFailed(QStringLiteral("a")),
              QuillaneIntentError::saveFailed(QStringLiteral("b")));
    EXPECT_EQ(QuillaneIntentError::of(Kind::emptyText), QuillaneIntentError::of(Kind::emptyText));
    // Neither error was given a text, so the kind itself has to take part in the comparison.
    EXPECT_NE(QuillaneIntentError::of(Kind::emptyText), QuillaneIntentError::of(Kind::noteNotFound));
}

} // namespace
