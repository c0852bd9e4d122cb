/*
 * Drives the panel content inside its real window with key presses, while the saver, dialogs,
 * clock and timers are fakes and the drafts go to a real file in a temporary folder. Each test
 * calls show() to open the window for one matter, types into the body or the description, and then
 * compares what the saver was asked to write, what the draft store holds and whether the window is
 * still up. Saves finish asynchronously, so tests wait for a condition before they check the
 * result. Timer delays, such as the one before a draft is written, pass only when a test advances
 * the fake timers.
 */
#include "app/panel/NotePanelContent.h"

#include "app/panel/NoteCreationWindowController.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelWindow.h"
#include "app/panel/RunningSaves.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "app/toast/NotificationWindowController.h"
#include "platform/core/TimerFactory.h"
#include "platform/desktop/AccessibilitySettings.h"
#include "tests/app/panel/FakeNoteFolderLister.h"
#include "tests/app/panel/PanelFakes.h"
#include "tests/app/toast/FakeWindowFader.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <cerrno>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

// The panel content in the real panel window, saving through a fake saver.
class NotePanelContentTest : public ::testing::Test
{
protected:
    // Wires the fakes into the controller. The services hold plain pointers to members of the
    // fixture, so the toasts have to exist before toasts.get() is handed over, and the members
    // have to outlive the controller.
    NotePanelContentTest()
    {
        matterPath = dir.mkdir(u"013456 - SMITH John - Estate of"_s);
        // Both entries carry the fake clock's day and the numbers 01 and 02, so the next free
        // number is 3, which the screenshot test waits for.
        lister->setEntries(matterPath, {u"2026-01-08 01 File Note.pdf"_s, u"2026-01-08 02 Advice.pdf"_s});
        NotificationWindowController::Environment env;
        env.timers = &timers;
        env.fader = &fader;
        env.accessibility = &accessibility;
        toasts = std::make_unique<NotificationWindowController>(env);

        NoteCreationPanel::Services panelServices;
        panelServices.settings = &settings;
        panelServices.clock = &clock;
        panelServices.timers = &timers;
        panelServices.lister = lister;
        panelServices.listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };

        NoteCreationWindowController::Services services;
        services.panelFactory = NotePanelContent::factory(panelServices, NoteCreationPanelView::defaultControls());
        services.settings = &settings;
        services.draftStore = &drafts;
        services.saver = &saver;
        services.dialogs = &dialogs;
        services.toasts = toasts.get();
        services.clock = &clock;
        // A fixed point, so the window's place does not depend on where the real mouse happens to
        // be.
        services.pointerPosition = [] { return QPoint(300, 100); };
        services.canGrantFolderAccess = [] { return false; };
        // Answers at once with no context; the tests pass their matter straight to show() instead.
        services.resolveFolder = [](const QUrl &, const MatterContextResolver::Configuration &,
                                    std::function<void(std::optional<MatterContext>)> completion) {
            completion(std::nullopt);
        };
        controller = std::make_unique<NoteCreationWindowController>(services);
        // With no animation the window has its final height at once, and a check of the height
        // can't catch it halfway.
        controller->setResizeAnimationMs(0);
    }

    // A test may end with its save still held, either by design or because an ASSERT returned
    // early. The save is released first, as the wait would otherwise run to its five-second limit,
    // and the controller goes only after the wait, while the saver and the drafts still exist.
    ~NotePanelContentTest() override
    {
        saver.release();
        RunningSaves::shared().waitForRunningSaves(QDeadlineTimer(5000));
        controller.reset();
    }

    // Opens the window with the given type as the default, which is set before the controller
    // builds the panel. A failed ASSERT in here returns from this helper only, and the calling
    // test carries on.
    void show(const NoteType &type)
    {
        settings.setDefaultNoteType(type);
        const MatterContext context(QUrl::fromLocalFile(matterPath), QUrl::fromLocalFile(matterPath), u"013456"_s,
                                    u"SMITH John"_s, u"Estate of"_s);
        controller->show(context, std::nullopt, NotePanelPrefill{},
                         [this](const SaveResult &, const SaveFeedback &) { ++completions; });
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
        // The body gets its focus from a timer, and fake timers fire only when advanced.
        timers.advanceMs(NoteCreationPanel::bodyFocusDelayMs);
    }

    // For use after show(): the result of the cast is dereferenced directly, so the controller
    // must already have its panel.
    NotePanelContent &content() const { return *qobject_cast<NotePanelContent *>(controller->panelContent()); }

    // The order of these members matters. The folder comes before the drafts file inside it, the
    // preferences before the settings that read them, and the clock before the store and the
    // timers that take it.
    testsupport::TempDir dir;
    QString matterPath;
    FakePreferenceStore defaults;
    AppSettings settings{defaults, nullptr};
    FakeClock clock{QDateTime(QDate(2026, 1, 8), QTime(10, 42, 37))};
    DraftStore drafts{dir.filePath(u"drafts.json"_s), &clock};
    FakeNoteSaver saver;
    FakePanelDialogs dialogs;
    FakeTimerFactory timers{clock};
    FakeWindowFader fader;
    FakeAccessibilitySettings accessibility;
    std::shared_ptr<FakeNoteFolderLister> lister = std::make_shared<FakeNoteFolderLister>();
    std::unique_ptr<NotificationWindowController> toasts;
    std::unique_ptr<NoteCreationWindowController> controller;
    int completions = 0;
};

