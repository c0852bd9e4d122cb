/*
 * Puts a NoteCreationPanel through what a user does, by its setters and actions, and checks the
 * note, draft, height and file-name preview that come out. open() builds a session over a matter
 * folder and a panel on top; the session's signals land in the fixture's lists and counter. Drafts
 * go to a real store in a temporary folder, while delays run on fake timers moved with advanceMs.
 * Folder scans answer from other threads, so their tests poll with waitUntil. Calling open() again
 * replaces the session, even if an earlier panel is still there.
 */
#include "app/panel/NoteCreationPanel.h"

#include "app/panel/NoteDraftKeeper.h"
#include "app/panel/NotePanelSession.h"
#include "app/settings/AppSettings.h"
#include "app/settings/Snippet.h"
#include "app/storage/DraftStore.h"
#include "app/storage/NoteDraft.h"
#include "app/storage/SaveSettingsSnapshot.h"
#include "platform/core/Clock.h"
#include "platform/core/PreferenceFileStore.h"
#include "platform/core/TimerFactory.h"
#include "tests/app/panel/FakeNoteFolderLister.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;
using Panel = NoteCreationPanel;

// The 37 seconds are there to tell a date cut to the minute, 10:42:00, from the clock's own time.
const QDateTime openedAt(QDate(2026, 1, 8), QTime(10, 42, 37));

// A panel over a matter folder with its own draft file, settings, clock, timers and folders.
class NoteCreationPanelTest : public ::testing::Test
{
protected:
    // Gives the matter folder an empty listing, so the fake lister reports it as existing and
    // holding nothing. Tests replace the listing where names matter.
    NoteCreationPanelTest() { lister->setEntries(root, {}); }

    // Without an argument the note is saved in the matter folder itself; with one, the save folder
    // differs while the matter folder, number, client and description stay the same.
    MatterContext context(const QString &save = {}) const
    {
        return MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(save.isEmpty() ? root : save), u"013456"_s,
                             u"SMITH John"_s, u"Estate of"_s);
    }

    // Opens a panel for a new note, or for an amended one when a note is given, whose id then keys
    // the session and its draft. The new session takes the place of the fixture's last one, which
    // is destroyed there, so a test that holds an older panel must not count on that panel
    // reaching its session. Tests that need a clean ending reset the panel before the session.
    std::unique_ptr<Panel> open(const std::optional<RecentNote> &note = std::nullopt,
                                const NotePanelPrefill &prefill = {}, const MatterContext *ctx = nullptr)
    {
        session = std::make_unique<NotePanelSession>(
            ctx ? *ctx : context(), note ? std::optional<QUuid>(note->id) : std::nullopt, prefill, store);
        // Connected before the panel exists, so signals raised while it is being built are
        // recorded too. The connections end with the session.
        QObject::connect(session.get(), &NotePanelSession::saveRequested,
                         [this](const NotePanelSubmission &s) { submissions.append(s); });
        QObject::connect(session.get(), &NotePanelSession::cancelRequested, [this] { ++cancels; });
        QObject::connect(session.get(), &NotePanelSession::heightChangeRequested, [this](int h) { heights.append(h); });
        Panel::Services services;
        // The panel gets bare pointers to the settings, clock and timers that the fixture owns, so
        // the settings may be replaced only once the panel is gone.
        services.settings = settings.get();
        services.clock = &clock;
        services.timers = &timers;
        services.lister = lister;
        services.listSubfolders = listSubfolders;
        // Twenty pixels a line: heights follow from the text without fonts.
        services.measureBodyText = [this](const QString &body) { return pixelsPerLine * (body.count(u'\n') + 1); };
        return std::make_unique<Panel>(note, *session, services);
    }

    // Each call makes a new id, so a test that looks for the note's draft has to keep one copy and
    // use it throughout. The number 02 in the file name, the duration of 90 and the 42 seconds of
    // createdAt are values the tests look for again.
    RecentNote savedNote() const
    {
        RecentNote note;
        note.id = QUuid::createUuid();
        note.fileURL = QUrl::fromLocalFile(root + u"/2026-01-05 02 Conference Note - Settlement.pdf"_s);
        note.noteTypeName = u"Conference Note"_s;
        note.noteTypeID = NoteType::conferenceNote().id();
        note.noteDescription = u"Settlement"_s;
        note.durationMinutes = 90;
        note.bodyText = u"Agreed terms."_s;
        note.outputFormat = u"both"_s;
        note.createdAt = QDateTime(QDate(2026, 1, 5), QTime(9, 15, 42));
        note.attendees = QStringList{u"Ann"_s, u"Bob"_s};
        return note;
    }

    // Drafts are found by save folder and note id together; no id means the draft of a new note in
    // that folder.
    std::optional<NoteDraft> storedDraft(const std::optional<QUuid> &noteID = std::nullopt)
    {
        return store.findDraft(root, noteID);
    }

    // Declared in order of need, since members are destroyed from last to first: the session goes
    // before the store it was given, the settings before the preferences they were built on, and
    // the store and timers before the clock.
    testsupport::TempDir dir;
    const QString root = u"/matters/013456 - SMITH John - Estate of"_s;
    FakeClock clock{openedAt};
    DraftStore store{dir.filePath(u"drafts.json"_s), &clock};
    FakePreferenceStore defaults;
    std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>(defaults, nullptr);
    FakeTimerFactory timers{clock};
    std::shared_ptr<FakeNoteFolderLister> lister = std::make_shared<FakeNoteFolderLister>();
    std::function<QList<QUrl>(const QUrl &)> listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };
    std::unique_ptr<NotePanelSession> session;
    QList<NotePanelSubmission> submissions;
    QList<double> heights;
    int cancels = 0;
    // Height of one line for the fake measurement: a body with n line breaks measures (n + 1)
    // times this. The lambda reads it on each call, so a test can change it.
    double pixelsPerLine = 20;
};

// --- Seeding ----------------------------------------------------------------------------------------

TEST_F(NoteCreationPanelTest, NewNoteStartsWithTheDefaultTypeItsTemplateAndTheMinute)
{
    // Settings come before open(), as the panel picks its type and template when it is opened.
    // {client} becomes the client's name from the context. The body equals the applied template,
    // so a freshly opened panel has nothing unsaved.
    settings->setDefaultNoteType(NoteType::telephoneAttendance());
    settings->setTemplate(u"Call for {client}"_s, NoteType::telephoneAttendance().id());
    auto panel = open();
    EXPECT_EQ(panel->selectedNoteType(), NoteType::telephoneAttendance());
    EXPECT_EQ(panel->defaultTypeID(), NoteType::telephoneAttendance().id());
    EXPECT_EQ(panel->bodyText(), u"Call for SMITH John"_s);
    EXPECT_EQ(panel->appliedTemplate(), panel->bodyText());
    EXPECT_EQ(panel->customDate(), QDateTime(QDate(2026, 1, 8), QTime(10, 42)));
    EXPECT_FALSE(panel->isDraftRestored());
    EXPECT_FALSE(panel->hasUnsavedChanges());
}

TEST_F(NoteCreationPanelTest, HiddenDefaultTypeGivesWayToTheFirstVisibleType)
{
    settings->setDefaultNoteType(NoteType::adviceNote());
    settings->setHiddenNoteTypeIDs({NoteType::adviceNote().id()});
    auto panel = open();
    // The expected type comes from the settings rather than by name, so the test holds whatever
    // type is first among the visible ones.
    const NoteType first = settings->visibleBuiltInNoteTypes().first();
    EXPECT_EQ(panel->selectedNoteType(), first);
    EXPECT_EQ(panel->defaultTypeID(), first.id());
}

TEST_F(NoteCreationPanelTest, AmendedNoteStartsFromItsSavedValues)
{
    const RecentNote note = savedNote();
    auto panel = open(note);
    EXPECT_EQ(panel->selectedNoteType(), NoteType::conferenceNote());
    EXPECT_EQ(panel->originalNoteTypeID(), NoteType::conferenceNote().id());
    EXPECT_EQ(panel->durationText(), u"90"_s);
    EXPECT_EQ(panel->attendeesText(), u"Ann, Bob"_s);
    EXPECT_EQ(panel->customDate(), note.createdAt); // seconds kept
    EXPECT_EQ(panel->noteOutputFormat(), OutputFormat::both);
    EXPECT_EQ(panel->title(), u"Edit File Note"_s);
    EXPECT_FALSE(panel->hasUnsavedChanges());

    // The stored format is matched exactly: "PDF" in capitals isn't recognised, so the panel falls
    // back to the format in the settings.
    RecentNote odd = note;
    odd.outputFormat = u"PDF"_s;
    settings->setOutputFormat(OutputFormat::markdown);
    EXPECT_EQ(open(odd)->noteOutputFormat(), OutputFormat::markdown);
}

