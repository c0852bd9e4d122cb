/*
 * Drives a NoteCreationWindowController through its public calls and its session's signals, with
 * fakes standing in for the saver, dialogs, settings storage, clock and timers. A test opens a
 * panel with shown(), speaks for its content through callbacks, and reads the outcome from the
 * window, the fake saver's requests, the dialogs asked for, the toasts and the completions list.
 * Saves run on a worker and their results come back through the main thread's event loop, so a
 * test waits for them with waitUntil; hold() and release() on the saver fix the moment a save
 * ends. Delays of the controller pass only when a test advances the fake timers. Some tests need
 * real folders, and two need a share that can be made to stop answering.
 */
#include "app/panel/NoteCreationWindowController.h"
#include "app/panel/NotePanelGeometry.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelSizeStore.h"
#include "app/panel/NotePanelWindow.h"
#include "app/panel/RunningSaves.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "app/storage/RecentMatterFolders.h"
#include "app/toast/NotificationView.h"
#include "app/toast/NotificationWindowController.h"
#include "platform/core/OwnThreadRunner.h"
#include "platform/core/TimerFactory.h"
#include "platform/desktop/AccessibilitySettings.h"
#include "tests/app/panel/PanelFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>

#include <QLabel>
#include <QScreen>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cerrno>

#include <gtest/gtest.h>

using namespace quillane;
using Button = SaveFailureAlert::Button;

namespace {

// The fixture owns everything the controller points to, so a controller must go before the members
// it was given. Each test gets a fresh fixture, but RunningSaves and OwnThreadRunner are shared by
// the whole process: what one test leaves running there, the next one would count.
class NoteCreationWindowControllerTest : public ::testing::Test
{
protected:
    // Both folders are really made on disk, because resolving a folder and looking for a dialog's
    // start folder work on the file system. The members are all initialised before this body runs,
    // so their addresses can go into the toast environment.
    NoteCreationWindowControllerTest()
    {
        matterPath = dir.mkdir(QStringLiteral("013456 - SMITH John - Estate of"));
        savePath = dir.mkdir(QStringLiteral("013456 - SMITH John - Estate of/Correspondence"));
        context = MatterContext(QUrl::fromLocalFile(matterPath), QUrl::fromLocalFile(savePath),
                                QStringLiteral("013456"), QStringLiteral("SMITH John"), QStringLiteral("Estate of"));
        NotificationWindowController::Environment env;
        env.timers = &timers;
        env.fader = &fader;
        env.accessibility = &accessibility;
        toasts = std::make_unique<NotificationWindowController>(env);
    }

    ~NoteCreationWindowControllerTest() override
    {
        // Released first: a save still held would never end, and the wait below would use up its
        // five seconds.
        saver.release();
        // A save still on its worker must not outlive the fake saver.
        RunningSaves::shared().waitForRunningSaves(QDeadlineTimer(5000));
        // The controller goes while the fakes it holds pointers to are still alive.
        controller.reset();
    }

    // Builds the controller without opening a panel. A controller from an earlier call is
    // destroyed once the new one exists, so references returned before are no longer valid.
    NoteCreationWindowController &make()
    {
        NoteCreationWindowController::Services services;
        // Stands in for the real panel content: it notes what the window passed in and keeps the
        // session, through which callbacks later speaks. The content is returned without a parent,
        // and the window takes it as its child.
        services.panelFactory = [this](const std::optional<RecentNote> &note, NotePanelSession &session) {
            factoryNote = note;
            callbacks.session = &session;
            factorySession = &session;
            auto *content = new QWidget;
            auto *layout = new QVBoxLayout(content);
            layout->addWidget(new QLabel(QStringLiteral("Panel content")));
            return content;
        };
        services.settings = &settings;
        services.draftStore = &drafts;
        services.saver = &saver;
        services.dialogs = &dialogs;
        services.toasts = toasts.get();
        services.clock = &clock;
        services.timers = &timers;
        // The pointer, the grant and the file stamp are read through lambdas at the time of the
        // call, so a test can change the members even after the controller is built.
        services.pointerPosition = [this] { return pointer; };
        services.canGrantFolderAccess = [this] { return canGrant; };
        services.editedNoteFiles = [this](const RecentNote &) { return editedFiles; };
        // Resolves on the calling thread and calls the completion before returning. That is why
        // tests can check the new context or the toast right after answering a folder dialog,
        // without waiting.
        services.resolveFolder = [](const QUrl &url, const MatterContextResolver::Configuration &configuration,
                                    std::function<void(std::optional<MatterContext>)> completion) {
            completion(MatterContextResolver(configuration).resolve(url));
        };
        controller = std::make_unique<NoteCreationWindowController>(services);
        // With no animation a change of height is complete when growToFit returns; the tests about
        // the animation set a duration themselves.
        controller->setResizeAnimationMs(0);
        return *controller;
    }

    // Opens a panel on the current context, so a test that needs another one sets context first.
    // Whatever the opener is told is added to completions, which isn't cleared here: loops over
    // several cases clear it themselves.
    NoteCreationWindowController &shown(const std::optional<RecentNote> &note = std::nullopt)
    {
        make().show(context, note, NotePanelPrefill{}, [this](const SaveResult &result, const SaveFeedback &feedback) {
            completions.append({result, feedback});
        });
        return *controller;
    }

    // A submission with fixed values. The author and firm are not part of it: the controller adds
    // them from the settings.
    NotePanelSubmission submission() const
    {
        NotePanelSubmission s;
        s.noteType = NoteType::telephoneAttendance();
        s.description = QStringLiteral("Call with agent");
        s.bodyText = QStringLiteral("Discussed the sale.");
        s.createdAt = QDateTime(QDate(2026, 1, 8), QTime(14, 30));
        s.outputFormat = OutputFormat::pdf;
        return s;
    }

    // Saves and waits for the result to come back to the main thread.
    void saveAndWait(const std::optional<SaveResult> &result = std::nullopt)
    {
        // A queued result is the saver's answer to the next save. Without one the fake saver
        // succeeds with saved.pdf in the save folder.
        if (result)
            saver.queue(*result);
        // The saver's list grows over the whole test, so a new save is recognised by a higher
        // count and not by a fixed number.
        const int before = int(saver.requests().size());
        callbacks.save(submission());
        // Both halves are needed: the count shows that the save reached the saver, and the session
        // shows that its result was applied on this thread. A failed ASSERT here leaves only this
        // helper, and the calling test goes on.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return int(saver.requests().size()) > before && !controller->session()->isSaving(); }));
    }

    // The draft of the panel's folder as the next start finds it: the store of this run offers none
    // while a save of it runs.
    std::optional<NoteDraft> draftAtNextStart()
    {
        // Writes may still be queued in this run's store, so they are finished before a second
        // store reads the same file.
        drafts.waitForQueuedWork();
        return DraftStore(drafts.filePath()).findDraft(savePath, std::nullopt);
    }