TEST_F(NotePanelContentTest, OpensFocusedAtItsHeightAndSavesWithCtrlReturn)
{
    show(NoteType::telephoneAttendance());
    EXPECT_EQ(QApplication::focusWidget(), content().view().bodyTextView());
    EXPECT_EQ(controller->window()->height(), 699);

    QTest::keyClicks(content().view().bodyTextView(), u"Agent rang."_s);
    QLineEdit *description = content().view().descriptionField();
    // Leaves the body on purpose, so that Ctrl+Return is shown to save from the description field
    // too.
    description->setFocus();
    QTest::keyClicks(description, u"Call with agent"_s);
    QTest::keyClick(description, Qt::Key_Return, Qt::ControlModifier);
    // A request alone is not enough: the saver receives it while the save is still running, so the
    // wait also covers the session's handling of the result.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !saver.requests().isEmpty() && !controller->session()->isSaving(); }));
    const NoteSaveRequest request = saver.requests().first();
    EXPECT_EQ(request.note.noteDescription, u"Call with agent"_s);
    EXPECT_EQ(request.note.bodyText, u"Agent rang."_s);
    // Saved: the window has closed and left no draft behind.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !controller->window()->isVisible(); }));
    // Goes well past the draft delay. A draft timer left armed by the typing would fire here and
    // bring the draft back.
    timers.advanceMs(5000);
    EXPECT_FALSE(drafts.findDraft(matterPath, std::nullopt));
}