TEST_F(NoteCreationPanelTest, AmendedNoteShowsTheTypedMinutesAndBillsFromThemAgain)
{
    // With units of 6 minutes, 45 typed minutes are billed as 8 units, which is 48. The record
    // keeps both numbers, and the panel has to show the 45 on reopening, or a second save would
    // round an already rounded figure.
    settings->setBillingUnitMinutes(6);
    auto typed = open();
    typed->setNoteDescription(u"Call"_s);
    typed->setDurationText(u"45"_s);
    typed->saveAction();
    ASSERT_EQ(submissions.size(), 1);
    typed.reset();
    const FileNote saved =
        submissions.last().saveRequest(context(), std::nullopt, SaveSettingsSnapshot::take(*settings), openedAt).note;
    EXPECT_EQ(saved.durationMinutes, 48);

    // Reopened from the record the save leaves behind.
    RecentNote note = savedNote();
    note.durationMinutes = saved.durationMinutes;
    note.typedDurationMinutes = saved.typedDurationMinutes;
    auto amended = open(note);
    EXPECT_EQ(amended->durationText(), u"45"_s);
    EXPECT_FALSE(amended->hasUnsavedChanges());
    // A coarser unit tells billing from the typed 45 apart from billing the 48 again.
    settings->setBillingUnitMinutes(15);
    // With 15-minute units, 45 is 3 whole units and stays 45, while 48 would go up to 60.
    amended->saveAction();
    ASSERT_EQ(submissions.size(), 2);
    EXPECT_EQ(submissions.last().duration, 45);
    EXPECT_EQ(submissions.last().typedDuration, 45);
    amended.reset();

    RecentNote older = note;
    older.typedDurationMinutes.reset();
    EXPECT_EQ(open(older)->durationText(), u"48"_s) << "a record without the typed minutes shows the billed ones";
}

TEST_F(NoteCreationPanelTest, StoredDraftWinsOverTheAmendedNoteButOnlyForItsOwnKey)
{
    // The draft takes over type, description, body and date, while originalNoteTypeID still tells
    // the type the note was saved with. The draft names no output format, so the format comes from
    // the note.
    const RecentNote note = savedNote();
    NoteDraft draft;
    draft.contextSavePath = root;
    draft.editingNoteID = note.id;
    draft.noteTypeID = NoteType::meetingNote().id();
    draft.noteDescription = u"Settlement talks"_s;
    draft.bodyText = u"Draft body"_s;
    draft.customDate = QDateTime(QDate(2026, 1, 6), QTime(8, 0));
    draft.updatedAt = clock.now();
    draft.attendeesText = u"Ann"_s;
    ASSERT_TRUE(store.saveDraftNow(draft));

    auto amending = open(note);
    EXPECT_TRUE(amending->isDraftRestored());
    EXPECT_EQ(amending->bodyText(), u"Draft body"_s);
    EXPECT_EQ(amending->noteDescription(), u"Settlement talks"_s);
    EXPECT_EQ(amending->customDate(), draft.customDate);
    EXPECT_EQ(amending->selectedNoteType(), NoteType::meetingNote());
    EXPECT_EQ(amending->originalNoteTypeID(), NoteType::conferenceNote().id());
    EXPECT_EQ(amending->noteOutputFormat(), OutputFormat::both);

    // The same folder as a new note has no draft of its own.
    auto fresh = open();
    EXPECT_FALSE(fresh->isDraftRestored());
    EXPECT_TRUE(fresh->noteDescription().isEmpty());
}

TEST_F(NoteCreationPanelTest, PrefillGoesBelowARestoredDraftAndReplacesATemplate)
{
    settings->setTemplate(u"Template"_s, settings->defaultNoteType().id());
    // The dictated text is the third member of the prefill. With no draft it takes the template's
    // place; with one it follows the draft's text after a blank line, so neither is lost.
    const NotePanelPrefill prefill{std::nullopt, std::nullopt, u"Dictated text"_s, std::nullopt};
    EXPECT_EQ(open(std::nullopt, prefill)->bodyText(), u"Dictated text"_s);

    NoteDraft draft;
    draft.contextSavePath = root;
    draft.noteTypeID = settings->defaultNoteType().id();
    draft.bodyText = u"Notes"_s;
    draft.customDate = clock.now();
    draft.updatedAt = clock.now();
    ASSERT_TRUE(store.saveDraftNow(draft));
    auto panel = open(std::nullopt, prefill);
    EXPECT_EQ(panel->bodyText(), u"Notes\n\nDictated text"_s);
    EXPECT_TRUE(panel->isDraftRestored());
}

TEST_F(NoteCreationPanelTest, PrefillTypeCountsOnlyWhenItExists)
{
    auto chosen = open(std::nullopt, {NoteType::phoneCall().id(), {}, {}, {}});
    EXPECT_EQ(chosen->selectedNoteType(), NoteType::phoneCall());
    EXPECT_TRUE(chosen->prefillChoseType());
    // An id that belongs to no known type is passed over: the default type stays and
    // prefillChoseType() is false, as if no type had been asked for.
    auto unknown = open(std::nullopt, {QUuid::createUuid(), {}, {}, {}});
    EXPECT_EQ(unknown->selectedNoteType(), settings->defaultNoteType());
    EXPECT_FALSE(unknown->prefillChoseType());
}

// --- Template swap ----------------------------------------------------------------------------------

TEST_F(NoteCreationPanelTest, TemplateSwapNeverReplacesWhatTheUserWrote)
{
    settings->setDefaultNoteType(NoteType::fileNote());
    settings->setTemplate(u"File template"_s, NoteType::fileNote().id());
    settings->setTemplate(u"Call template"_s, NoteType::telephoneAttendance().id());
    // The body may be swapped while it still equals the applied template: the file template gives
    // way to the call template, and that to nothing, since the advice note has none. Once the
    // user's words are in it, or the body comes from a saved note, a new type leaves it alone.
    auto panel = open();
    panel->setSelectedNoteType(NoteType::telephoneAttendance());
    EXPECT_EQ(panel->bodyText(), u"Call template"_s);
    EXPECT_EQ(panel->appliedTemplate(), u"Call template"_s);
    panel->setSelectedNoteType(NoteType::adviceNote()); // no template: the body empties
    EXPECT_EQ(panel->bodyText(), QString());

    panel->setBodyText(u"My own words"_s);
    panel->setSelectedNoteType(NoteType::telephoneAttendance());
    EXPECT_EQ(panel->bodyText(), u"My own words"_s);

    auto amending = open(savedNote());
    amending->setSelectedNoteType(NoteType::telephoneAttendance());
    EXPECT_EQ(amending->bodyText(), u"Agreed terms."_s);
    EXPECT_TRUE(amending->hasUnsavedChanges()); // the type alone is a change of an amended note
}

// --- Height -----------------------------------------------------------------------------------------

TEST_F(NoteCreationPanelTest, HeightFollowsTypeBannerAndDurationWithinItsLimits)
{
    settings->setDefaultNoteType(NoteType::adviceNote());
    auto panel = open();
    panel->appear();
    // The advice note's 605 is the base here. The telephone type adds 94 to it, the conference
    // type 47, and a duration that can't be read another 18. Changes of type and duration show at
    // once, without moving the timers; a change of the body waits for heightDelayMs.
    EXPECT_EQ(panel->calculatedHeight(), 605);

    panel->setSelectedNoteType(NoteType::telephoneAttendance());
    EXPECT_EQ(panel->calculatedHeight(), 699);
    panel->setSelectedNoteType(NoteType::conferenceNote());
    EXPECT_EQ(panel->calculatedHeight(), 652);

    panel->setDurationText(u"abc"_s);
    EXPECT_EQ(panel->calculatedHeight(), 670);
    const int reported = int(heights.size());
    panel->setDurationText(u"abcd"_s); // invalid to invalid measures nothing
    EXPECT_EQ(heights.size(), reported);
    panel->setDurationText({});
    EXPECT_EQ(panel->calculatedHeight(), 652);

    // 200 line breaks make 201 lines of 20 pixels, 4020 in all, so the height stops at its upper
    // limit of 780.
    panel->setBodyText(QString(u"line\n"_s).repeated(200));
    timers.advanceMs(Panel::heightDelayMs);
    EXPECT_EQ(panel->calculatedHeight(), 780);
    EXPECT_EQ(heights.last(), 780);
}