    QRect screenVisible() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    testsupport::TempDir dir;
    QString matterPath;
    QString savePath;
    // What shown() opens the panel for. Some tests replace it before they open one.
    MatterContext context;
    // Declared before the settings that read from it, as the clock is before the timers: members
    // are built in this order and destroyed in reverse.
    FakePreferenceStore defaults;
    AppSettings settings{defaults, nullptr};
    DraftStore drafts{dir.filePath(QStringLiteral("drafts.json"))};
    FakeNoteSaver saver;
    FakePanelDialogs dialogs;
    FakeClock clock;
    FakeTimerFactory timers{clock};
    FakeWindowFader fader;
    FakeAccessibilitySettings accessibility;
    std::unique_ptr<NotificationWindowController> toasts;
    // Where the pointer is when the panel opens; the window is placed near it.
    QPoint pointer{300, 100};
    // Whether the user could be asked to grant access to a folder; only then may an alert offer
    // that button.
    bool canGrant = false;
    // The stamp the controller is given for the files of a note being edited. The tests only
    // compare it with the one sent along in a save request.
    NoteFilesStamp editedFiles{{NoteFilesStamp::File{true, 1, 2, 3, 4}}};

    std::unique_ptr<NoteCreationWindowController> controller;
    std::optional<RecentNote> factoryNote;
    // What the content asks of its window, through the session it was given.
    struct Requests
    {
        // Turns null when the session is destroyed with its controller, so the calls below then do
        // nothing instead of reaching a deleted object.
        QPointer<NotePanelSession> session;
        void save(const NotePanelSubmission &submission) const
        {
            if (session)
                emit session->saveRequested(submission);
        }
        void cancel() const
        {
            if (session)
                emit session->cancelRequested();
        }
        void heightChange(int height) const
        {
            if (session)
                emit session->heightChangeRequested(height);
        }
    } callbacks;
    // Only for comparing with the controller's own session; unlike the QPointer above it isn't
    // cleared when the session goes.
    NotePanelSession *factorySession = nullptr;
    // What the opener was told, in order: the result of a save and the feedback that goes with it.
    QList<std::pair<SaveResult, SaveFeedback>> completions;
};

// --- The window -------------------------------------------------------------------------------

TEST_F(NoteCreationWindowControllerTest, opensAFloatingToolWindowByThePointer)
{
    auto &c = shown();
    NotePanelWindow *w = c.window();
    EXPECT_TRUE(w->isVisible());
    const Qt::WindowFlags flags = w->windowFlags();
    // The window type is a set of overlapping bits, and Qt::Tool shares some with other types.
    // Masking and comparing for equality tells a tool window from, say, a dialog, which a plain
    // bit test would not.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    // The panel takes the focus as it opens, so the user can type at once.
    EXPECT_FALSE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(w->size(), QSize(520, 380));
    // The size it opens at is also the smallest allowed. The width has an upper limit of 760 as
    // well.
    EXPECT_EQ(w->minimumSize(), QSize(520, 380));
    EXPECT_EQ(w->maximumWidth(), 760);
    // The expected place comes from the same geometry helper, so this checks that the right size,
    // pointer and screen area go into it, not the placing rule itself.
    EXPECT_EQ(w->pos(), NotePanelGeometry::positionNearPointer(QSize(520, 380), pointer, screenVisible()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New File Note \u2014 013456 SMITH John"));
    EXPECT_EQ(w->accessibleName(), w->windowTitle());
    EXPECT_EQ(factorySession, c.session());
    EXPECT_EQ(c.panelContent()->parentWidget(), w);
    EXPECT_FALSE(c.session()->hasManualSize());
}

TEST_F(NoteCreationWindowControllerTest, opensAtARememberedSizeCutToTheScreen)
{
    const QRect visible = screenVisible();
    // Set before shown(), because the remembered size is read as the panel opens. 700 lies between
    // the limits of 520 and 760 and is kept; 5000 is more than the screen has.
    defaults.setReal(NotePanelSizeStore::widthKey, 700);
    defaults.setReal(NotePanelSizeStore::heightKey, 5000);
    auto &c = shown();
    // The height is cut to the screen's available height less 20: on an area 800 high, 5000
    // becomes 780.
    EXPECT_EQ(c.window()->size(), QSize(700, visible.height() - 20));
    EXPECT_TRUE(c.session()->hasManualSize());
    // The content's height requests don't apply while a size is remembered.
    c.growToFit(400);
    EXPECT_EQ(c.window()->height(), visible.height() - 20);
}

TEST_F(NoteCreationWindowControllerTest, aRememberedWidthOver760IsForgotten)
{
    // 800 is over the limit of 760. The width isn't cut to fit: the whole pair is dropped, along
    // with the height of 500 that would have been fine by itself, and the panel opens at 520 x
    // 380.
    defaults.setReal(NotePanelSizeStore::widthKey, 800);
    defaults.setReal(NotePanelSizeStore::heightKey, 500);
    auto &c = shown();
    EXPECT_EQ(c.window()->size(), QSize(520, 380));
    // The stored values are erased too, so the next panel doesn't meet them again.
    EXPECT_FALSE(defaults.contains(NotePanelSizeStore::widthKey));
    EXPECT_FALSE(defaults.contains(NotePanelSizeStore::heightKey));
    EXPECT_FALSE(c.session()->hasManualSize());
}

TEST_F(NoteCreationWindowControllerTest, growsWithItsTopEdgeFixedUntilTheUserResizes)
{
    auto &c = shown();
    const QRect before = c.window()->geometry();
    // The extra 70 points, from 380 to 450, are added at the bottom: the top left corner stays
    // where it was.
    c.growToFit(450);
    EXPECT_EQ(c.window()->geometry(), QRect(before.topLeft(), QSize(520, 450)));

    // A drag that ends within a point of where it began changes nothing.
    c.windowWillStartLiveResize();
    // The session is told of a manual size as soon as the drag begins, and it is taken back at the
    // end when the size hasn't changed.
    EXPECT_TRUE(c.session()->hasManualSize());
    c.windowDidEndLiveResize();
    EXPECT_FALSE(c.userHasResized());
    EXPECT_FALSE(c.session()->hasManualSize());
    EXPECT_FALSE(defaults.contains(NotePanelSizeStore::widthKey));

    // A real drag is remembered and stops the automatic height.
    c.windowWillStartLiveResize();
    // Stands for the drag itself: 520 x 380 becomes 600 x 500 between the start and the end of the
    // resize, and the end stores the new size.
    c.window()->resize(600, 500);
    c.windowDidEndLiveResize();
    EXPECT_TRUE(c.userHasResized());
    EXPECT_EQ(defaults.real(NotePanelSizeStore::widthKey), 600.0);
    EXPECT_EQ(defaults.real(NotePanelSizeStore::heightKey), 500.0);
    // 420 lies within the limits, so only the user's own size can be the reason that nothing
    // changes.
    c.growToFit(420);
    EXPECT_EQ(c.window()->size(), QSize(600, 500));
}

TEST_F(NoteCreationWindowControllerTest, resizesByDraggingAnEdge)
{
    auto &c = shown();
    NotePanelWindow *w = c.window();
    // Two points inside the right edge and halfway down, at (518, 190) for a panel of 520 x 380:
    // near enough to the edge to resize, and far from the corners, so only the width changes.
    const QPoint edge(w->width() - 2, w->height() / 2);
    QTest::mousePress(w, Qt::LeftButton, {}, edge);
    // The press alone starts the resize; no movement is needed for it to count.
    EXPECT_TRUE(c.userHasResized());
    // The move is built by hand so that it carries the left button as held down. Its own button is
    // NoButton, as Qt has it for moves, and the global position goes along for code that measures
    // on the screen.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(80, 0)), QPointF(w->mapToGlobal(edge + QPoint(80, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, edge + QPoint(80, 0));
    // 520 and the 80 points dragged make 600, which is also stored once the button is released.
    EXPECT_EQ(w->width(), 600);
    EXPECT_EQ(defaults.real(NotePanelSizeStore::widthKey), 600.0);
}

TEST_F(NoteCreationWindowControllerTest, movesWhenItsBackgroundIsDragged)
{
    auto &c = shown();
    NotePanelWindow *w = c.window();
    const QPoint start = w->pos();
    // The placeholder's label takes no clicks: the press reaches the window.
    QWidget *label = c.panelContent()->findChild<QLabel *>();
    // A point in the label, given in the window's coordinates, since the events are sent to the
    // window itself.
    const QPoint at = label->mapTo(w, QPoint(5, 5));
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    // The global position is worked out before the event is sent, while the window is still in its
    // old place.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(40, 25)), QPointF(w->mapToGlobal(at + QPoint(40, 25))),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at + QPoint(40, 25));
    // The window moves by just the distance dragged and keeps its size, and the drag isn't taken
    // for a resize by the user.
    EXPECT_EQ(w->pos(), start + QPoint(40, 25));
    EXPECT_EQ(w->size(), QSize(520, 380));
    EXPECT_FALSE(c.userHasResized());
}

TEST_F(NoteCreationWindowControllerTest, liveResizeIsIgnoredWhileItsOwnAnimationRuns)
{
    auto &c = shown();
    // Ten seconds, so the animation is sure to be running still when the resize calls come.
    c.setResizeAnimationMs(10'000);
    c.growToFit(500);
    ASSERT_TRUE(c.isProgrammaticResize());
    // The window's own growth could look like a resize by the user. If these calls counted during
    // the animation, a height the content asked for would be stored as the user's choice and the
    // automatic height would stop.
    c.windowWillStartLiveResize();
    c.windowDidEndLiveResize();
    EXPECT_FALSE(c.userHasResized());
    EXPECT_FALSE(defaults.contains(NotePanelSizeStore::widthKey));
}

// The height is animated from wherever the window is: a panel the user drags while it grows stays
// where it was put.
TEST_F(NoteCreationWindowControllerTest, aPanelMovedWhileItGrowsStaysWhereItWasPut)
{
    auto &c = shown();
    c.setResizeAnimationMs(1000);
    const QRect before = c.window()->geometry();
    c.growToFit(500);
    auto *animation = c.findChild<QVariantAnimation *>();
    // The animation is a child of the controller, and so can be found and stepped by hand instead
    // of waited for.
    ASSERT_NE(animation, nullptr);
    // 60 to the left and 25 down from where the growth began. An animation of the whole geometry
    // would pull the window back from here.
    const QPoint put = before.topLeft() + QPoint(-60, 25);
    c.window()->move(put);
    // Halfway through the 1000 ms. Only that the panel has grown is checked, so the test doesn't
    // depend on the curve of the animation.
    animation->setCurrentTime(500);
    EXPECT_EQ(c.window()->pos(), put);
    EXPECT_GT(c.window()->height(), before.height());
    animation->setCurrentTime(1000);
    // At its end the animation has reached the full height, and the corner is still where the user
    // put it.
    EXPECT_EQ(c.window()->geometry(), QRect(put, QSize(520, 500)));
}

TEST_F(NoteCreationWindowControllerTest, resetKeepsTheCentreAndForgetsTheSize)
{
    defaults.setReal(NotePanelSizeStore::widthKey, 700);
    defaults.setReal(NotePanelSizeStore::heightKey, 450);
    auto &c = shown();
    // At x = 100 and 700 wide, the panel has its centre at 450.
    c.window()->move(100, 40);
    c.resetPanelSize();
    // A width of 520 around the centre at 450 starts at 450 - 260 = 190. The top edge and the
    // height of 450 stay as they are.
    EXPECT_EQ(c.window()->geometry(), QRect(190, 40, 520, 450));
    EXPECT_FALSE(defaults.contains(NotePanelSizeStore::widthKey));
    EXPECT_FALSE(c.session()->hasManualSize());
    // With the size forgotten the automatic height works again, and may also make the panel lower:
    // from 450 to 400.
    c.growToFit(400);
    EXPECT_EQ(c.window()->height(), 400);
}

TEST_F(NoteCreationWindowControllerTest, aPanelOnAVanishedScreenMovesOntoAVisibleOne)
{
    auto &c = shown();
    // Far outside the screen, as when the monitor the panel stood on is unplugged.
    c.window()->move(5000, 3000);
    c.keepOnVisibleScreen();
    const QRect visible = screenVisible();
    EXPECT_TRUE(visible.contains(c.window()->geometry())) << c.window()->geometry().x();
}

TEST_F(NoteCreationWindowControllerTest, refusesToCloseWhileSavingOrPreparing)
{
    auto &c = shown();
    // While a save is being prepared nothing has reached the saver yet, but both ways of closing,
    // the content's cancel and requestClose, must already be refused.
    c.session()->setPreparingSave(true);
    callbacks.cancel();
    EXPECT_FALSE(c.requestClose());
    EXPECT_TRUE(c.window()->isVisible());
    c.session()->setPreparingSave(false);

    saver.hold();
    callbacks.save(submission());
    // The session is saving as soon as the request is made, before the worker has begun, so there
    // is no gap in which the panel could be closed.
    EXPECT_TRUE(c.session()->isSaving());
    EXPECT_FALSE(c.requestClose());
    callbacks.cancel();
    EXPECT_TRUE(c.window()->isVisible());
    saver.release();
    // Nobody asks again here: the panel closes by itself when the save succeeds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c.window()->isVisible(); }));

    // Closing forgets the opener: nothing reaches it afterwards.
    EXPECT_EQ(completions.size(), 1);
    EXPECT_FALSE(c.editingNote().has_value());
}

TEST_F(NoteCreationWindowControllerTest, cancelClosesAnIdlePanel)
{
    auto &c = shown();
    bool closed = false;
    QObject::connect(&c, &NoteCreationWindowController::closed, [&] { closed = true; });
    callbacks.cancel();
    EXPECT_FALSE(c.window()->isVisible());
    // The signal is waited for and not checked at once, as it may come after the window is hidden.
    EXPECT_TRUE(testsupport::waitUntil([&] { return closed; }));
    // The opener hears of saves only; a cancelled panel tells it nothing.
    EXPECT_TRUE(completions.isEmpty());
}

TEST_F(NoteCreationWindowControllerTest, aNewContextRetitlesTheWindow)
{
    auto &c = shown();
    // Another matter whose notes are saved in the matter folder itself, and which has no
    // description.
    MatterContext other(QUrl::fromLocalFile(matterPath), QUrl::fromLocalFile(matterPath), QStringLiteral("013999"),
                        QStringLiteral("JONES Mary"), std::nullopt);
    c.session()->changeContext(other);
    // The title may follow the change of context through the event loop, so it gets time to
    // arrive.
    EXPECT_TRUE(testsupport::waitUntil([&] { return c.window()->windowTitle().contains(QStringLiteral("013999")); }));
}

// --- Saving -----------------------------------------------------------------------------------

TEST_F(NoteCreationWindowControllerTest, aSuccessfulSaveFinishesThePanel)
{
    auto &c = shown();
    // Stands for the draft the panel's content would have kept while the user typed.
    NoteDraft draft;
    draft.contextSavePath = savePath;
    draft.bodyText = QStringLiteral("typed");
    draft.updatedAt = QDateTime::currentDateTime();
    ASSERT_TRUE(drafts.saveDraftNow(draft));
    // Without this check the draft's absence after the save would prove nothing.
    ASSERT_TRUE(drafts.findDraft(savePath, std::nullopt).has_value());
    settings.setAuthorName(QStringLiteral("Jane Citizen"));
    // An empty firm name must reach the note as no firm at all, not as an empty text.
    settings.setFirmName(QString());

    saveAndWait();
    ASSERT_EQ(completions.size(), 1);
    const auto &[result, feedback] = completions.first();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), QUrl::fromLocalFile(savePath + QStringLiteral("/saved.pdf")));
    EXPECT_EQ(feedback.context->saveURL, context.saveURL);
    // The panel is closed after the save, so the frame it had goes to the opener with the
    // feedback.
    EXPECT_TRUE(feedback.panelFrame.has_value());
    EXPECT_FALSE(c.window()->isVisible());
    EXPECT_TRUE(c.session()->didFinishSave());
    // The draft is removed by work queued in the store, which has to finish before looking.
    drafts.waitForQueuedWork();
    EXPECT_FALSE(drafts.findDraft(savePath, std::nullopt).has_value());
    // The matter folder is remembered as recent, not the subfolder the note was saved in.
    EXPECT_EQ(RecentMatterFolders::load(defaults).value(0), QUrl::fromLocalFile(matterPath));

    const NoteSaveRequest request = saver.requests().first();
    EXPECT_EQ(request.note.author, QStringLiteral("Jane Citizen"));
    EXPECT_EQ(request.note.firmName, std::nullopt);
    EXPECT_EQ(request.saveFolder, context.saveURL);
    EXPECT_FALSE(request.replacement.has_value());
    // Only a replaced note has an old name to forget.
    EXPECT_TRUE(saver.forgotten.isEmpty());
}

TEST_F(NoteCreationWindowControllerTest, theSettingsAreTakenBeforeTheSaveLeaves)
{
    shown();
    settings.setAuthorName(QStringLiteral("Before"));
    saver.hold();
    callbacks.save(submission());
    // The save is on its way but held, so a worker that read the settings late would pick up this
    // name.
    settings.setAuthorName(QStringLiteral("After"));
    saver.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return completions.size() == 1; }));
    EXPECT_EQ(saver.requests().first().note.author, QStringLiteral("Before"));
}

