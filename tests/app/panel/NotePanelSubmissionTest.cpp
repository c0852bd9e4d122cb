/*
 * Checks how the values submitted from a note panel become a save request, using fixed times and
 * settings held in a fake preference store. A submission is combined with a matter context, an
 * optional existing note, a snapshot of the settings and the current time. Without an existing
 * note the request describes a new one; with one it also carries a replacement and the amendment
 * stamps.
 */
#include "app/panel/NotePanelSubmission.h"

#include "app/settings/AppSettings.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

class NotePanelSubmissionTest : public ::testing::Test
{
protected:
    // Built afresh on each call with equal values, so a test can compare a request with a second
    // submission. The two durations differ, 12 and 10, so that swapping them would show.
    NotePanelSubmission submission() const
    {
        NotePanelSubmission s;
        s.noteType = NoteType::telephoneAttendance();
        s.description = QStringLiteral("Call with agent");
        s.telephone = QStringLiteral("0400 000 000");
        s.duration = 12;
        s.typedDuration = 10;
        s.bodyText = QStringLiteral("**Discussed** the sale.");
        s.createdAt = QDateTime(QDate(2026, 1, 8), QTime(14, 30));
        s.outputFormat = OutputFormat::both;
        s.participants = {QStringList{QStringLiteral("Ann")}, QStringLiteral("Bob Agent"), CallDirection::incoming};
        return s;
    }

    FakePreferenceStore defaults;
    // Constructed on defaults, which therefore has to be declared first.
    AppSettings settings{defaults, nullptr};
    MatterContext context{QUrl::fromLocalFile(QStringLiteral("/m")),
                          QUrl::fromLocalFile(QStringLiteral("/m/Correspondence")), QStringLiteral("013456"),
                          QStringLiteral("SMITH John"), std::nullopt};
    // A day later than the submission's createdAt, so the two times can't be mistaken for each
    // other.
    QDateTime now{QDate(2026, 1, 9), QTime(9, 0)};
};

TEST_F(NotePanelSubmissionTest, carriesEverySubmittedFieldIntoTheNote)
{
    // The settings have to be in place before the snapshot is taken, since the request is given
    // only the snapshot.
    settings.setAuthorName(QStringLiteral("Jane Citizen"));
    settings.setFirmName(QStringLiteral("Citizen Legal"));
    settings.setGrantedMattersFolderPath(QStringLiteral("/m"));
    settings.setSpotlightIndexingEnabled(true);
    const auto r = submission().saveRequest(context, std::nullopt, SaveSettingsSnapshot::take(settings), now);
    const FileNote &n = r.note;
    EXPECT_EQ(n.context.saveURL, context.saveURL);
    EXPECT_EQ(n.noteType, NoteType::telephoneAttendance());
    EXPECT_EQ(n.customTypeName, std::nullopt);
    EXPECT_EQ(n.noteDescription, QStringLiteral("Call with agent"));
    EXPECT_EQ(n.telephoneNumber, QStringLiteral("0400 000 000"));
    EXPECT_EQ(n.durationMinutes, 12);
    EXPECT_EQ(n.typedDurationMinutes, 10);
    EXPECT_EQ(n.bodyText, QStringLiteral("**Discussed** the sale."));
    EXPECT_EQ(n.createdAt, submission().createdAt);
    EXPECT_EQ(n.author, QStringLiteral("Jane Citizen"));
    EXPECT_EQ(n.firmName, QStringLiteral("Citizen Legal"));
    // The current time was passed in, yet a note that replaces nothing gets no amendment stamp.
    EXPECT_FALSE(n.amendedAt.has_value());
    EXPECT_FALSE(n.amendedBy.has_value());
    EXPECT_EQ(n.attendees, QStringList{QStringLiteral("Ann")});
    EXPECT_EQ(n.counterparty, QStringLiteral("Bob Agent"));
    EXPECT_EQ(n.callDirection, CallDirection::incoming);
    EXPECT_EQ(r.outputFormat, OutputFormat::both);
    EXPECT_EQ(r.saveFolder, context.saveURL);
    EXPECT_EQ(r.grantedMattersFolderPath, QStringLiteral("/m"));
    EXPECT_TRUE(r.indexInSpotlight);
    EXPECT_FALSE(r.replacement.has_value());
}

TEST_F(NotePanelSubmissionTest, anAmendedNoteIsStampedAndReplaced)
{
    RecentNote note;
    note.fileURL = QUrl::fromLocalFile(QStringLiteral("/m/Correspondence/2026-01-08 01 Telephone Attendance.md"));
    // Pairs the format text stored with the old note with the format expected for its replacement.
    // Matching is case-sensitive: "Markdown" falls back to pdf, as does a null string.
    for (const auto &[stored, format] :
         {std::pair{QStringLiteral("markdown"), OutputFormat::markdown},
          std::pair{QStringLiteral("both"), OutputFormat::both}, std::pair{QStringLiteral("pdf"), OutputFormat::pdf},
          std::pair{QStringLiteral("Markdown"), OutputFormat::pdf}, std::pair{QString(), OutputFormat::pdf}}) {
        note.outputFormat = stored;
        const auto r = submission().saveRequest(context, note, SaveSettingsSnapshot::take(settings), now);
        // Stops the test here if there is no replacement, before the lines below dereference it.
        ASSERT_TRUE(r.replacement.has_value());
        EXPECT_EQ(r.replacement->primaryFileURL, note.fileURL);
        // This is the old note's format, not the submitted one: the submission asks for both in
        // every round, yet a stored "markdown" must give markdown. The streamed text names the
        // failing round.
        EXPECT_EQ(r.replacement->outputFormat, format) << stored.toStdString();
        EXPECT_EQ(r.note.amendedAt, now);
        // No author in the settings: no amendedBy either.
        EXPECT_EQ(r.note.amendedBy, std::nullopt);
        EXPECT_EQ(r.note.author, std::nullopt);
    }
    settings.setAuthorName(QStringLiteral("Jane Citizen"));
    // A new snapshot picks up the author just set, who now appears as the amender.
    const auto r = submission().saveRequest(context, note, SaveSettingsSnapshot::take(settings), now);
    EXPECT_EQ(r.note.amendedBy, QStringLiteral("Jane Citizen"));
}

} // namespace