TEST_F(NoteCreationPanelTest, RestoredTelephoneDraftWithABadDurationAsksFor749)
{
    NoteDraft draft;
    draft.contextSavePath = root;
    draft.noteTypeID = NoteType::telephoneAttendance().id();
    draft.durationText = u"1e300"_s;
    draft.customDate = clock.now();
    draft.updatedAt = clock.now();
    ASSERT_TRUE(store.saveDraftNow(draft));
    auto panel = open();
    panel->appear();
    // 699 for a telephone note, 18 for the invalid duration and 32 for the restored draft make
    // 749.
    EXPECT_EQ(panel->calculatedHeight(), 749);
    EXPECT_TRUE(panel->isDurationInvalid());
}

TEST_F(NoteCreationPanelTest, SmallHeightChangesAreNotReported)
{
    settings->setDefaultNoteType(NoteType::adviceNote());
    // One pixel a line lets the body grow in single pixels. The empty body would need 1 + 24 + 445
    // = 470 and is lifted to 605.
    pixelsPerLine = 1;
    auto panel = open();
    panel->appear();
    ASSERT_EQ(panel->calculatedHeight(), 605);
    const int reported = int(heights.size());
    panel->setBodyText(QString(u"\n"_s).repeated(143)); // 144 + 24 + 445 = 613: 8 away
    timers.advanceMs(Panel::heightDelayMs);
    EXPECT_EQ(panel->calculatedHeight(), 605);
    EXPECT_EQ(heights.size(), reported);
    // 147 + 24 + 445 = 616. The distance is taken from the reported 605, not from the 613 measured
    // in between; otherwise small steps could add up without a report.
    panel->setBodyText(QString(u"\n"_s).repeated(146)); // 616: 11 away
    timers.advanceMs(Panel::heightDelayMs);
    EXPECT_EQ(panel->calculatedHeight(), 616);
    EXPECT_EQ(heights.last(), 616);
}

// --- Drafts -----------------------------------------------------------------------------------------

TEST_F(NoteCreationPanelTest, DraftIsWrittenOneAndAHalfSecondsAfterTheLastChange)
{
    auto panel = open();
    panel->appear();
    // The second change starts the delay afresh. Without that a draft would be written at 1500 ms;
    // instead nothing is stored at 2000, and the draft appears at 2500, which is 1500 after the
    // last change.
    panel->setNoteDescription(u"C"_s);
    timers.advanceMs(1000);
    panel->setNoteDescription(u"Ca"_s);
    timers.advanceMs(1000);
    EXPECT_FALSE(storedDraft());
    timers.advanceMs(500);
    ASSERT_TRUE(storedDraft());
    EXPECT_EQ(storedDraft()->noteDescription, u"Ca"_s);

    // Typed and deleted again: the draft goes.
    panel->setNoteDescription({});
    timers.advanceMs(Panel::draftSaveDelayMs);
    EXPECT_FALSE(storedDraft());
}

TEST_F(NoteCreationPanelTest, QuittingOneSecondAfterAKeystrokeStoresTheDraft)
{
    auto panel = open();
    panel->appear();
    panel->setBodyText(u"Unsaved words"_s);
    timers.advanceMs(1000);
    // flushDraft() hands back a function, which is empty once the panel has closed; this line
    // checks that it is there and the next one calls it. At 1000 ms the delay of 1500 hasn't run
    // out, so the call is what stores the draft.
    ASSERT_TRUE(session->flushDraft());
    session->flushDraft()(); // what the application does before it quits
    ASSERT_TRUE(storedDraft());
    EXPECT_EQ(storedDraft()->bodyText, u"Unsaved words"_s);
}

TEST_F(NoteCreationPanelTest, ClosingFlushesAPendingDraftButNotAfterASave)
{
    auto panel = open();
    panel->appear();
    panel->setBodyText(u"Words"_s);
    // Closing writes the pending draft at once and takes the panel's function back out of the
    // session, so a later flush can't reach the closed panel.
    panel->disappear();
    EXPECT_TRUE(storedDraft());
    EXPECT_FALSE(session->flushDraft());

    store.clearDraftNow(root, std::nullopt);
    auto saved = open();
    saved->appear();
    saved->setBodyText(u"Words"_s);
    saved->saveAction();
    ASSERT_EQ(submissions.size(), 1);
    // Kept the moment Save is pressed, until the save settles it.
    EXPECT_EQ(storedDraft().value_or(NoteDraft{}).bodyText, u"Words"_s);
    store.clearDraftNow(root, std::nullopt);
    // Once the save is marked finished, neither the flush, the closing nor a late timer may write
    // the draft again, or the saved note would come back as an unsaved one.
    session->markSaveFinished();
    session->flushDraft()();
    saved->disappear();
    timers.advanceMs(5000);
    EXPECT_FALSE(storedDraft());
}

TEST_F(NoteCreationPanelTest, UntouchedPanelWritesNothingWhenItCloses)
{
    // A draft of another folder serves as a witness: the count stays 1, so the untouched panel
    // neither added a draft nor removed that one.
    NoteDraft other;
    other.contextSavePath = root + u"/elsewhere"_s;
    other.bodyText = u"Keep me"_s;
    other.customDate = clock.now();
    other.updatedAt = clock.now();
    ASSERT_TRUE(store.saveDraftNow(other));
    auto panel = open();
    panel->appear();
    panel->disappear();
    EXPECT_EQ(store.allDrafts().size(), 1);
}

TEST_F(NoteCreationPanelTest, TypeChangeAloneKeepsNoDraftButADescriptionDoes)
{
    auto panel = open();
    panel->appear();
    // The type alone isn't worth a draft for a new note. Once a description is there, the draft is
    // kept and carries the type chosen earlier.
    panel->setSelectedNoteType(NoteType::telephoneAttendance());
    timers.advanceMs(Panel::draftSaveDelayMs);
    EXPECT_FALSE(storedDraft());
    panel->setNoteDescription(u"Call"_s);
    timers.advanceMs(Panel::draftSaveDelayMs);
    ASSERT_TRUE(storedDraft());
    EXPECT_EQ(storedDraft()->noteTypeID, NoteType::telephoneAttendance().id());
}

TEST_F(NoteCreationPanelTest, AmendedNoteKeepsADraftOnlyWhileItsDateDiffers)
{
    const RecentNote note = savedNote();
    auto panel = open(note);
    panel->appear();
    // A changed date alone is enough for a draft of an amended note. The draft lies under the
    // note's id, so none turns up for a new note in the same folder, and putting the date back
    // removes it.
    panel->setCustomDate(note.createdAt.addDays(1));
    timers.advanceMs(Panel::draftSaveDelayMs);
    EXPECT_TRUE(storedDraft(note.id));
    EXPECT_FALSE(storedDraft());
    panel->setCustomDate(note.createdAt);
    timers.advanceMs(Panel::draftSaveDelayMs);
    EXPECT_FALSE(storedDraft(note.id));
}