TEST_F(NoteCreationWindowControllerTest, savingTwiceQuicklyStartsOneSave)
{
    auto &c = shown();
    saver.hold();
    callbacks.save(submission());
    // Comes before the first save can have ended: the session is already saving, and this request
    // is dropped, not queued.
    callbacks.save(submission());
    ASSERT_TRUE(testsupport::waitUntil([&] { return saver.running() == 1; }));
    saver.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c.window()->isVisible(); }));
    EXPECT_EQ(saver.requests().size(), 1);
    EXPECT_EQ(completions.size(), 1);
}

TEST_F(NoteCreationWindowControllerTest, everySaveErrorTakesItsRoute)
{
    // The route depends on whether the user can settle the problem from the panel. A folder
    // problem or a changed note raises an alert, while other errors go to the opener. Access is
    // offered only when it was refused and a grant is possible: a missing folder never gets that
    // button, even where granting works.
    struct Case
    {
        const char *name;
        SaveError error;
        bool canGrant;
        QList<Button> buttons; // empty: reported to the opener instead
    } cases[] = {
        {"folder missing", SaveError::folderMissing(), false, {Button::saveElsewhere, Button::cancel}},
        {"read-only", SaveError::readOnlyFolder(), false, {Button::saveElsewhere, Button::cancel}},
        {"refused, no grant here", SaveError::permissionDenied(), false, {Button::saveElsewhere, Button::cancel}},
        {"refused, grant possible",
         SaveError::permissionDenied(),
         true,
         {Button::allowAccess, Button::saveElsewhere, Button::cancel}},
        {"folder missing, grant possible", SaveError::folderMissing(), true, {Button::saveElsewhere, Button::cancel}},
        {"pdf", SaveError::pdfGenerationFailed(QStringLiteral("Font missing")), false, {}},
        {"write", SaveError::fileWriteFailed(FileError::posix(ENOSPC)), false, {}},
        {"context", SaveError::invalidContext(), false, {}},
        {"unreadable", SaveError::folderUnreadable(), false, {}},
        {"note changed on disk",
         SaveError::noteChanged(),
         false,
         {Button::saveAsNewNote, Button::replaceNote, Button::cancel}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The controller reads this when the save fails, to choose the alert's buttons.
        canGrant = k.canGrant;
        dialogs.alerts.clear();
        completions.clear();
        auto &c = shown();
        saveAndWait(SaveResult(k.error));
        // No failure closes the panel, and Save works again at once.
        EXPECT_TRUE(c.window()->isVisible());
        EXPECT_FALSE(c.session()->isSaving());
        EXPECT_FALSE(c.session()->didFinishSave());
        if (k.buttons.isEmpty()) {
            EXPECT_TRUE(dialogs.alerts.isEmpty());
            ASSERT_EQ(completions.size(), 1);
            // The error arrives unchanged, with the context the save was for, and the panel stays
            // open behind it.
            EXPECT_EQ(completions.first().first.error(), k.error);
            EXPECT_EQ(completions.first().second.context->saveURL, context.saveURL);
        } else {
            EXPECT_TRUE(completions.isEmpty());
            ASSERT_EQ(dialogs.alerts.size(), 1);
            const SaveFailureAlert &alert = dialogs.alerts.first().alert;
            EXPECT_EQ(alert.message, k.error.errorDescription());
            EXPECT_EQ(alert.informativeText, k.error.recoverySuggestion());
            EXPECT_EQ(alert.buttons, k.buttons);
        }
        // Ends this case's panel before the next one's answers are set up.
        controller.reset();
    }
}

TEST_F(NoteCreationWindowControllerTest, grantedAccessRetriesWithoutOfferingItAgain)
{
    canGrant = true;
    auto &c = shown();
    saveAndWait(SaveResult(SaveError::permissionDenied()));
    ASSERT_EQ(dialogs.alerts.size(), 1);
    dialogs.alerts.first().respond(Button::allowAccess);
    // This dialog is there at once, with no wait for a look at the folder: it starts in the folder
    // that refused, whatever its state.
    ASSERT_EQ(dialogs.folders.size(), 1);
    EXPECT_EQ(dialogs.folders.first().request.title, QStringLiteral("Allow Quillane to Save Here"));
    EXPECT_EQ(dialogs.folders.first().request.prompt, QStringLiteral("Allow"));
    EXPECT_EQ(dialogs.folders.first().request.startFolder, savePath);

    // Queued before the answer, because choosing the folder starts the second save straight away.
    saver.queue(SaveResult(SaveError::permissionDenied()));
    dialogs.folders.first().respond(QUrl::fromLocalFile(savePath));
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialogs.alerts.size() == 2 && !c.session()->isSaving(); }));
    // A grant is still possible here, but it has just been tried without success. Offering it
    // again could send the user round in circles.
    EXPECT_EQ(dialogs.alerts[1].alert.buttons, (QList<Button>{Button::saveElsewhere, Button::cancel}));
    EXPECT_EQ(saver.requests().size(), 2);
}