TEST_F(NotePanelContentTest, CancelWhileSavingDoesNothingAndTheDraftStays)
{
    show(NoteType::fileNote());
    QTest::keyClicks(content().view().bodyTextView(), u"Words"_s);
    // Lets the draft fall due before the save starts, so there is one to find later.
    timers.advanceMs(NoteCreationPanel::draftSaveDelayMs);
    // The held saver gives no answer, which keeps the session in its saving state while Escape is
    // pressed.
    saver.hold();
    QTest::keyClick(content().view().bodyTextView(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(controller->session()->isSaving());
    QTest::keyClick(content().view().bodyTextView(), Qt::Key_Escape);
    EXPECT_FALSE(content().view().openConfirmation());
    EXPECT_TRUE(controller->window()->isVisible());
    // On disk, though offered to no other panel while its save runs.
    drafts.waitForQueuedWork();
    // A second store on the same file shows what is really on disk, while the panel's own store is
    // the one that knows of the hold. The queued write has to be finished before the file is read.
    EXPECT_TRUE(DraftStore(drafts.filePath(), &clock).findDraft(matterPath, std::nullopt));
    EXPECT_TRUE(drafts.isHeldBySave(matterPath, std::nullopt));
    saver.release();
}

TEST_F(NotePanelContentTest, ClosingTheWindowFlushesThePendingDraft)
{
    show(NoteType::fileNote());
    QTest::keyClicks(content().view().bodyTextView(), u"Half a thought"_s);
    // No timer has been advanced since the typing, so only the closing can have written the draft.
    controller->window()->close();
    const auto draft = drafts.findDraft(matterPath, std::nullopt);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->bodyText, u"Half a thought"_s);
    EXPECT_TRUE(content().panel().hasDisappeared());
}

// Saving at once after typing, before the draft is due, into a folder that refuses the note: the
// draft is on disk as soon as the save has failed, whatever the failure, and stays there until a
// save succeeds.
TEST_F(NotePanelContentTest, AFailedSaveWritesTheDraftAtOnceAndKeepsItUntilASaveSucceeds)
{
    struct Case
    {
        const char *name;
        SaveError error;
        // Added to what the earlier cases typed, since the panel keeps its text after a failure.
        // That is why the later pieces begin with a space.
        QString typed;
    } cases[] = {
        {"read-only folder", SaveError::readOnlyFolder(), u"Rang the agent."_s},
        {"vanished folder", SaveError::folderMissing(), u" Left a message."_s},
        {"disk full", SaveError::fileWriteFailed(FileError::posix(ENOSPC)), u" Will call back."_s},
    };
    show(NoteType::fileNote());
    QWidget *body = content().view().bodyTextView();
    QString expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClicks(body, c.typed);
        expected += c.typed;
        // Queued before the key press, as the saver takes its answer from here; with nothing
        // queued the save succeeds, as at the end of this test.
        saver.queue(SaveResult(c.error));
        // Requests pile up over the cases, so a new one is recognised by the count going up.
        // Waiting for isSaving() alone could pass before the save had begun.
        const int before = int(saver.requests().size());
        QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return int(saver.requests().size()) > before && !controller->session()->isSaving(); }));
        // No timer has run: only the failure can have written it.
        const auto draft = drafts.findDraft(matterPath, std::nullopt);
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->bodyText, expected);
        if (!dialogs.alerts.isEmpty())
            dialogs.alerts.takeLast().respond(SaveFailureAlert::Button::cancel);
        // Time passing must not remove the draft either.
        timers.advanceMs(5000);
        EXPECT_TRUE(drafts.findDraft(matterPath, std::nullopt));
        EXPECT_TRUE(controller->window()->isVisible());
    }

    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !controller->window()->isVisible(); }));
    // The three pieces arrive as one text: "Rang the agent. Left a message. Will call back."
    EXPECT_EQ(saver.requests().last().note.bodyText, expected.trimmed());
    drafts.waitForQueuedWork();
    EXPECT_FALSE(drafts.findDraft(matterPath, std::nullopt));
}

// Pictures of the panel in its window for a person to look at; written only when asked for.
TEST_F(NotePanelContentTest, Screenshots)
{
    // The folder has to exist already: saving a picture creates no directories and returns false,
    // which fails the test.
    const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUILLANE_SCREENSHOT_DIR to write screenshots";
    settings.setOutputFormat(OutputFormat::both);
    show(NoteType::telephoneAttendance());
    NoteCreationPanel &panel = content().panel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel.previewIncrement() == 3; }));
    panel.setNoteDescription(u"Call with agent"_s);
    panel.setTelephoneNumber(u"0400 123 456"_s);
    panel.setCallDirection(CallDirection::outgoing);
    panel.setCounterparty(u"Jane Smith (agent)"_s);
    panel.setDurationText(u"14"_s);
    panel.setBodyText(u"Agent rang about the **settlement** date.\n\n- Buyer wants *early* access\n- Keys on Friday"_s);
    // The panel adapts its height to the text after a delay on the fake timers; the real wait
    // after it lets the window lay out and paint.
    timers.advanceMs(NoteCreationPanel::heightDelayMs);
    QTest::qWait(100);
    ASSERT_TRUE(controller->window()->grab().save(folder + u"/window-telephone.png"_s));

    panel.setSelectedNoteType(NoteType::conferenceNote());
    panel.setNoteDescription(u"Conference re estate"_s);
    panel.setAttendeesText(u"John Smith; Ann Lee; counsel"_s);
    panel.setDurationText(u"1:05"_s);
    QTest::qWait(100);
    ASSERT_TRUE(controller->window()->grab().save(folder + u"/window-meeting.png"_s));
}

} // namespace