TEST_F(NoteCreationPanelTest, DiscardingTheRestoredDraftResetsTheForm)
{
    settings->setTemplate(u"For {client}"_s, settings->defaultNoteType().id());
    NoteDraft draft;
    draft.contextSavePath = root;
    draft.noteTypeID = settings->defaultNoteType().id();
    draft.noteDescription = u"Old"_s;
    draft.durationText = u"30"_s;
    draft.bodyText = u"Old body"_s;
    draft.customDate = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    draft.updatedAt = clock.now();
    ASSERT_TRUE(store.saveDraftNow(draft));
    auto panel = open();
    panel->appear();
    // Discarding puts the form back to what a new note opens with: the expanded template, empty
    // fields and the clock's minute. The 5 seconds that follow would let an autosave still pending
    // write the draft again, which must not happen.
    panel->discardRestoredDraft();
    timers.advanceMs(5000);
    EXPECT_FALSE(panel->isDraftRestored());
    EXPECT_EQ(panel->bodyText(), u"For SMITH John"_s);
    EXPECT_EQ(panel->appliedTemplate(), panel->bodyText());
    EXPECT_TRUE(panel->noteDescription().isEmpty());
    EXPECT_TRUE(panel->durationText().isEmpty());
    EXPECT_EQ(panel->customDate(), QDateTime(QDate(2026, 1, 8), QTime(10, 42)));
    EXPECT_FALSE(storedDraft());
}

// Every field the panel shows, changed from what the panel opens with, comes back from the draft
// exactly, for a new note and an amended one.
TEST_F(NoteCreationPanelTest, ARestoredDraftKeepsEveryFieldThePanelShows)
{
    struct Case
    {
        const char *name;
        bool amended;
        OutputFormat format;
    } cases[] = {
        {"new note, Both", false, OutputFormat::both},
        {"new note, Markdown", false, OutputFormat::markdown},
        {"amended note, PDF", true, OutputFormat::pdf},
        {"amended note, Markdown", true, OutputFormat::markdown},
    };
    // A new note opens as PDF from this setting and the amended one as both, so in each case the
    // format switched to differs from the one the panel opens with.
    settings->setOutputFormat(OutputFormat::pdf);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RecentNote> note = c.amended ? std::optional<RecentNote>(savedNote()) : std::nullopt;
        const std::optional<QUuid> noteID = note ? std::optional<QUuid>(note->id) : std::nullopt;
        const QDateTime date(QDate(2026, 1, 3), QTime(16, 5));
        {
            auto typed = open(note);
            typed->appear();
            typed->setSelectedNoteType(NoteType::telephoneAttendance());
            typed->setNoteDescription(u"Call with agent"_s);
            typed->setTelephoneNumber(u"0400 000 000"_s);
            typed->setCounterparty(u"Agent"_s);
            typed->setCallDirection(CallDirection::outgoing);
            typed->setAttendeesText(u"Ann, Bob"_s);
            typed->setDurationText(u"45"_s);
            typed->setBodyText(u"Rang about the **lease**."_s);
            typed->setCustomDate(date);
            timers.advanceMs(Panel::draftSaveDelayMs);
            // Switching the format alone, after the draft was written, writes it again.
            typed->setNoteOutputFormat(c.format);
            timers.advanceMs(Panel::draftSaveDelayMs);
            ASSERT_TRUE(storedDraft(noteID));
            EXPECT_EQ(storedDraft(noteID)->outputFormat, c.format);
            // Panel first, then session, as the panel was built on a reference to it. The draft is
            // already stored, so the next open() finds it.
            typed.reset();
            session.reset();
        }
        auto restored = open(note);
        EXPECT_TRUE(restored->isDraftRestored());
        EXPECT_EQ(restored->selectedNoteType(), NoteType::telephoneAttendance());
        EXPECT_EQ(restored->noteDescription(), u"Call with agent"_s);
        EXPECT_EQ(restored->telephoneNumber(), u"0400 000 000"_s);
        EXPECT_EQ(restored->counterparty(), u"Agent"_s);
        EXPECT_EQ(restored->callDirection(), CallDirection::outgoing);
        EXPECT_EQ(restored->attendeesText(), u"Ann, Bob"_s);
        EXPECT_EQ(restored->durationText(), u"45"_s);
        EXPECT_EQ(restored->bodyText(), u"Rang about the **lease**."_s);
        EXPECT_EQ(restored->customDate(), date);
        EXPECT_EQ(restored->noteOutputFormat(), c.format);
        EXPECT_EQ(restored->previewText().endsWith(u"(+ .md)"_s), c.format == OutputFormat::both);

        // Discarding the draft takes the format back with every other field.
        restored->appear();
        restored->discardRestoredDraft();
        // The opening format comes back: the saved note's own, or the one from the settings for a
        // new note. The check for no draft below also shows that the next case starts without one.
        const OutputFormat opened = note ? OutputFormat::both : OutputFormat::pdf;
        EXPECT_EQ(restored->noteOutputFormat(), opened);
        timers.advanceMs(5000);
        EXPECT_FALSE(storedDraft(noteID));
        restored.reset();
        session.reset();
    }
}

// A draft written before the format was kept opens in the format the panel would have had.
TEST_F(NoteCreationPanelTest, ADraftWithoutAFormatOpensInTheDefaultFormat)
{
    // The draft's output format is left unset, so the panel takes the one from the settings.
    settings->setOutputFormat(OutputFormat::markdown);
    NoteDraft draft;
    draft.contextSavePath = root;
    draft.noteTypeID = settings->defaultNoteType().id();
    draft.bodyText = u"Older draft"_s;
    draft.customDate = clock.now();
    draft.updatedAt = clock.now();
    ASSERT_TRUE(store.saveDraftNow(draft));
    auto panel = open();
    EXPECT_TRUE(panel->isDraftRestored());
    EXPECT_EQ(panel->noteOutputFormat(), OutputFormat::markdown);
}

// --- File-name preview and the next-number scan ---------------------------------------------------

TEST_F(NoteCreationPanelTest, PreviewShowsTheNumberTheScanFinds)
{
    // The number runs on over the whole day, whatever the note's type: 01 and 02 of 8 January lead
    // to 03, and the 05 of 7 January doesn't count. Until appear() starts the scan, the preview
    // shows 01.
    lister->setEntries(root,
                       {u"2026-01-08 01 File Note.pdf"_s, u"2026-01-08 02 Advice.pdf"_s, u"2026-01-07 05 Old.pdf"_s});
    settings->setOutputFormat(OutputFormat::both);
    settings->setDefaultNoteType(NoteType::telephoneAttendance());
    auto panel = open();
    panel->setNoteDescription(u"Call with agent"_s);
    EXPECT_EQ(panel->previewText(), u"2026-01-08 01 Telephone Attendance - Call with agent.pdf  (+ .md)"_s);
    panel->appear();
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->previewIncrement() == 3; }));
    EXPECT_EQ(panel->previewText(), u"2026-01-08 03 Telephone Attendance - Call with agent.pdf  (+ .md)"_s);
    EXPECT_EQ(panel->previewFileName(), u"2026-01-08 03 Telephone Attendance - Call with agent.pdf"_s);
    EXPECT_FALSE(lister->listedOnMainThread());

    panel->setNoteOutputFormat(OutputFormat::markdown);
    EXPECT_EQ(panel->previewText(), u"2026-01-08 03 Telephone Attendance - Call with agent.md"_s);
    // A description of white space counts as none, and the separating dash goes with it.
    panel->setNoteDescription(u"  \t "_s);
    EXPECT_EQ(panel->previewText(), u"2026-01-08 03 Telephone Attendance.md"_s);
}

TEST_F(NoteCreationPanelTest, UnscannableFolderShowsADashForTheNumber)
{
    lister->setUnreadable(root);
    settings->setOutputFormat(OutputFormat::both);
    settings->setDefaultNoteType(NoteType::telephoneAttendance());
    auto panel = open();
    panel->setNoteDescription(u"Call with agent"_s);
    panel->appear();
    // The number starts as 1, so waiting for an empty value means waiting for the failed scan to
    // answer; the dash then takes the number's place.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->previewIncrement(); }));
    EXPECT_EQ(panel->previewText(), u"2026-01-08 \u2014 Telephone Attendance - Call with agent.pdf  (+ .md)"_s);
}