TEST_F(NoteCreationWindowControllerTest, declinedAccessAndCancelChangeNothing)
{
    canGrant = true;
    auto &c = shown();
    saveAndWait(SaveResult(SaveError::permissionDenied()));
    dialogs.alerts.first().respond(Button::allowAccess);
    // No folder stands for a dialog the user dismissed.
    dialogs.folders.first().respond(std::nullopt);
    saveAndWait(SaveResult(SaveError::folderMissing()));
    dialogs.alerts.last().respond(Button::cancel);
    QCoreApplication::processEvents();
    // These are the two saves the test itself asked for: neither the declined dialog nor the
    // cancelled alert started another.
    EXPECT_EQ(saver.requests().size(), 2);
    EXPECT_TRUE(c.window()->isVisible());
    EXPECT_EQ(c.session()->context().saveURL, context.saveURL);
}

TEST_F(NoteCreationWindowControllerTest, anotherFolderIsUsedExactlyAsChosen)
{
    const QString elsewhere = dir.mkdir(QStringLiteral("013456 - SMITH John - Estate of/Drafts"));
    auto &c = shown();
    // Compared at the end: saving elsewhere must not leave a draft behind under either folder.
    const int draftsBefore = int(drafts.allDrafts().size());
    saveAndWait(SaveResult(SaveError::readOnlyFolder()));
    dialogs.alerts.first().respond(Button::saveElsewhere);
    // Waited for, because the dialog opens only after its start folder has been looked for on
    // another thread.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialogs.folders.isEmpty(); }));
    ASSERT_EQ(dialogs.folders.size(), 1);
    const auto &request = dialogs.folders.first().request;
    EXPECT_EQ(request.title, QStringLiteral("Choose Where to Save"));
    EXPECT_EQ(request.message, QStringLiteral("Choose the folder to save this note in."));
    EXPECT_EQ(request.prompt, QStringLiteral("Save Here"));
    EXPECT_EQ(request.startFolder, savePath);
    EXPECT_TRUE(request.canCreateFolders);

    // After a failed save the choice leads straight to a new save, with nothing more for the user
    // to press.
    dialogs.folders.first().respond(QUrl::fromLocalFile(elsewhere));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !completions.isEmpty(); }));
    // The folder is taken literally: the note goes into Drafts and isn't sent on to
    // Correspondence, and it still belongs to the same matter.
    EXPECT_EQ(saver.requests().last().saveFolder, QUrl::fromLocalFile(elsewhere));
    EXPECT_EQ(saver.requests().last().note.context.matterRootURL, QUrl::fromLocalFile(matterPath));
    EXPECT_TRUE(completions.first().first.ok());
    EXPECT_FALSE(c.window()->isVisible());
    EXPECT_EQ(int(drafts.allDrafts().size()), draftsBefore);
}

