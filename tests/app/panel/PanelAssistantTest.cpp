/*
 * Drives a real panel view, with its panel, session, settings and assistant, through keys, clicks
 * and direct calls, and checks what reaches the form, the body and the submissions. The language
 * model, speech engine, microphone and timers are fakes. A test usually arranges settings, calls
 * open(), loads client.script, starts an action and waits with waitIdle() until the answer has
 * been dealt with. Delays such as the save deadline pass when a test advances the fake timers,
 * while waitUntil() runs the real event loop for whatever is queued there. The accessors for
 * controls, actions and body need open() first.
 */
#include "app/panel/NoteCreationPanelView.h"

#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NotePanelSession.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "app/widgets/OpacityFade.h"
#include "app/widgets/StatusLabel.h"
#include "app/widgets/ToolbarButtonChrome.h"
#include "app/widgets/Transition.h"
#include "tests/app/assistant/FakeAudioInput.h"
#include "tests/app/assistant/FakeLanguageModelClient.h"
#include "tests/app/assistant/FakeSpeechEngine.h"
#include "tests/app/panel/FakeNoteFolderLister.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include "VellumcraftUI/FormattingTextView.h"

#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;
using Panel = NoteCreationPanel;
using Action = PanelAssistantActions::AIAction;
using testsupport::waitUntil;

// A panel with its widgets, the assistant over a scripted model and dictation over a fake engine.
class PanelAssistantTest : public ::testing::Test
{
public:
    void open(const NoteType &type = NoteType::fileNote())
    {
        settings->setDefaultNoteType(type);
        const QString root = u"/matters/013456 - SMITH John - Estate of"_s;
        session = std::make_unique<NotePanelSession>(MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root),
                                                                   u"013456"_s, u"SMITH John"_s, u"Estate of"_s),
                                                     std::nullopt, NotePanelPrefill{}, store);
        // Submissions are just collected; no file is written, and a test reads from the list what
        // would have been saved.
        QObject::connect(session.get(), &NotePanelSession::saveRequested,
                         [this](const NotePanelSubmission &s) { submissions.append(s); });
        Panel::Services services;
        services.settings = settings.get();
        services.clock = &clock;
        services.timers = &timers;
        services.lister = lister;
        services.listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };
        panel = std::make_unique<Panel>(std::nullopt, *session, services);
        NoteCreationPanelView::Controls controls = NoteCreationPanelView::defaultControls();
        controls.assistant = [this] { return assistant.get(); };
        controls.accessibility = &accessibility;
        controls.dictation = [this] {
            // A new audio input is made for each controller, but they share mic, so a test can
            // still ask whether the microphone runs after the controller is gone. The fixed locale
            // keeps the result independent of the machine's language.
            return std::make_unique<DictationController>(
                engine, [this] { return std::make_unique<FakeAudioInput>(mic); }, timers,
                [] { return QLocale(QLocale::English, QLocale::Australia); });
        };
        view = std::make_unique<NoteCreationPanelView>(*panel, controls);
        // Counts the beeps in place of the sound, which lets a test tell a refused shortcut from
        // an accepted one.
        view->beep = [this] { ++beeps; };
        view->resize(560, 700);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // Lets the body's delayed focus come due here. Left pending, it could fire at a test's own
        // first advance and move the keyboard in the middle of it.
        timers.advanceMs(Panel::bodyFocusDelayMs);
    }

    PanelAssistantControls &controls() const { return *view->assistantControls(); }
    PanelAssistantActions &actions() const { return controls().actions(); }
    FormattingTextView *body() const { return qobject_cast<FormattingTextView *>(view->bodyTextView()); }
    // Replaces the whole body instead of adding to it, without key events. The text is also given
    // to the panel directly, so view and panel agree whether or not setString() reports a change.
    void type(const QString &text)
    {
        body()->setFocus();
        body()->setString(text);
        panel->setBodyText(text);
    }
    // "Note: " typed, then "um so the settlement" dictated after it: the tidy offer's case.
    void dictateAfterNote()
    {
        type(u"Note: "_s);
        // Ranges are location and length: "Note: " is 6 characters long, so this puts the caret at
        // its end with nothing selected, and the dictated words land behind it.
        body()->setSelectedRange({6, 0});
        DictationController &dictation = *controls().dictation();
        dictation.toggle();
        // Speech has to wait until recording has really begun, and the second toggle then finishes
        // it. A failed ASSERT leaves just this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(waitUntil([&] { return dictation.state().kind == DictationController::State::recording; }));
        engine.say(u"um so the settlement"_s, true);
        dictation.toggle();
        ASSERT_TRUE(waitUntil([&] { return dictation.state().kind == DictationController::State::idle; }));
    }
    void waitIdle()
    {
        // The action is cleared on success, on failure and when an answer is dropped, so this
        // shows that a request is over, not that it worked. A time-out is reported, but the
        // calling test carries on.
        ASSERT_TRUE(waitUntil([&] { return !actions().aiAction().has_value(); }));
    }

    testsupport::TempDir dir;
    FakeClock clock{QDateTime(QDate(2026, 1, 8), QTime(10, 42, 37))};
    DraftStore store{dir.filePath(u"drafts.json"_s), &clock};
    FakePreferenceStore defaults;
    std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>(defaults, nullptr);
    FakeTimerFactory timers{clock};
    FakeAccessibilitySettings accessibility;
    std::shared_ptr<FakeNoteFolderLister> lister = std::make_shared<FakeNoteFolderLister>();
    // A script entry whose second value is true is held back until releaseHeld(), which lets a
    // test act while the request is under way. The calls list records the requests made, with
    // their prompts and whether they were cancelled.
    FakeLanguageModelClient client;
    std::unique_ptr<NoteAssistant> assistant = std::make_unique<NoteAssistant>(
        client, [] { return AIComputePolicy(AIComputePolicy::preferOnDevice); }, timers);
    FakeSpeechEngine engine;
    std::shared_ptr<FakeAudioInput::Shared> mic = std::make_shared<FakeAudioInput::Shared>();
    // The panel refers to the session and the view to the panel, so this order makes the view go
    // first at destruction and the session last.
    std::unique_ptr<NotePanelSession> session;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<NoteCreationPanelView> view;
    QList<NotePanelSubmission> submissions;
    int beeps = 0;
};