TEST_F(NoteCreationPanelTest, NewestScanWinsWhateverOrderTheyFinishIn)
{
    const QString other = root + u"/Correspondence"_s;
    lister->setEntries(other, {u"2026-01-08 01 A.pdf"_s, u"2026-01-08 06 B.pdf"_s});
    // The first scan is held in the lister while the second folder, with a highest number of 06,
    // answers 7. The held scan would answer for an empty folder, so a late answer taken by mistake
    // would change the 7.
    lister->holdBack(root);
    auto panel = open();
    panel->appear(); // scan of the matter folder, held back
    panel->selectSaveFolder(QUrl::fromLocalFile(other), false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->previewIncrement() == 7; }));
    lister->release();
    // A listing is counted after it passes the gate, so 2 means the held scan has got through. Its
    // answer still has to travel through the event loop, hence the two rounds of processEvents
    // before the check.
    ASSERT_TRUE(testsupport::waitUntil([&] { return lister->listings() >= 2; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->previewIncrement(), 7);
}

TEST_F(NoteCreationPanelTest, AnswersForAClosedOrDeletedPanelAreDropped)
{
    // The highest number is 04, so an accepted answer would show 5. The panel closes before the
    // lister is released, and the number stays at its opening 1.
    lister->setEntries(root, {u"2026-01-08 04 X.pdf"_s});
    lister->holdBack(root);
    auto panel = open();
    panel->appear();
    panel->disappear();
    lister->release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return lister->listings() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->previewIncrement(), 1);

    auto deleted = open();
    lister->holdBack(root);
    deleted->appear();
    deleted.reset();
    lister->release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return lister->listings() >= 2; }));
    QCoreApplication::processEvents(); // must not touch the deleted panel
}

// A matter folder on a share that stops answering holds the scan and the listing of its subfolders
// for ever. The quit waits for the shared pool, so neither may hold one of its threads.
TEST_F(NoteCreationPanelTest, LookUpsInAMatterFolderThatDoesntAnswerLeaveTheSharedPoolFree)
{
    // Shared with the lambda by copies of the pointers, because a look-up runs on another thread
    // and may still use them when the test body has ended.
    auto shareAnswers = std::make_shared<QSemaphore>();
    auto subfolderListings = std::make_shared<std::atomic<int>>(0);
    listSubfolders = [shareAnswers, subfolderListings](const QUrl &) {
        shareAnswers->acquire();
        ++*subfolderListings;
        return QList<QUrl>{};
    };
    lister->holdBack(root);
    auto panel = open();
    panel->appear();
    // Both look-ups are blocked at this point, so a pool that reports itself idle within 200 ms
    // shows that they run outside it.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "a look-up holds a pool thread";

    // Both are let go and waited for, so that neither is still blocked when the fixture is
    // destroyed.
    shareAnswers->release();
    lister->release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return lister->listings() >= 1 && *subfolderListings >= 1; }));
    QCoreApplication::processEvents();
}

TEST_F(NoteCreationPanelTest, SessionEndedFirstLeavesTheClosingPanelHarmless)
{
    auto panel = open();
    panel->appear();
    panel->setBodyText(u"Words"_s);
    // Against the usual order, the session goes first with a draft still pending. The timers
    // moving on and the panel's end then have no session to write through, so the draft is dropped
    // and nothing is stored.
    session.reset();
    timers.advanceMs(Panel::draftSaveDelayMs);
    panel.reset(); // must not reach the ended session
    EXPECT_FALSE(storedDraft());
}

TEST_F(NoteCreationPanelTest, AmendedNoteKeepsItsOwnNumberOnItsOwnDay)
{
    RecentNote note = savedNote();
    note.fileURL = QUrl::fromLocalFile(root + u"/2026-01-05 02 Conference Note - Settlement.pdf"_s);
    lister->setEntries(root, {u"2026-01-05 02 Conference Note - Settlement.pdf"_s,
                              u"2026-01-05 02 Conference Note - Settlement.md"_s, u"2026-01-06 01 X.pdf"_s});
    auto panel = open(note);
    panel->appear();
    // The note's file is number 02 on its own day, and it keeps that without a scan; counting the
    // folder would give 3. On 6 January the next number is 2 as well, so the listing count of 1 is
    // what tells the scan from the kept number.
    EXPECT_EQ(panel->previewIncrement(), 2);
    panel->setCustomDate(QDateTime(QDate(2026, 1, 6), QTime(9, 0)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->previewIncrement() == 2 && lister->listings() == 1; }));
    panel->setCustomDate(note.createdAt);
    EXPECT_EQ(panel->previewIncrement(), 2);
}

// --- Save, cancel and discard -----------------------------------------------------------------------

TEST_F(NoteCreationPanelTest, SubmissionCarriesOnlyTheFieldsOfItsKind)
{
    auto panel = open();
    EXPECT_EQ(panel->saveDisabledReason(), u"Write a note or a description first"_s);
    panel->setSelectedNoteType(NoteType::telephoneAttendance());
    panel->setNoteDescription(u" Call "_s);
    panel->setTelephoneNumber(u"0400 000 000"_s);
    panel->setCounterparty(u"  Jane Smith  "_s);
    panel->setCallDirection(CallDirection::outgoing);
    panel->setAttendeesText(u"Ann"_s);
    panel->setDurationText(u"7"_s);
    panel->setBodyText(u"\n Body \n"_s);
    EXPECT_FALSE(panel->saveDisabledReason());
    panel->saveAction();
    ASSERT_EQ(submissions.size(), 1);
    // The reference points into the list, so it is read before the next save appends to it. The
    // description goes out as typed, while counterparty and body are trimmed. 7 minutes are billed
    // as 12, two units of 6. The attendees stay in the panel but are left out for a telephone
    // note.
    const NotePanelSubmission &call = submissions.last();
    EXPECT_EQ(call.description, u" Call "_s);
    EXPECT_EQ(call.telephone, u"0400 000 000"_s);
    EXPECT_EQ(call.duration, 12);
    EXPECT_EQ(call.bodyText, u"Body"_s);
    EXPECT_EQ(call.participants.counterparty, u"Jane Smith"_s);
    EXPECT_EQ(call.participants.callDirection, CallDirection::outgoing);
    EXPECT_TRUE(call.participants.attendees.isEmpty());

    // The same panel as a meeting note: the kept attendees now go out, while telephone and
    // counterparty are left out.
    panel->setSelectedNoteType(NoteType::meetingNote());
    panel->saveAction();
    ASSERT_EQ(submissions.size(), 2);
    EXPECT_FALSE(submissions.last().telephone);
    EXPECT_EQ(submissions.last().participants.attendees, QStringList{u"Ann"_s});
    EXPECT_FALSE(submissions.last().participants.counterparty);

    // A duration of 0 counts as invalid, so saveAction() sends nothing and the count stays 2.
    panel->setDurationText(u"0"_s);
    EXPECT_EQ(panel->saveDisabledReason(), u"Fix the duration first"_s);
    panel->saveAction();
    EXPECT_EQ(submissions.size(), 2);
}

// A refused Ctrl+Return takes the keyboard to what stops the save, so the user can mend it at once.
TEST_F(NoteCreationPanelTest, ARefusedSaveMovesTheKeyboardToTheFieldAtFault)
{
    using Field = std::optional<Panel::FocusField>;
    const struct
    {
        const char *name;
        QString body, duration;
        Field typingIn; // none: the body
        Field focusedAfter;
        bool bodyFocusedAfter;
    } cases[] = {
        {"a duration not recognised, typed in the body", u"Rang Jane"_s, u"abc"_s, std::nullopt,
         Panel::FocusField::duration, false},
        {"a duration not recognised, typed in the description", u"Rang Jane"_s, u"0"_s, Panel::FocusField::description,
         Panel::FocusField::duration, false},
        {"nothing written, typed in the duration", QString(), u"12"_s, Panel::FocusField::duration, std::nullopt, true},
        // Writing a description mends it as well.
        {"nothing written, typed in the description", QString(), QString(), Panel::FocusField::description,
         Panel::FocusField::description, false},
    };
    // Field focus and body focus exclude each other in these cases. A bad duration takes the focus
    // from body or description; with nothing written the focus goes from the duration to the body.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = open();
        panel->setBodyText(c.body);
        panel->setDurationText(c.duration);
        if (c.typingIn)
            panel->setFocusedField(c.typingIn);
        else
            panel->setBodyFocused(true);
        panel->saveAction();
        EXPECT_TRUE(submissions.isEmpty());
        EXPECT_EQ(panel->focusedField(), c.focusedAfter);
        EXPECT_EQ(panel->isBodyFocused(), c.bodyFocusedAfter);
    }
}