TEST_F(NoteCreationWindowControllerTest, choosingTheMatterFolderSavesWhereTheMatterKeepsNotes)
{
    auto &c = shown();
    c.chooseSaveFolder();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialogs.folders.isEmpty(); }));
    ASSERT_EQ(dialogs.folders.size(), 1);
    // The matter folder itself is chosen, and resolving it leads to its Correspondence subfolder.
    // After a failed save, by contrast, the folder is used just as chosen.
    dialogs.folders.first().respond(QUrl::fromLocalFile(matterPath));
    EXPECT_EQ(c.session()->context().saveURL, QUrl::fromLocalFile(savePath));
    EXPECT_EQ(c.session()->context().matterNumber, QStringLiteral("013456"));
    // Choosing a folder without a follow-up only changes the context; it saves nothing.
    EXPECT_TRUE(saver.requests().isEmpty());
}

TEST_F(NoteCreationWindowControllerTest, aFolderThatIsGoneEndsInAToast)
{
    auto &c = shown();
    // The follow-up is meant for a folder that was found, so running it here fails the test.
    c.chooseSaveFolder([] { ADD_FAILURE() << "follow-up ran"; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialogs.folders.isEmpty(); }));
    dialogs.folders.first().respond(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone"))));
    ASSERT_NE(toasts->view(), nullptr);
    EXPECT_FALSE(toasts->view()->isSuccess());
    EXPECT_TRUE(toasts->view()->accessibleText().startsWith(QStringLiteral("Quillane couldn't find that folder")));
    // The panel keeps the folder it had.
    EXPECT_EQ(c.session()->context().saveURL, context.saveURL);
}

TEST_F(NoteCreationWindowControllerTest, theToastForAFolderThatIsGoneLeavesThePanelInSight)
{
    // A panel at the top of the screen, where a toast with nothing to stand by goes.
    pointer = screenVisible().center();
    // The panel opens near the pointer, so with the pointer in the middle of the top edge it lands
    // where the toast would otherwise go.
    pointer.setY(screenVisible().top());
    auto &c = shown();
    c.chooseSaveFolder();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialogs.folders.isEmpty(); }));
    dialogs.folders.first().respond(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone"))));
    ASSERT_NE(toasts->view(), nullptr);
    const QRect panel = c.window()->frameGeometry();
    const QRect toast = toasts->panel()->frameGeometry();
    // The numbers are printed on failure because the overlap depends on the screen the test runs
    // on.
    EXPECT_FALSE(toast.intersects(panel))
        << "toast " << toast.x() << "," << toast.y() << " " << toast.width() << "x" << toast.height() << " panel "
        << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height();
}

// A start folder that isn't there would have the dialog pick one itself, on the main thread: the
// last one it showed, perhaps on a share that stopped answering.
TEST_F(NoteCreationWindowControllerTest, theStartFolderFallsBackToTheMattersFolderThenTheHomeFolder)
{
    struct Case
    {
        const char *name;
        QString mattersFolder;
        QString start;
    };
    const Case cases[] = {
        {"the matters folder is there", dir.path(), dir.path()},
        {"the matters folder is gone", dir.filePath(QStringLiteral("gone")), QDir::homePath()},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Neither a/b nor a/b/c is ever made, so the save folder and the matter folder are both
        // passed over.
        context = MatterContext(QUrl::fromLocalFile(dir.filePath(QStringLiteral("a/b"))),
                                QUrl::fromLocalFile(dir.filePath(QStringLiteral("a/b/c"))));
        settings.setGrantedMattersFolderPath(k.mattersFolder);
        // Emptied so that the wait below sees this case's dialog and not the one before.
        dialogs.folders.clear();
        auto &c = shown();
        c.chooseSaveFolder();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !dialogs.folders.isEmpty(); }));
        EXPECT_EQ(dialogs.folders.first().request.startFolder, k.start);
        controller.reset();
    }
}