RawMetadataSuggestion phoneCallSuggestion()
{
    // Type and direction are plain words, as a model would give them. The panel turns "Telephone
    // Attendance" into NoteType::telephoneAttendance() and "outgoing" into
    // CallDirection::outgoing.
    return RawMetadataSuggestion{
        u"Telephone call with Jane re settlement"_s, u"Telephone Attendance"_s, 12, {}, u"Jane"_s, u"outgoing"_s};
}

TEST_F(PanelAssistantTest, CtrlAltSFillsTheDescriptionAndType)
{
    open();
    type(u"Rang Jane re settlement, 12 min"_s);
    client.script = {{phoneCallSuggestion()}};
    QTest::keyClick(body(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    // Checked before the event loop runs again: the answer isn't held back, so once events are
    // processed the action may be over and the progress label gone.
    EXPECT_EQ(actions().aiAction(), Action::suggest);
    EXPECT_EQ(view->assistantButton()->text(), u"\u2026"_s) << "the menu label shows progress";
    EXPECT_TRUE(view->assistantButton()->icon().isNull());
    EXPECT_FALSE(view->assistantButton()->isEnabled());
    // A second Ctrl+Alt+S while the first runs is refused.
    QTest::keyClick(body(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(beeps, 1);
    waitIdle();
    EXPECT_EQ(panel->noteDescription(), u"Telephone call with Jane re settlement"_s);
    EXPECT_EQ(panel->selectedNoteType(), NoteType::telephoneAttendance());
    EXPECT_EQ(panel->counterparty(), u"Jane"_s);
    EXPECT_EQ(panel->callDirection(), CallDirection::outgoing);
    // Neither description nor type had been chosen by the user, so there was nothing to protect
    // and the suggestion went straight into the form.
    EXPECT_FALSE(actions().pendingSuggestion()) << "nothing waited for confirmation";
    // The prompt opens with the number, client and matter type from the MatterContext that open()
    // builds.
    EXPECT_TRUE(
        client.calls.at(0).prompt.startsWith(u"File: matter 013456, client SMITH John, matter type Estate of."_s));
}

TEST_F(PanelAssistantTest, TheSuggestionIsRefusedWhenTheAssistantCannotRun)
{
    const struct
    {
        const char *name;
        std::function<void(PanelAssistantTest &)> arrange;
        bool menuShown;
    } cases[] = {
        {"assistant off", [](auto &t) { t.settings->setAiEnabled(false); }, false},
        {"server not running", [](auto &t) { t.client.onDevice = AssistantAvailability::modelServerNotRunning; }, true},
        {"still checking", [](auto &t) { t.client.onDevice = AssistantAvailability::checking(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Deriving from the fixture gives each case its own panel, client and beep count, so
        // nothing carries over. TestBody() is pure virtual in GoogleTest and needs a body before a
        // Row can be created.
        struct Row : PanelAssistantTest
        {
            void TestBody() override {}
        } row;
        // Runs before open(), so the panel is built with the setting or availability already in
        // place.
        c.arrange(row);
        row.open();
        row.type(u"Rang Jane"_s);
        QTest::keyClick(row.body(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(row.beeps, 1);
        EXPECT_TRUE(row.client.calls.empty());
        // The button is hidden while the assistant is off or still being checked. With the server
        // not running it stays, because its menu is where the reason is told.
        EXPECT_EQ(row.view->assistantButton()->isVisibleTo(row.view.get()), c.menuShown);
        if (c.menuShown) {
            // Emitting the signal by hand fills the menu without putting a popup on the screen.
            emit row.controls().assistantMenu()->aboutToShow();
            const auto items = row.controls().assistantMenu()->actions();
            ASSERT_EQ(items.size(), 2);
            EXPECT_EQ(items[0]->text(), u"The assistant's model server isn't running on this computer"_s);
            EXPECT_EQ(items[1]->text(), u"Open Note Panel Settings\u2026"_s);
        }
    }
}

// The server is started after the panel opened, and nothing tells the panel: opening the menu asks
// again, and the answer that comes while the menu is open is what the open menu shows.
TEST_F(PanelAssistantTest, OpeningTheMenuAsksAgainForAServerStartedLater)
{
    const auto titles = [this] {
        QStringList out;
        for (QAction *action : controls().assistantMenu()->actions())
            if (!action->isSeparator())
                out << action->text();
        return out;
    };
    const QString notRunning = u"The assistant's model server isn't running on this computer"_s;
    client.onDevice = AssistantAvailability::modelServerNotRunning;
    open();
    QMenu *menu = controls().assistantMenu();
    emit menu->aboutToShow();
    EXPECT_EQ(titles(), QStringList({notRunning, u"Open Note Panel Settings…"_s}));

    // Started 25 s later; the client's last answer is still the old one until it is asked again.
    clock.advanceSeconds(25);
    client.onDevice = AssistantAvailability::available;
    // The count is taken before the second opening, since the first one, and possibly open(), may
    // already have raised it. A rise of exactly 1 shows that this opening dropped the remembered
    // answer once.
    const int askedBefore = client.forgotten;
    emit menu->aboutToShow();
    EXPECT_EQ(client.forgotten, askedBefore + 1);
    // The double ampersand is how Qt writes a literal one in a menu text; a single one would mark
    // a shortcut letter.
    EXPECT_TRUE(titles().value(0).startsWith(u"Suggest Description && Type"_s))
        << titles().join(u" | "_s).toStdString();

    // Stopped again, and the answer arrives while the menu is on screen.
    menu->popup(view->assistantButton()->mapToGlobal(QPoint(0, view->assistantButton()->height())));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    client.onDevice = AssistantAvailability::modelServerNotRunning;
    // The menu is already visible, so no aboutToShow comes with this. The changed titles can only
    // be due to the notification.
    client.notifyAvailabilityChanged();
    EXPECT_EQ(titles(), QStringList({notRunning, u"Open Note Panel Settings…"_s}));
    menu->hide();
}

TEST_F(PanelAssistantTest, TheReviewCardAsksBeforeReplacingWhatTheUserChose)
{
    open();
    panel->setNoteDescription(u"My own words"_s);
    panel->setSelectedNoteType(NoteType::adviceNote()); // chosen by the user
    type(u"Rang Jane"_s);
    client.script = {{phoneCallSuggestion()}};
    ASSERT_TRUE(actions().suggestShortcut());
    // Waits for the suggestion itself and not for idleness, because what follows depends on
    // something being left to confirm.
    ASSERT_TRUE(waitUntil([&] { return actions().pendingSuggestion().has_value(); }));
    EXPECT_EQ(panel->noteDescription(), u"My own words"_s);
    EXPECT_EQ(panel->selectedNoteType(), NoteType::adviceNote());
    ASSERT_TRUE(controls().reviewCard());
    EXPECT_TRUE(controls().reviewCard()->isVisible());

    actions().applyPendingDescription();
    EXPECT_EQ(panel->noteDescription(), u"Telephone call with Jane re settlement"_s);
    // Description and type are confirmed separately, and the suggestion stays pending until both
    // are settled. Dropping it after the first would lose the type and the telephone fields that
    // come with it.
    ASSERT_TRUE(actions().pendingSuggestion()) << "the type still waits";
    actions().applyPendingNoteType();
    EXPECT_EQ(panel->selectedNoteType(), NoteType::telephoneAttendance());
    EXPECT_EQ(panel->counterparty(), u"Jane"_s) << "the telephone fields come with the type";
    EXPECT_FALSE(actions().pendingSuggestion());
}

TEST_F(PanelAssistantTest, AFailedRequestShowsTheAlertAndLeavesTheFormAlone)
{
    open();
    type(u"   "_s);
    // A body of blanks still counts as a started request, so the shortcut returns true and the
    // refusal arrives as an error message. No answer is scripted because none is needed.
    ASSERT_TRUE(actions().suggestShortcut());
    waitIdle();
    ASSERT_TRUE(controls().errorStatus()->isVisibleTo(view.get()));
    EXPECT_EQ(controls().errorStatus()->accessibleName(), u"The Assistant Couldn't Finish"_s);
    EXPECT_EQ(controls().errorStatusLabel()->text(), u"Write something in the note first."_s);
    QTest::mouseClick(controls().errorDismissButton(), Qt::LeftButton);
    EXPECT_FALSE(actions().aiErrorMessage());
    EXPECT_FALSE(controls().errorStatus()->isVisibleTo(view.get()));
    EXPECT_TRUE(panel->noteDescription().isEmpty());
}

// The answer of a background request comes while the user types elsewhere: its failure is told
// under the body, and the keyboard stays where it was, every key reaching that field.
TEST_F(PanelAssistantTest, AFailureArrivingWhileTypingNeverTakesTheKeyboard)
{
    // The text given to failedWith() is shown as it stands; the other two errors carry a kind, and
    // the sentence shown is derived from that.
    const struct
    {
        const char *name;
        NoteAssistantError failure;
        QString shown;
    } cases[] = {
        {"an answer that isn't a suggestion",
         NoteAssistantError::failedWith(u"The model server answered with something that isn't a suggestion."_s),
         u"The model server answered with something that isn't a suggestion."_s},
        {"a server that isn't running",
         NoteAssistantError::unavailableBecause(AssistantAvailability::modelServerNotRunning),
         u"The assistant's model server isn't running on this computer."_s},
        {"a busy server", NoteAssistantError(NoteAssistantError::rateLimited),
         u"The assistant is busy. Try again in a moment."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        struct Row : PanelAssistantTest
        {
            void TestBody() override {}
        } row;
        row.open();
        row.type(u"Rang Jane re settlement"_s);
        // Held back so that the failure arrives between the two halves of the typed words, after
        // the focus has moved to the description field.
        row.client.script = {{c.failure, true}};
        ASSERT_TRUE(row.actions().suggestShortcut());
        QLineEdit *field = row.view->descriptionField();
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
        QTest::keyClicks(QApplication::focusWidget(), u"Call with"_s);
        row.client.releaseHeld();
        row.waitIdle();
        // Whatever has the keyboard now gets the rest of the words.
        QTest::qWait(50);
        QTest::keyClicks(QApplication::focusWidget(), u" Jane"_s);
        // If the error display had taken the focus, " Jane" would have gone elsewhere and the
        // field would read just "Call with".
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(QApplication::activeWindow(), row.view.get());
        EXPECT_EQ(field->text(), u"Call with Jane"_s);
        EXPECT_TRUE(row.controls().errorStatus()->isVisibleTo(row.view.get()));
        EXPECT_EQ(row.controls().errorStatusLabel()->text(), c.shown);
    }
}

TEST_F(PanelAssistantTest, ARewriteIsOneUndoStepAndNeverOverwritesLaterTyping)
{
    open();
    const QString note = u"\n\num so I rang jane\n\n"_s;
    type(note);
    client.script = {{u"I rang Jane."_s}};
    ASSERT_TRUE(actions().startRewrite(Action::tidy));
    waitIdle();
    // The blank lines at both ends are kept out of the request as well as the replacement: the
    // prompt checked next holds just the words between them.
    EXPECT_EQ(body()->string(), u"\n\nI rang Jane.\n\n"_s) << "the white space around the text stays";
    EXPECT_EQ(client.calls.at(0).prompt, u"Dictated text:\n\"\"\"\num so I rang jane\n\"\"\""_s);
    // One undo has to bring back the whole original, so the replacement must go through the editor
    // as a single step.
    body()->undo();
    EXPECT_EQ(body()->string(), note);

    // Typing inside the range while the assistant works: nothing is replaced.
    client.script = {{u"Tidied."_s, true}};
    // Location 2, length 5 covers "um so" after the two line breaks. The X goes in at 3, between u
    // and m, so the text the model was given no longer matches and its answer is discarded with a
    // message.
    body()->setSelectedRange({2, 5});
    ASSERT_TRUE(actions().startRewrite(Action::tidy));
    body()->insertText(u"X"_s, {3, 0});
    client.releaseHeld();
    waitIdle();
    EXPECT_EQ(actions().aiErrorMessage(), PanelAssistantActions::noteChangedMessage());
    EXPECT_EQ(body()->string(), u"\n\nuXm so I rang jane\n\n"_s);
    EXPECT_EQ(controls().errorStatusLabel()->text(), PanelAssistantActions::noteChangedMessage());

    // Typing after the range does not stop it.
    type(u"one two"_s);
    client.script = {{u"ONE"_s, true}};
    // The range covers "one", and " three" is added at 7, the end of "one two". The range itself
    // is untouched, so the answer replaces it and the later typing survives.
    body()->setSelectedRange({0, 3});
    ASSERT_TRUE(actions().startRewrite(Action::tidy));
    body()->insertText(u" three"_s, {7, 0});
    client.releaseHeld();
    waitIdle();
    EXPECT_EQ(body()->string(), u"ONE two three"_s);
    // The message from the refused rewrite before this was not dismissed, so its absence also
    // shows that a new request clears it.
    EXPECT_FALSE(actions().aiErrorMessage());
}

TEST_F(PanelAssistantTest, AnAnswerDuringACompositionIsDropped)
{
    open();
    type(u"draft"_s);
    client.script = {{u"Draft."_s, true}};
    ASSERT_TRUE(actions().startRewrite(Action::tidy));
    // The text "ka" is uncommitted preedit text, as an input method shows it while the user
    // composes. It isn't part of string() yet, so the body still reads "draft" below.
    QInputMethodEvent compose(u"ka"_s, {});
    QApplication::sendEvent(body(), &compose);
    ASSERT_TRUE(body()->hasMarkedText());
    client.releaseHeld();
    waitIdle();
    EXPECT_EQ(body()->string(), u"draft"_s);
    // Unlike typing inside the range, a composition makes the answer vanish without a message.
    EXPECT_FALSE(actions().aiErrorMessage());
}

TEST_F(PanelAssistantTest, AnAnswerForAClosedPanelTouchesNothing)
{
    open();
    type(u"um hello"_s);
    client.script = {{u"Hello."_s, true}};
    ASSERT_TRUE(actions().startRewrite(Action::tidy));
    // The view goes before the panel it refers to. Client and assistant belong to the fixture and
    // live on, so the held answer really is delivered afterwards.
    view.reset();
    panel.reset();
    client.releaseHeld();
    // The condition can't come true, so this simply runs the event loop for 20 ms and gives a late
    // answer its chance to do harm. With view and panel gone there is no state to compare; getting
    // through without a crash is the result.
    waitUntil([] { return false; }, 20);
    SUCCEED();
}

TEST_F(PanelAssistantTest, ClosingThePanelWhileRecordingEndsTheDictation)
{
    open();
    controls().dictation()->toggle();
    ASSERT_TRUE(
        waitUntil([&] { return controls().dictation()->state().kind == DictationController::State::recording; }));
    // The dictation controller goes with the view, so the checks below ask the shared microphone
    // state and the engine. Words recognised after that must find no receiver.
    view.reset();
    EXPECT_FALSE(mic->running);
    EXPECT_EQ(engine.cancelled.size(), 1u);
    engine.say(u"late"_s, true);
}

TEST_F(PanelAssistantTest, TheDictationButtonFollowsTheController)
{
    using State = DictationController::State;
    // The progress is cut off, not rounded: 0.456 reads as 45%, not 46%.
    const struct
    {
        State state;
        QString tooltip;
    } cases[] = {
        {State::idle, u"Dictate"_s},
        {State::preparing, u"Starting dictation\u2026 (click to cancel)"_s},
        {State(State::downloading, 0.456), u"Downloading the speech model\u2026 45% (click to cancel)"_s},
        {State::recording, u"Stop dictation"_s},
        {State::finishing, u"Finishing dictation\u2026"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PanelAssistantControls::dictationHelpText(c.state), c.tooltip);

    open();
    QToolButton *button = view->dictationButton();
    ASSERT_TRUE(button->isVisibleTo(view.get()));
    EXPECT_EQ(button->accessibleName(), u"Dictate"_s);
    // Puts the keyboard outside the body first, so the click has to move it there. Dictation waits
    // for that move, which is why the state is still idle until the focus delay has passed.
    view->descriptionField()->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(controls().dictation()->state().kind, State::idle) << "a tenth of a second after the focus moves";
    timers.advanceMs(Panel::bodyFocusDelayMs);
    ASSERT_TRUE(waitUntil([&] { return controls().dictation()->state().kind == State::recording; }));
    EXPECT_TRUE(panel->isBodyFocused());
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->text(QAccessible::Name), u"Stop dictation"_s);
    EXPECT_EQ(spoken->text(QAccessible::Description), u"Stop recording and finish the dictated text"_s);
    EXPECT_EQ(button->property("accessibleValue").toString(), u"Recording"_s);
    auto *chrome = qobject_cast<ToolbarButtonChrome *>(button);
    ASSERT_TRUE(chrome);
    EXPECT_TRUE(chrome->recordingLevel().has_value()) << "red, stronger with the voice";

    // The engine now withholds its final result, so the controller stays in finishing until its
    // own wait runs out. Without that limit the button would remain disabled for good.
    engine.holdFinish = true;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(controls().dictation()->state().kind, State::finishing);
    EXPECT_FALSE(button->isEnabled());
    timers.advanceMs(DictationController::finishWaitMs);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(chrome->recordingLevel().has_value());
}

TEST_F(PanelAssistantTest, TheTidyOfferAppearsOnlyWhenItCanHelp)
{
    open();
    ASSERT_NO_FATAL_FAILURE(dictateAfterNote());
    DictationController &dictation = *controls().dictation();
    ASSERT_TRUE(actions().tidyDictationCandidate());
    EXPECT_TRUE(controls().tidyOffer()->isVisibleTo(view.get()));

    settings->setTidyAfterDictation(false);
    // The timers haven't been advanced since the offer appeared, so it is still at opacity 0 and
    // hiding it shows at once. From full opacity it would stay visible while it fades out.
    EXPECT_FALSE(controls().tidyOffer()->isVisibleTo(view.get()));
    settings->setTidyAfterDictation(true);
    EXPECT_TRUE(controls().tidyOffer()->isVisibleTo(view.get()));

    client.script = {{u"The settlement."_s, true}};
    QTest::mouseClick(controls().tidyButton(), Qt::LeftButton);
    EXPECT_FALSE(controls().tidyButton()->isEnabled());
    EXPECT_FALSE(controls().tidyDismissButton()->isEnabled());
    client.releaseHeld();
    waitIdle();
    // Just the dictated part is replaced; the "Note: " typed before it isn't touched. The
    // dictation then counts as dealt with, which takes the offer away.
    EXPECT_EQ(body()->string(), u"Note: The settlement."_s);
    EXPECT_FALSE(dictation.lastDictation());
    EXPECT_FALSE(controls().tidyOffer()->isVisibleTo(view.get()));
}

// The offer fades in and out, at once under Reduce Motion, and its buttons take clicks while it
// fades.
TEST_F(PanelAssistantTest, TheTidyOfferFadesInAndOutAndTakesClicksMeanwhile)
{
    open();
    ASSERT_NO_FATAL_FAILURE(dictateAfterNote());
    DictationController &dictation = *controls().dictation();
    QFrame *offer = controls().tidyOffer();
    const OpacityFade &fade = *controls().tidyOfferFade();
    // One frame more than the fade lasts, so that the last tick falls at or past its end.
    const auto settled = [&] { timers.advanceMs(OpacityFade::durationMs + Transition::frameMs); };
    // Not a mere query: each call moves time on by half a fade. The wide bounds leave the easing
    // curve free and rule out just a fade that has not begun or is already over.
    const auto halfWay = [&] {
        timers.advanceMs(OpacityFade::durationMs / 2);
        return fade.isFading() && fade.opacity() > 0.05 && fade.opacity() < 0.95;
    };

    EXPECT_TRUE(offer->isVisibleTo(view.get()));
    EXPECT_DOUBLE_EQ(fade.opacity(), 0.0);
    EXPECT_TRUE(halfWay()) << "fading in";
    settled();
    EXPECT_DOUBLE_EQ(fade.opacity(), 1.0);
    // The graphics effect is there for the fade alone and must be gone once the offer is fully
    // opaque.
    EXPECT_EQ(offer->graphicsEffect(), nullptr);

    settings->setTidyAfterDictation(false);
    EXPECT_TRUE(offer->isVisibleTo(view.get())) << "still there while it fades out";
    EXPECT_TRUE(halfWay()) << "fading out";
    settled();
    EXPECT_FALSE(offer->isVisibleTo(view.get()));

    // No time is advanced from here until Reduce Motion is switched off, so showing and hiding
    // both have to be complete immediately.
    accessibility.setReduceMotion(true);
    settings->setTidyAfterDictation(true);
    EXPECT_FALSE(fade.isFading());
    EXPECT_DOUBLE_EQ(fade.opacity(), 1.0);
    settings->setTidyAfterDictation(false);
    EXPECT_FALSE(offer->isVisibleTo(view.get()));
    accessibility.setReduceMotion(false);

    settings->setTidyAfterDictation(true);
    ASSERT_TRUE(halfWay());
    QTest::mouseClick(controls().tidyDismissButton(), Qt::LeftButton);
    EXPECT_FALSE(dictation.lastDictation()) << "Dismiss works while the offer fades in";
    settled();
    EXPECT_FALSE(offer->isVisibleTo(view.get()));
}

TEST_F(PanelAssistantTest, SaveAsksForADescriptionWhenTheUserWantsOne)
{
    settings->setAutoFillDescription(true);
    open();
    type(u"Rang Jane about the settlement date; she will confirm on Friday."_s);
    client.script = {{u"Telephone call with Jane re settlement date."_s, true}};
    panel->saveAction();
    // The answer is held, so the save is caught in between: the session is marked as preparing and
    // nothing has been submitted yet.
    EXPECT_TRUE(session->isPreparingSave());
    EXPECT_TRUE(submissions.isEmpty());
    client.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !submissions.isEmpty(); }));
    // The model's closing full stop is dropped before the description is submitted.
    EXPECT_EQ(submissions[0].description, u"Telephone call with Jane re settlement date"_s);
    EXPECT_FALSE(session->isPreparingSave());
}

TEST_F(PanelAssistantTest, SaveWaitsForTheDescriptionFourSecondsAtMost)
{
    settings->setAutoFillDescription(true);
    open();
    const QString typed = u"Rang Jane about the settlement date; she will confirm on Friday."_s;
    type(typed);
    client.script = {{u"Telephone call with Jane re settlement date."_s, true}};
    panel->saveAction();
    // Stops 1 ms short of the deadline, then steps onto it, which pins the limit exactly. Events
    // are processed in between so that a submission already queued would be noticed.
    timers.advanceMs(PanelAssistantActions::saveDescriptionDeadlineMs - 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(submissions.isEmpty());
    timers.advanceMs(1);
    ASSERT_TRUE(waitUntil([&] { return !submissions.isEmpty(); }));
    EXPECT_FALSE(submissions[0].description) << "saved without a suggested description";
    EXPECT_EQ(submissions[0].bodyText, typed);
    EXPECT_FALSE(session->isPreparingSave());
    // The request is cancelled at the deadline. Releasing its answer afterwards must not submit
    // the note a second time, so the count stays at 1.
    EXPECT_TRUE(client.calls.at(0).cancelled);
    client.releaseHeld();
    QCoreApplication::processEvents();
    EXPECT_EQ(submissions.size(), 1);
}

TEST_F(PanelAssistantTest, NoSpeechRecognitionForTheLanguageSaysSo)
{
    engine.supportsLocale = false;
    open();
    controls().dictation()->toggle();
    // Checked without a wait: the alert has to exist as soon as toggle() returns. It is a message
    // box of its own, apart from the status under the body that reports the assistant's errors.
    ASSERT_TRUE(controls().dictationAlert());
    EXPECT_EQ(controls().dictationAlert()->windowTitle(), u"Dictation Stopped"_s);
    EXPECT_EQ(controls().dictationAlert()->text(), u"Speech recognition isn't available for this language."_s);
}

} // namespace