TEST_F(NoteCreationPanelTest, CancelAsksFirstAndWhileSavingClosesOnlyOnAHeldSave)
{
    auto panel = open();
    panel->appear();
    panel->setBodyText(u"Unsaved"_s);
    timers.advanceMs(Panel::draftSaveDelayMs);
    ASSERT_TRUE(storedDraft());

    // Three states follow one another. While a save runs, cancel() does nothing. When the save is
    // held, it closes without asking and leaves the draft. With no save running, unsaved text
    // brings up the question, and discardNote() then removes the draft and asks the session to
    // close.
    session->setSaving(true);
    panel->cancel();
    EXPECT_FALSE(panel->isDiscardConfirmShown());
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(storedDraft());
    EXPECT_FALSE(panel->heldSaveNotice());

    // Held by a folder that isn't answering, the save goes on without the panel: it closes at once,
    // its draft kept for the save to settle.
    session->setSaveHeld(true);
    ASSERT_TRUE(panel->heldSaveNotice());
    EXPECT_TRUE(panel->heldSaveNotice()->contains(u"isn't answering"_s));
    panel->cancel();
    EXPECT_FALSE(panel->isDiscardConfirmShown());
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(storedDraft());
    cancels = 0;
    session->setSaveHeld(false);

    session->setSaving(false);
    panel->cancel();
    EXPECT_TRUE(panel->isDiscardConfirmShown());
    EXPECT_EQ(cancels, 0);
    panel->discardNote();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(storedDraft());
}

TEST_F(NoteCreationPanelTest, WhileASaveRunsNoRoadChangesTheNoteAndAFailedSaveGivesItBack)
{
    settings->setDefaultNoteType(NoteType::telephoneAttendance());
    auto panel = open();
    panel->appear();
    panel->setBodyText(u"First sentence."_s);
    panel->saveAction();
    ASSERT_EQ(submissions.size(), 1);
    session->setSaving(true);
    // The measure for what follows: while the save runs, a draft made from the panel must hold the
    // same after each road.
    const NoteDraft saved = panel->makeDraft();
    // Every road by which the panel's values change: the fields, the body editor's keys, the shortcuts,
    // snippets, the assistant, the restored draft's Discard.
    const QList<std::pair<const char *, std::function<void()>>> roads{
        {"discard", [&] { panel->discardRestoredDraft(); }},
        {"body", [&] { panel->setBodyText(u"First sentence. Typed after Save."_s); }},
        {"key",
         [&] {
             const QString body = panel->bodyText();
             panel->editBody(body + u" Key"_s, body.size(), 0, 4);
         }},
        {"snippet", [&] { panel->appendToBody(u"A snippet"_s); }},
        {"description", [&] { panel->setNoteDescription(u"Call with agent"_s); }},
        {"telephone", [&] { panel->setTelephoneNumber(u"0400 000 000"_s); }},
        {"counterparty", [&] { panel->setCounterparty(u"Agent"_s); }},
        {"direction", [&] { panel->setCallDirection(CallDirection::incoming); }},
        {"duration", [&] { panel->setDurationText(u"12"_s); }},
        {"date", [&] { panel->setCustomDate(openedAt.addDays(-1)); }},
        {"format", [&] { panel->cycleOutputFormat(); }},
        {"type", [&] { panel->setSelectedNoteType(NoteType::fileNote()); }},
        {"Ctrl+digit", [&] { panel->selectNoteType(1); }},
    };
    EXPECT_FALSE(panel->isEditable());
    EXPECT_FALSE(panel->selectNoteType(1)); // the caller beeps
    // Compared after each road in turn, so a failure names the one that got through.
    for (const auto &[road, change] : roads) {
        change();
        EXPECT_TRUE(panel->makeDraft().holdsTheSameAs(saved)) << road;
    }
    // The draft the save settles is still what it writes: nothing is left to repeat the note.
    timers.advanceMs(NoteDraftKeeper::maxSaveDelayMs);
    ASSERT_TRUE(storedDraft());
    EXPECT_TRUE(storedDraft()->holdsTheSameAs(saved));

    // The save failed: the words are kept, and editable again.
    session->setSaving(false);
    EXPECT_TRUE(panel->isEditable());
    EXPECT_EQ(panel->bodyText(), u"First sentence."_s);
    // The same roads run again in list order and now take effect. Discard comes first, so it can't
    // undo the others; key and snippet add to the body after it is set, hence the check on how the
    // text starts.
    for (const auto &[road, change] : roads)
        change();
    EXPECT_TRUE(panel->bodyText().startsWith(u"First sentence. Typed after Save."_s));
    EXPECT_EQ(panel->noteDescription(), u"Call with agent"_s);
    EXPECT_EQ(panel->customDate(), openedAt.addDays(-1));
}

TEST_F(NoteCreationPanelTest, CancelOfAnUntouchedTemplateClosesAndRemovesTheDraft)
{
    // The body is the untouched template, so there is nothing to ask about and the panel closes at
    // once.
    settings->setTemplate(u"Template"_s, settings->defaultNoteType().id());
    auto panel = open();
    panel->cancel();
    EXPECT_FALSE(panel->isDiscardConfirmShown());
    EXPECT_EQ(cancels, 1);
}

// --- Keyboard actions and focus ---------------------------------------------------------------------

TEST_F(NoteCreationPanelTest, CtrlDigitsPickVisibleTypesAndRefuseTheRest)
{
    // Two built-in types are left visible and one is added, three in all. Digits count from 1 with
    // the added type last, so 3 picks Mediation, while 4 and 0 are refused and return false.
    QSet<QUuid> hidden;
    for (const NoteType &t : NoteType::allBuiltIns())
        hidden.insert(t.id());
    hidden.remove(NoteType::fileNote().id());
    hidden.remove(NoteType::telephoneAttendance().id());
    settings->setHiddenNoteTypeIDs(hidden);
    settings->addCustomNoteType(u"Mediation"_s);
    auto panel = open();
    ASSERT_EQ(panel->visibleNoteTypes().size(), 3);
    EXPECT_TRUE(panel->selectNoteType(3));
    EXPECT_EQ(panel->selectedNoteType().name(), u"Mediation"_s);
    EXPECT_FALSE(panel->selectNoteType(4));
    EXPECT_FALSE(panel->selectNoteType(0));
    EXPECT_TRUE(panel->selectNoteType(1));
    EXPECT_EQ(panel->selectedNoteType(), settings->visibleBuiltInNoteTypes().first());
}

TEST_F(NoteCreationPanelTest, ReturnAndShortcutsMoveTheFocusByParticipantKind)
{
    auto panel = open();
    struct Case
    {
        NoteType type;
        std::optional<Panel::FocusField> afterDescription;
        std::optional<Panel::FocusField> participants;
    };
    const QList<Case> cases{
        {NoteType::telephoneAttendance(), Panel::FocusField::telephone, Panel::FocusField::counterparty},
        {NoteType::conferenceNote(), Panel::FocusField::attendees, Panel::FocusField::attendees},
        {NoteType::fileNote(), Panel::FocusField::duration, std::nullopt},
    };
    // After the description the focus goes to telephone, attendees or duration, depending on the
    // type; the participants shortcut goes to counterparty or attendees. A file note has no
    // participants, so focusParticipants() returns false. Clearing the focus in between keeps the
    // previous step's field from passing for a result.
    for (const Case &c : cases) {
        panel->setSelectedNoteType(c.type);
        panel->focusAfterDescription();
        EXPECT_EQ(panel->focusedField(), c.afterDescription) << c.type.name().toStdString();
        panel->setFocusedField(std::nullopt);
        EXPECT_EQ(panel->focusParticipants(), c.participants.has_value());
        EXPECT_EQ(panel->focusedField(), c.participants) << c.type.name().toStdString();
    }
    panel->focusBodyFromDuration();
    EXPECT_TRUE(panel->isBodyFocused());
    EXPECT_FALSE(panel->focusedField());
    panel->focusDescriptionFromBody();
    EXPECT_EQ(panel->focusedField(), Panel::FocusField::description);
    EXPECT_FALSE(panel->isBodyFocused());
}