// The panel's folders are on a share whose server stopped answering: looking for the dialog's start
// folder must hold neither the panel nor a thread the quit waits for, and a folder that hasn't
// answered within the wait counts as not there: the dialog starts in the next one that is.
TEST_F(NoteCreationWindowControllerTest, theStartFolderOnAShareThatDoesntAnswerIsPassedOverAfterTheWait)
{
    // One folder more falls silent from case to case, which moves the start one step down the
    // order: save folder, matter folder, matters folder, home folder.
    struct Case
    {
        const char *name;
        QString matter;
        QString saveFolder;
        QString mattersFolder;
        QString start;
        int newlyHeld; // looks the share holds that an earlier case doesn't hold already
    };
    auto share = std::make_unique<testsupport::UnansweringShare>();
    // Where such a share can't be set up the test is skipped, not failed.
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    // Made on the server's side while it still answers; once it is silent, nothing below the mount
    // point can be reached.
    QDir(share->server()).mkpath(QStringLiteral("Matters/SMITH John/Correspondence"));
    const QString sharedMatters = share->mountPoint() + QStringLiteral("/Matters");
    const QString sharedSmith = sharedMatters + QStringLiteral("/SMITH John");
    // A matter folder of this computer whose notes' subfolder is a link to the share.
    const QString localSmith = dir.mkdir(QStringLiteral("Local/SMITH John"));
    ASSERT_TRUE(
        QFile::link(sharedSmith + QStringLiteral("/Correspondence"), localSmith + QStringLiteral("/Correspondence")));
    const Case cases[] = {
        {"the notes' subfolder is silent", localSmith, localSmith + QStringLiteral("/Correspondence"), dir.path(),
         localSmith, 1},
        {"the matter is silent", sharedSmith, sharedSmith + QStringLiteral("/Correspondence"), dir.path(), dir.path(),
         3},
        // Else the dialog would go back by itself to the last folder it showed, perhaps on the share.
        {"the matters folder is silent too", sharedSmith, sharedSmith + QStringLiteral("/Correspondence"),
         sharedMatters, QDir::homePath(), 0},
    };
    // Only after the folders and the link exist, as making them would otherwise hang as well.
    share->stopAnswering();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        context = MatterContext(QUrl::fromLocalFile(k.matter), QUrl::fromLocalFile(k.saveFolder));
        settings.setGrantedMattersFolderPath(k.mattersFolder);
        dialogs.folders.clear();
        auto &c = shown();
        // Looks that earlier cases left hanging on the share still count as busy, so the limit
        // below is set from here.
        const int busy = OwnThreadRunner::shared().busyThreads();
        // Should the share be waited for after all, it gives way after a while instead of holding
        // the test for good.
        const qint64 held = share->msHeldBy([&] { c.chooseSaveFolder(); });
        EXPECT_LT(held, 1000) << "the panel waited for the share";
        // Qt waits for the global thread pool as the application ends, so a look stuck there would
        // hold the quit. The looks have to run on threads of their own.
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "the look-up holds a thread the quit waits for";
        // The folders of this computer answer at once; the share's keep their threads.
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return OwnThreadRunner::shared().busyThreads() <= busy + k.newlyHeld; }));
        // Delivers what the finished looks posted to this thread, so that a dialog opened too
        // early would show up in the next check.
        QCoreApplication::sendPostedEvents();
        // A folder further down the order may have answered by now, but it can't be used while a
        // better one might still answer.
        EXPECT_TRUE(dialogs.folders.isEmpty()) << "the dialog opened before the first folder answered";

        // Once the wait is over, the folders that are still silent count as not there, and the
        // dialog opens within this call.
        timers.advanceMs(NoteCreationWindowController::startFolderWaitMs);
        ASSERT_EQ(dialogs.folders.size(), 1);
        EXPECT_EQ(dialogs.folders.first().request.startFolder, k.start);
        controller.reset();
    }
}

// The share answers at last, long after the user asked for another folder again and again and
// closed the panel, or asked again and again in a panel still open: no dialog opens over the
// closed panel, and one opens for the latest request of the open one.
TEST_F(NoteCreationWindowControllerTest, aSaveDialogAskedForWhileTheShareWasSilentOpensOnceAndOnlyOverThePanel)
{
    auto share = std::make_unique<testsupport::UnansweringShare>();
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    QDir(share->server()).mkpath(QStringLiteral("Matters/SMITH John/Correspondence"));
    const QString smith = share->mountPoint() + QStringLiteral("/Matters/SMITH John");
    context = MatterContext(QUrl::fromLocalFile(smith), QUrl::fromLocalFile(smith + QStringLiteral("/Correspondence")));
    settings.setGrantedMattersFolderPath(dir.path());
    const int busy = OwnThreadRunner::shared().busyThreads();
    // Five requests in a row must not hold five sets of threads: a folder that is already being
    // looked at isn't looked at again, so at most 3 threads stay busy and not 15.
    const auto askFiveTimes = [&](NoteCreationWindowController &c) {
        for (int i = 0; i < 5; ++i)
            c.chooseSaveFolder();
        // The matters folder, on this computer, answers at once; the share holds the other three.
        ASSERT_TRUE(testsupport::waitUntil([&] { return OwnThreadRunner::shared().busyThreads() <= busy + 3; }));
        QCoreApplication::sendPostedEvents();
    };

    share->stopAnswering();
    auto &closing = shown();
    askFiveTimes(closing);
    // Closes the panel while its looks are still hanging.
    callbacks.cancel();
    ASSERT_FALSE(closing.window()->isVisible());
    timers.advanceMs(NoteCreationWindowController::startFolderWaitMs);
    share->answerAgain();
    // Expected to run out: for a full second the late answers get the chance to open a dialog that
    // must not come.
    EXPECT_FALSE(testsupport::waitUntil([&] { return !dialogs.folders.isEmpty(); }, 1000))
        << dialogs.folders.size() << " dialogs opened over the closed panel";

    dialogs.folders.clear();
    share->stopAnswering();
    // A new controller replaces the closed one, and this time the panel stays open when the wait
    // ends.
    auto &open = shown();
    askFiveTimes(open);
    timers.advanceMs(NoteCreationWindowController::startFolderWaitMs);
    // Five requests, one dialog. It starts in the matters folder, the only one that isn't on the
    // silent share.
    ASSERT_EQ(dialogs.folders.size(), 1);
    EXPECT_EQ(dialogs.folders.first().request.startFolder, dir.path());
    share->answerAgain();
    // The answers that come after the dialog has opened must not open another.
    EXPECT_FALSE(testsupport::waitUntil([&] { return dialogs.folders.size() > 1; }, 1000))
        << dialogs.folders.size() << " dialogs opened, for earlier requests";
}

TEST_F(NoteCreationWindowControllerTest, anAmendedNoteIsReplacedAndItsOldNameForgotten)
{
    RecentNote note;
    note.id = QUuid::createUuid();
    note.fileURL = QUrl::fromLocalFile(savePath + QStringLiteral("/2026-01-08 01 File Note.md"));
    // The replacement below is expected to carry pdf for this text, while "both" in the next test
    // is kept as it is.
    note.outputFormat = QStringLiteral("docx");
    settings.setAuthorName(QStringLiteral("Jane Citizen"));
    auto &c = shown(note);
    EXPECT_EQ(factoryNote->id, note.id);
    EXPECT_EQ(c.window()->windowTitle().left(4), QStringLiteral("Edit"));
    // Moves the time on between opening and saving, so that amendedAt shows which of the two it
    // was taken from: the save.
    clock.advanceSeconds(60);
    saveAndWait();
    const NoteSaveRequest request = saver.requests().first();
    ASSERT_TRUE(request.replacement.has_value());
    EXPECT_EQ(request.replacement->primaryFileURL, note.fileURL);
    EXPECT_EQ(request.replacement->outputFormat, OutputFormat::pdf);
    EXPECT_EQ(request.note.amendedAt, clock.now());
    EXPECT_EQ(request.note.amendedBy, QStringLiteral("Jane Citizen"));
    // The fake saver answers with saved.pdf, another name than the note had, so the old file's
    // name is the one to forget.
    EXPECT_EQ(saver.forgotten, QList<QUrl>{note.fileURL});
}