TEST_F(NoteCreationPanelTest, FormatCyclesBackAfterThreeSteps)
{
    auto panel = open();
    const OutputFormat start = panel->noteOutputFormat();
    // The first step must leave the starting format and the third must reach it again, so a cycle
    // that stood still would fail.
    panel->cycleOutputFormat();
    EXPECT_NE(panel->noteOutputFormat(), start);
    panel->cycleOutputFormat();
    panel->cycleOutputFormat();
    EXPECT_EQ(panel->noteOutputFormat(), start);
    EXPECT_TRUE(panel->isDraftSavePending()); // the format is kept in the draft like every field
}

// --- Duration and date ------------------------------------------------------------------------------

TEST_F(NoteCreationPanelTest, DurationShowsItsSuffixCaptionAndValidity)
{
    struct Case
    {
        QString text;
        bool plain;
        std::optional<QString> caption;
        bool invalid;
    };
    // Minutes go up to whole units of 6: 10 becomes 12, or 2 units, and 1:05 is 65 minutes, billed
    // as 66, or 11 units. isPlainMinutes() is about the form of the text, so 0 and 10081 are plain
    // yet invalid; 10081 is one minute over a week.
    const QList<Case> cases{
        {u""_s, true, std::nullopt, false},
        {u"10"_s, true, u"bills as 12 min \u00B7 2 units"_s, false},
        {u"1:05"_s, false, u"65 min \u00B7 bills as 66 min \u00B7 11 units"_s, false},
        {u"abc"_s, false, std::nullopt, true},
        {u"0"_s, true, std::nullopt, true},
        {u"10081"_s, true, std::nullopt, true},
        {u"1e300"_s, false, std::nullopt, true},
    };
    auto panel = open();
    for (const Case &c : cases) {
        panel->setDurationText(c.text);
        EXPECT_EQ(panel->isPlainMinutes(), c.plain) << c.text.toStdString();
        EXPECT_EQ(panel->durationCaption(), c.caption) << c.text.toStdString();
        EXPECT_EQ(panel->isDurationInvalid(), c.invalid) << c.text.toStdString();
    }
    // 60 minutes make exactly 10 units, so nothing is rounded up.
    panel->setDurationText(u"1h"_s);
    EXPECT_EQ(panel->durationCaptionAccessibleText(), u"60 minutes \u00B7 10 units"_s);
}

// A unit the settings pane does not offer, from the settings file as a user may edit it: the
// caption, the submission and the note saved from it all bill by that unit, capped at a week.
TEST_F(NoteCreationPanelTest, AStoredUnitOfAnyLengthBillsTheTypedMinutes)
{
    const struct
    {
        const char *stored;
        std::optional<QString> caption;
        int billed;
    } cases[] = {
        {"10", u"bills as 10 min \u00B7 1 unit"_s, 10},
        {"2147483647", u"bills as 10080 min \u00B7 1 unit"_s, 10080},
        {"-5", std::nullopt, 7},
    };
    // 7 typed minutes become one unit of 10. One unit of 2147483647 is cut to 10080, the minutes
    // of a week. A negative unit isn't used, so the 7 stay as they are, without a caption. The
    // typed 7 is kept beside the billed figure in each case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        testsupport::TempDir folder;
        folder.writeFile(u"app.json"_s, QByteArray(R"({"billingUnitMinutes":{"integer":)") + c.stored + "}}");
        PreferenceFileStore file(folder.path(), u"app"_s);
        settings = std::make_unique<AppSettings>(file, nullptr);
        submissions.clear();
        auto panel = open();
        panel->setNoteDescription(u"Call"_s);
        panel->setDurationText(u"7"_s);
        EXPECT_EQ(panel->durationCaption(), c.caption);
        panel->saveAction();
        ASSERT_EQ(submissions.size(), 1);
        EXPECT_EQ(submissions.last().duration, c.billed);
        const FileNote saved = submissions.last()
                                   .saveRequest(context(), std::nullopt, SaveSettingsSnapshot::take(*settings),
                                                openedAt)
                                   .note;
        EXPECT_EQ(saved.durationMinutes, c.billed);
        EXPECT_EQ(saved.typedDurationMinutes, 7);
        // The order matters: panel and session go first, then the settings are swapped for ones
        // over the fixture's preferences, because the old settings were built on a local file
        // store that ends with this round of the loop.
        panel.reset();
        session.reset();
        settings = std::make_unique<AppSettings>(defaults, nullptr); // before its file goes
    }
}

TEST_F(NoteCreationPanelTest, DateResetGoesBackToTheMinuteOrToTheNotesOwnDate)
{
    auto panel = open();
    EXPECT_FALSE(panel->isDateChanged());
    // The new note holds 10:42 from its opening, and 30 seconds take the clock to the next minute,
    // so its date counts as changed though the user did nothing. An amended note is compared with
    // its own createdAt instead, to the minute: 9:15:42 and 9:15:47 are the same. Its reset brings
    // the seconds back too.
    clock.advanceSeconds(30); // 10:43:07
    EXPECT_TRUE(panel->isDateChanged());
    panel->resetDate();
    EXPECT_EQ(panel->customDate(), QDateTime(QDate(2026, 1, 8), QTime(10, 43)));

    const RecentNote note = savedNote();
    auto amending = open(note);
    amending->setCustomDate(note.createdAt.addSecs(5)); // same minute
    EXPECT_FALSE(amending->isDateChanged());
    amending->setCustomDate(note.createdAt.addDays(1));
    EXPECT_TRUE(amending->isDateChanged());
    amending->resetDate();
    EXPECT_EQ(amending->customDate(), note.createdAt);
}

// --- Destination, folders and the funnel ------------------------------------------------------------

TEST_F(NoteCreationPanelTest, ChoosingASubfolderKeepsTheMatterAndMovesTheDraft)
{
    const QString correspondence = root + u"/Correspondence"_s;
    auto panel = open();
    panel->appear();
    panel->setBodyText(u"Words"_s);
    // Folders are compared by what the path means, not by its text: with "/." at the end it still
    // names the matter folder.
    EXPECT_TRUE(panel->isCurrentSaveFolder(QUrl::fromLocalFile(root + u"/."_s)));
    // Choosing the folder moves the draft at once: it is found under the new folder and no longer
    // under the old one, with no timer moved in between.
    panel->selectSaveFolder(QUrl::fromLocalFile(correspondence), false);
    EXPECT_EQ(session->context().savePath(), correspondence);
    EXPECT_EQ(session->context().matterNumber, u"013456"_s);
    EXPECT_EQ(session->context().matterRootPath(), root);
    EXPECT_TRUE(store.findDraft(correspondence, std::nullopt));
    EXPECT_FALSE(storedDraft());
    // The next autosave writes the draft under Correspondence, still naming the matter folder.
    panel->setBodyText(u"More words"_s);
    timers.advanceMs(NoteDraftKeeper::saveDelayMs);
    // Lets the store finish its queued work, so the draft read next is the one just saved.
    store.waitForQueuedWork();
    ASSERT_TRUE(store.findDraft(correspondence, std::nullopt));
    EXPECT_EQ(store.findDraft(correspondence, std::nullopt)->bodyText, u"More words"_s);
    EXPECT_EQ(store.findDraft(correspondence, std::nullopt)->contextMatterPath, root);
    EXPECT_EQ(panel->matterFolderMenuTitle(), u"013456 - SMITH John - Estate of (matter folder)"_s);
}

TEST_F(NoteCreationPanelTest, UnparsedFolderWarnsInTheProfilesWords)
{
    const MatterContext inbox(QUrl::fromLocalFile(u"/x/Inbox"_s), QUrl::fromLocalFile(u"/x/Inbox"_s));
    auto panel = open(std::nullopt, {}, &inbox);
    EXPECT_EQ(panel->destinationText(), u"No matter number detected \u2014 saving to Inbox"_s);
    EXPECT_EQ(panel->destinationAccessibleText(), u"Warning: no matter number detected. Saving to Inbox"_s);
    // The setting is read afresh: with parsing off, the open panel drops the warning and shows the
    // folder's name alone.
    settings->setEnableMatterParsing(false);
    EXPECT_EQ(panel->destinationText(), u"Inbox"_s);
    EXPECT_EQ(Panel::folderTerm(ParsingPattern::PatternType::medical), u"Patient"_s);
}