TEST_F(NoteCreationWindowControllerTest, anAmendedNoteSavedUnderItsOwnNameForgetsNothing)
{
    RecentNote note;
    note.id = QUuid::createUuid();
    // The same name the fake saver answers with. The note's old and new files are then one, and
    // forgetting the old would lose the note just saved.
    note.fileURL = QUrl::fromLocalFile(savePath + QStringLiteral("/saved.pdf"));
    note.outputFormat = QStringLiteral("both");
    shown(note);
    saveAndWait();
    EXPECT_EQ(saver.requests().first().replacement->outputFormat, OutputFormat::both);
    // No author is set in this test, so the note is amended by nobody in particular.
    EXPECT_EQ(saver.requests().first().note.amendedBy, std::nullopt);
    EXPECT_TRUE(saver.forgotten.isEmpty());
}

// An amended note is replaced only while its files are as the panel found them; when they changed,
// the user's answer decides, and the panel's text is saved either way or stays in the panel.
TEST_F(NoteCreationWindowControllerTest, aNoteChangedOnDiskIsSavedAsTheUserChooses)
{
    RecentNote note;
    note.id = QUuid::createUuid();
    note.fileURL = QUrl::fromLocalFile(savePath + QStringLiteral("/2026-01-08 01 File Note.pdf"));
    note.outputFormat = QStringLiteral("both");
    struct Case
    {
        const char *name;
        Button answer;
        bool amends;        // the second save replaces the note (without looking at its files)
        bool forgetsTheOld; // a saved note under another name is forgotten only for a replacement
    };
    const Case cases[] = {
        {"save as a new note", Button::saveAsNewNote, false, false},
        {"replace the changed note", Button::replaceNote, true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        saver.forgotten.clear();
        dialogs.alerts.clear();
        // Requests add up over the cases: this one's first save is at this index and its second at
        // the next.
        const int before = int(saver.requests().size());
        auto &c = shown(note);
        // The stamp is taken as the panel opens, so it describes the files the user's text is
        // based on.
        EXPECT_EQ(c.editingNoteFiles(), editedFiles);
        saveAndWait(SaveResult(SaveError::noteChanged()));
        const NoteSaveRequest first = saver.requests().at(before);
        ASSERT_TRUE(first.replacement);
        // The stamp travels with the request, which lets the files be compared at the time of the
        // save.
        EXPECT_EQ(first.replacement->expectedFiles, editedFiles);
        ASSERT_EQ(dialogs.alerts.size(), 1);
        EXPECT_TRUE(c.window()->isVisible());

        dialogs.alerts.first().respond(k.answer);
        // Nothing is queued for the second save, so it succeeds and closes the panel.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !c.window()->isVisible(); }));
        const NoteSaveRequest second = saver.requests().at(before + 1);
        EXPECT_EQ(second.note.bodyText, submission().bodyText);
        EXPECT_EQ(second.replacement.has_value(), k.amends);
        // The user has agreed to overwrite the changed files, so no stamp is sent. Sending the old
        // one would only report the same change again.
        if (second.replacement) {
            EXPECT_EQ(second.replacement->expectedFiles, std::nullopt);
        }
        // A new note has no amendment to record, though the panel was opened to edit one.
        EXPECT_EQ(second.note.amendedAt.has_value(), k.amends);
        EXPECT_EQ(saver.forgotten.size(), k.forgetsTheOld ? 1 : 0);
        controller.reset();
    }

    // Cancelled: nothing more is saved and the panel keeps the note.
    auto &c = shown(note);
    saveAndWait(SaveResult(SaveError::noteChanged()));
    const int saves = int(saver.requests().size());
    dialogs.alerts.last().respond(Button::cancel);
    // Gives a save started by mistake the chance to show itself before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(saver.requests().size(), saves);
    EXPECT_TRUE(c.window()->isVisible());
}

// A save the folder holds: the panel stays until the folder has been silent a while, then says so
// and may be put away. The save goes on: when it answers, the opener hears how it ended, and the
// draft written at Save goes with a written note and stays with one that wasn't.
TEST_F(NoteCreationWindowControllerTest, aHeldSaveMayBePutAwayAndStillEndsOnce)
{
    struct Case
    {
        const char *name;
        std::optional<SaveResult> result;
        bool draftKept;
    };
    const Case cases[] = {
        {"written when the folder answers", std::nullopt, false},
        {"refused when the folder answers", SaveResult(SaveError::folderBusy()), true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        completions.clear();
        auto &c = shown();
        // Written before the save, as the panel's content would have it; the text differs from
        // case to case.
        ASSERT_TRUE(drafts.saveDraftNow(NoteDraft{.contextSavePath = savePath,
                                                  .bodyText = QString::fromUtf8(k.name),
                                                  .updatedAt = QDateTime::currentDateTime()}));
        // Queued before the save starts; hold() delays the answer but doesn't change it.
        if (k.result)
            saver.queue(*k.result);
        const qsizetype before = saver.requests().size();
        saver.hold();
        callbacks.save(submission());
        // Waits until the worker is inside the saver, so that the save is truly held and not just
        // about to start.
        ASSERT_TRUE(testsupport::waitUntil([&] { return saver.running() == 1; }));

        // One millisecond short of the notice: the save isn't called held yet, and cancel is still
        // refused.
        timers.advanceMs(NoteCreationWindowController::saveHeldNoticeMs - 1);
        EXPECT_FALSE(c.session()->isSaveHeld());
        callbacks.cancel();
        EXPECT_TRUE(c.window()->isVisible()) << "put away before the folder was given its time";
        // The last millisecond. From here on the panel may be closed although its save is still
        // running.
        timers.advanceMs(1);
        EXPECT_TRUE(c.session()->isSaveHeld());
        callbacks.cancel();
        EXPECT_FALSE(c.window()->isVisible());
        // The outcome is still open, so the draft must survive on disk in case the application
        // ends before the folder answers.
        EXPECT_TRUE(draftAtNextStart().has_value());

        saver.release();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !completions.isEmpty(); }));
        // Putting the panel away told the opener nothing; the one report comes with the save's own
        // answer.
        EXPECT_EQ(completions.size(), 1);
        EXPECT_EQ(completions.first().first.ok(), !k.result.has_value());
        EXPECT_EQ(completions.first().second.context->saveURL, context.saveURL);
        EXPECT_EQ(saver.requests().size(), before + 1);
        drafts.waitForQueuedWork();
        EXPECT_EQ(drafts.findDraft(savePath, std::nullopt).has_value(), k.draftKept);
        // Clears what a failed save kept, so the next case begins without a draft.
        drafts.clearDraftNow(savePath, std::nullopt);
        controller.reset();
    }
}