TEST_F(NoteCreationPanelTest, AnotherFolderRequestedWhileOpenIsRefusedAndKeepsTheContent)
{
    auto panel = open();
    panel->setBodyText(u"Half-written"_s);
    // A note is the same when folder and note id both match; a slash at the end makes no
    // difference. Asking changes nothing in the body.
    EXPECT_TRUE(panel->isSameNote(context(root + u"/"_s), std::nullopt));
    EXPECT_FALSE(panel->isSameNote(context(root + u"/Correspondence"_s), std::nullopt));
    EXPECT_FALSE(panel->isSameNote(context(), QUuid::createUuid()));
    EXPECT_EQ(Panel::otherNoteRefusal(), u"Finish or cancel the open note first."_s);
    EXPECT_EQ(panel->bodyText(), u"Half-written"_s);
}

TEST_F(NoteCreationPanelTest, SnippetsExpandForThisNoteAndAppendOnALineOfTheirOwn)
{
    // With no author name {author} becomes nothing, and {unknown} stays as written because nothing
    // fills it. The snippet starts on a new line below "First".
    settings->setAuthorName({});
    auto panel = open();
    panel->setBodyText(u"First"_s);
    const Snippet snippet{QUuid::createUuid(), u"Sign-off"_s, u"{client}{author} {unknown}"_s};
    panel->appendToBody(panel->expandSnippet(snippet));
    EXPECT_EQ(panel->bodyText(), u"First\nSMITH John {unknown}"_s);
}

TEST_F(NoteCreationPanelTest, HostileInputKeepsTheLimitsAndLosesNothing)
{
    // Built by hand rather than by open(), which would put in the line-counting measurement. The
    // session's signals aren't connected here, so results are read from the panel and the store.
    session = std::make_unique<NotePanelSession>(context(), std::nullopt, NotePanelPrefill{}, store);
    Panel::Services services;
    services.settings = settings.get();
    services.clock = &clock;
    services.timers = &timers;
    services.lister = lister;
    services.listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };
    Panel panel(std::nullopt, *session, services); // the real text measurement
    panel.appear();
    panel.setSelectedNoteType(NoteType::conferenceNote());
    QStringList names;
    for (int i = 0; i < 10000; ++i)
        names.append(u"Name %1"_s.arg(i));
    panel.setAttendeesText(names.join(u", "));
    panel.setNoteDescription(u"اجتماع مع العميل 👋"_s);
    panel.setDurationText(u"1e300"_s);
    panel.setBodyText(QString(u"x"_s).repeated(50000));
    timers.advanceMs(Panel::heightDelayMs);
    EXPECT_EQ(panel.calculatedHeight(), Panel::maximumHeight);
    EXPECT_TRUE(panel.previewFileName().contains(u"اجتماع مع العميل"_s));
    EXPECT_EQ(panel.saveDisabledReason(), u"Fix the duration first"_s);
    timers.advanceMs(Panel::draftSaveDelayMs);
    // Text and names come back from the draft whole, although the height is capped and the bad
    // duration stops a save: those limits don't touch what is kept.
    const auto draft = storedDraft();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->bodyText.size(), 50000);
    EXPECT_EQ(draft->attendeesText, names.join(u", "));
    // With a readable duration in place, the submission still splits the text into all 10000
    // names.
    panel.setDurationText(u"45"_s);
    EXPECT_EQ(panel.makeSubmission().participants.attendees.size(), 10000);
}

TEST_F(NoteCreationPanelTest, PickerKeepsAHiddenTypeFromADraftAtTheEnd)
{
    settings->setHiddenNoteTypeIDs({NoteType::siteInspection().id()});
    NoteDraft draft;
    draft.contextSavePath = root;
    draft.noteTypeID = NoteType::siteInspection().id();
    draft.noteDescription = u"Site"_s;
    draft.customDate = clock.now();
    draft.updatedAt = clock.now();
    ASSERT_TRUE(store.saveDraftNow(draft));
    auto panel = open();
    // The hidden type came with the draft, so it stays selected and is added at the end of the
    // picker, while the visible types still leave it out.
    EXPECT_EQ(panel->selectedNoteType(), NoteType::siteInspection());
    EXPECT_EQ(panel->pickerNoteTypes().last(), NoteType::siteInspection());
    EXPECT_FALSE(panel->visibleNoteTypes().contains(NoteType::siteInspection()));
}

TEST_F(NoteCreationPanelTest, AttendeesLabelFollowsTheOverrideButNeverGoesBlank)
{
    auto panel = open();
    // Read before an override is set. An override of an empty string later gives the word
    // Attendees, so the field keeps a label.
    const QString profileLabel = panel->attendeesLabel();
    EXPECT_FALSE(profileLabel.isEmpty());
    settings->setAttendeesLabelOverride(u"Present"_s);
    EXPECT_EQ(panel->attendeesLabel(), u"Present"_s);
    settings->setAttendeesLabelOverride(QString());
    EXPECT_EQ(panel->attendeesLabel(), u"Attendees"_s);
}

TEST_F(NoteCreationPanelTest, WordCountSplitsAtEveryKindOfWhiteSpace)
{
    EXPECT_EQ(Panel::countWords(u""_s), 0);
    EXPECT_EQ(Panel::countWords(u" \n\t "_s), 0);
    EXPECT_EQ(Panel::countWords(u"one"_s), 1);
    // The line separator U+2028 splits words as a blank does, and in the next line an emoji
    // between blanks or at the end counts as a word.
    EXPECT_EQ(Panel::countWords(u"  a\tb\n\n\u2028c  "_s), 3);
    EXPECT_EQ(Panel::countWords(u"مرحبا بالعالم 👋"_s), 3);
}

// The editor hands over each change as the stretch it replaced: the body and its word count come
// out as if the whole text had been set, wherever the stretch cuts or joins words.
TEST_F(NoteCreationPanelTest, AnEditedStretchGivesTheBodyAndWordsOfTheWholeText)
{
    struct Case
    {
        const char *name;
        QString before;
        qsizetype position;
        qsizetype removed;
        QString inserted;
    };
    const Case cases[] = {
        {"a letter at the end of a word", u"call with agent"_s, 15, 0, u"s"_s},
        {"a space splitting a word", u"callwith agent"_s, 4, 0, u" "_s},
        {"the space between two words taken out", u"call with agent"_s, 4, 1, QString()},
        {"a word typed at the start, before a word", u"agent"_s, 0, 0, u"an"_s},
        {"a line break typed before a word", u"anagent"_s, 2, 0, u"\n"_s},
        {"a stretch of words pasted over a space", u"one two"_s, 3, 1, u" three\nfour "_s},
        {"the last word taken back", u"one two"_s, 4, 3, QString()},
        {"everything taken out", u"  one two  "_s, 0, 11, QString()},
        {"a blank typed into blanks", u"one  two"_s, 4, 0, u"\t"_s},
        {"a letter replaced by a blank", u"one-two"_s, 3, 1, u" "_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = open();
        panel->setBodyText(c.before);
        // QString::replace makes the expected text independently. editBody() gets that text with
        // the position, the removed length and the inserted length, and its word count must match
        // a full count: a space put into "callwith agent" at 4 turns two words into three.
        const QString after = QString(c.before).replace(c.position, c.removed, c.inserted);
        // Made after setBodyText(), so it counts the signal of the edit alone.
        QSignalSpy bodyChanges(panel.get(), &Panel::bodyTextChanged);
        panel->editBody(after, c.position, c.removed, c.inserted.size());
        EXPECT_EQ(panel->bodyText(), after);
        EXPECT_EQ(panel->wordCount(), Panel::countWords(after));
        EXPECT_EQ(bodyChanges.count(), 1);
        EXPECT_TRUE(panel->isDraftSavePending());
    }

    // A stretch that doesn't fit the body the panel holds: the text is taken whole.
    auto panel = open();
    panel->setBodyText(u"one two"_s);
    // Taking out 1 character and putting in 1 would leave the 7 of "one two", but the text handed
    // over has 15.
    panel->editBody(u"three four five"_s, 2, 1, 1);
    EXPECT_EQ(panel->bodyText(), u"three four five"_s);
    EXPECT_EQ(panel->wordCount(), 3);
}

} // namespace