// A panel opened for the matter while a put-away save is still held gets none of its draft, which
// saving again would make a second note of, and says why, unless the save has ended by then; the
// draft is offered again only if the save fails.
TEST_F(NoteCreationWindowControllerTest, aDraftHeldByAPutAwaySaveIsNotOfferedToANewPanel)
{
    struct Case
    {
        const char *name;
        std::optional<SaveResult> result;
        bool offeredAfter;
        // The folder answers as the new panel comes up, before it says why its draft isn't there.
        bool answersFirst = false;
    };
    const Case cases[] = {
        {"written when the folder answers", std::nullopt, false},
        {"refused when the folder answers", SaveResult(SaveError::folderBusy()), true},
        {"written as the new panel comes up", std::nullopt, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        completions.clear();
        auto &c = shown();
        const QString words = QString::fromUtf8(k.name);
        ASSERT_TRUE(drafts.saveDraftNow(
            NoteDraft{.contextSavePath = savePath, .bodyText = words, .updatedAt = QDateTime::currentDateTime()}));
        if (k.result)
            saver.queue(*k.result);
        saver.hold();
        callbacks.save(submission());
        ASSERT_TRUE(testsupport::waitUntil([&] { return saver.running() == 1; }));
        timers.advanceMs(NoteCreationWindowController::saveHeldNoticeMs);
        callbacks.cancel();
        ASSERT_FALSE(c.window()->isVisible());

        // The count rises with every toast, so comparing it tells a new toast from one that was
        // already there.
        const int toastsBefore = toasts->generation();
        // Replaces the first controller, so c must not be used from here on. Its put-away save
        // still reports to completions, unlike a save whose controller is destroyed with the panel
        // open.
        shown();
        EXPECT_FALSE(drafts.findDraft(savePath, std::nullopt).has_value()) << "what the new panel restores from";
        EXPECT_TRUE(drafts.allDrafts().isEmpty()) << "what Unsaved Drafts lists";
        if (k.answersFirst) {
            // The save ends between the new panel's opening and the end of its notice delay.
            saver.release();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !completions.isEmpty(); }));
            drafts.waitForQueuedWork();
            timers.advanceMs(NoteCreationWindowController::heldDraftNoticeDelayMs);
            // The opener hears how the save ended; the panel says nothing of a draft held any more.
            EXPECT_EQ(toasts->generation(), toastsBefore);
        } else {
            // The notice comes only after a delay, which leaves room for a save that ends just
            // then.
            timers.advanceMs(NoteCreationWindowController::heldDraftNoticeDelayMs);
            EXPECT_EQ(toasts->generation(), toastsBefore + 1);
            ASSERT_NE(toasts->view(), nullptr);
            EXPECT_EQ(toasts->view()->accessibleText(), NoteCreationWindowController::heldDraftNotice());
        }

        // Already done if the folder answered first: the wait below then ends at once, and only
        // the draft is left to check.
        saver.release();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !completions.isEmpty(); }));
        drafts.waitForQueuedWork();
        // A missing draft is read as one with an empty text, so a single comparison covers both
        // outcomes.
        EXPECT_EQ(drafts.findDraft(savePath, std::nullopt).value_or(NoteDraft{}).bodyText,
                  k.offeredAfter ? words : QString());
        drafts.clearDraftNow(savePath, std::nullopt);
        controller.reset();
    }
}

TEST_F(NoteCreationWindowControllerTest, quittingWaitsForARunningSave)
{
    shown();
    saver.hold();
    callbacks.save(submission());
    ASSERT_TRUE(testsupport::waitUntil([&] { return saver.running() == 1; }));
    EXPECT_EQ(RunningSaves::shared().count(), 1);
    // A deadline of 0 has already passed: this asks whether saves are running without waiting for
    // them.
    EXPECT_FALSE(RunningSaves::shared().waitForRunningSaves(QDeadlineTimer(0)));
    saver.release();
    EXPECT_TRUE(RunningSaves::shared().waitForRunningSaves(QDeadlineTimer(5000)));
    EXPECT_EQ(RunningSaves::shared().count(), 0);
}

// The panel keeps its draft as Save is pressed, and the application quits while the save runs: the
// panel's flush writes what it shows then. The save's answer, applied on the way out, takes the
// draft while it holds what was saved and leaves newer text, whether the panel is still there or not.
TEST_F(NoteCreationWindowControllerTest, aSaveAnsweredAsTheApplicationQuitsTakesTheDraftItWrote)
{
    // Two things vary: whether the text flushed at the quit is newer than the saved one, and
    // whether the controller still exists when the answer comes. Only newer text may keep the
    // draft.
    struct Case
    {
        const char *name;
        bool typedMore;
        bool panelGoneByTheAnswer;
        bool kept;
    };
    const Case cases[] = {
        {"the same text flushed", false, false, false},
        {"newer text flushed", true, false, true},
        {"the same text flushed, the panel gone by the answer", false, true, false},
    };
    const auto typed = [&](const QString &body) {
        return NoteDraft{.contextSavePath = savePath, .bodyText = body, .updatedAt = QDateTime::currentDateTime()};
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto &panel = shown();
        const QString saved = QString::fromUtf8(c.name);
        const QString flushed = c.typedMore ? saved + QStringLiteral(", and more") : saved;
        // On disk before Save is pressed, so this is the text the save's answer will compare the
        // draft with.
        ASSERT_TRUE(drafts.saveDraftNow(typed(saved)));
        int flushes = 0;
        // Takes the place of the flush the panel's content would set, and counts its calls.
        panel.session()->setFlushDraft([&] {
            ++flushes;
            drafts.saveDraftNow(typed(flushed));
        });
        saver.hold();
        callbacks.save(submission());
        ASSERT_TRUE(testsupport::waitUntil([&] { return saver.running() == 1; }));
        // Still writing at the deadline: the draft is on disk all the same.
        EXPECT_FALSE(panel.prepareToQuit(QDeadlineTimer(0)));
        EXPECT_EQ(flushes, 1);
        // A second store reads the file, as the next start would: the flush has reached the disk
        // although the save hasn't ended.
        EXPECT_EQ(draftAtNextStart().value_or(NoteDraft{}).bodyText, flushed);

        // With the controller gone, the save's answer alone has to take care of the draft.
        if (c.panelGoneByTheAnswer)
            controller.reset();
        saver.release();
        ASSERT_TRUE(RunningSaves::shared().finishOrLeaveBehind(QDeadlineTimer(5000)));
        // No event loop runs any more on the way out, so the queued calls are delivered by hand,
        // and only those: other events stay where they are.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        drafts.waitForQueuedWork();
        // If the draft were removed without comparing its text, the words typed after Save would
        // be lost in the second case.
        EXPECT_EQ(drafts.findDraft(savePath, std::nullopt).has_value(), c.kept);
        drafts.clearDraftNow(savePath, std::nullopt);
    }
}

// A save that a share holds must not hold the application's end: past the grace it is left behind.
TEST_F(NoteCreationWindowControllerTest, aSaveHeldPastTheGraceIsLeftBehind)
{
    shown();
    saver.hold();
    callbacks.save(submission());
    ASSERT_TRUE(testsupport::waitUntil([&] { return saver.running() == 1; }));
    // Real time on purpose: the fake timers can't show whether this thread is being held.
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(RunningSaves::shared().finishOrLeaveBehind(QDeadlineTimer(200)));
    // Ten times the grace of 200 ms, which leaves a slow machine some room and still catches a
    // wait for the save itself.
    EXPECT_LT(waited.elapsed(), 2000);
    // Left behind, but still counted as running; the fixture releases it at the end.
    EXPECT_EQ(RunningSaves::shared().count(), 1);
}

TEST_F(NoteCreationWindowControllerTest, aResultForAGoneControllerIsDropped)
{
    shown();
    saver.hold();
    callbacks.save(submission());
    // Destroyed while its panel is open and the save still runs, so the result comes back to
    // nobody.
    controller.reset();
    saver.release();
    ASSERT_TRUE(RunningSaves::shared().waitForRunningSaves(QDeadlineTimer(5000)));
    // Delivers the posted result, which must neither reach the opener nor touch the deleted
    // controller.
    QCoreApplication::processEvents();
    EXPECT_TRUE(completions.isEmpty());
    // The content's requests reach a gone controller no more.
    callbacks.save(submission());
    callbacks.cancel();
    callbacks.heightChange(500);
    // Still just the save from before the controller went: the later request found no session and
    // was never sent.
    EXPECT_EQ(saver.requests().size(), 1);
}

} // namespace
