/*
 * Drives the dictation controller with a fake engine, microphone and clock, writing into a real
 * text view. One toggle prepares and starts a recording, results from the engine are written at
 * the cursor, and the next toggle finishes and records what was dictated and where it begins.
 * Reaching the recording state takes several steps, so the tests wait for it, while changes that a
 * toggle makes at once are checked directly. Failures, downloads, cancelled sessions and edits
 * made during dictation branch off from that path.
 */
#include "app/assistant/DictationController.h"

#include "tests/app/assistant/FakeAudioInput.h"
#include "tests/app/assistant/FakeSpeechEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include "VellumcraftUI/FormattingTextView.h"

#include <QApplication>
#include <QInputMethodEvent>

#include <gtest/gtest.h>

using namespace quillane;
using testsupport::waitUntil;

namespace {

using State = DictationController::State;

// The order of the members matters. The controller holds references to the engine and timers and
// callbacks into the fixture, so it is declared last: it is built after everything it uses and
// destroyed before it.
class DictationControllerTest : public ::testing::Test
{
public:
    FakeSpeechEngine engine;
    // The controller asks its factory for an input, which it then owns. This shared state lets a
    // test set up the microphone beforehand and inspect it afterwards.
    std::shared_ptr<FakeAudioInput::Shared> mic = std::make_shared<FakeAudioInput::Shared>();
    FakeClock clock;
    FakeTimerFactory timers{clock};
    QLocale locale{QLocale::English, QLocale::Australia};
    FormattingTextView view;
    // Set to false to make the provider return no view.
    bool hasView = true;
    // Counts how often the controller handed over to the system's dictation.
    int fallbacks = 0;
    DictationController controller{engine, [this] { return std::make_unique<FakeAudioInput>(mic); }, timers,
                                   [this] { return locale; }};

    void SetUp() override
    {
        controller.textViewProvider = [this] { return hasView ? &view : nullptr; };
        controller.systemDictationFallback = [this] { ++fallbacks; };
    }

    void setText(const QString &text, qsizetype cursor)
    {
        view.setString(text);
        view.setSelectedRange({cursor, 0});
    }

    // An ASSERT in a helper leaves only the helper, so the calling test carries on after a failure
    // here.
    void startRecording()
    {
        controller.toggle();
        ASSERT_TRUE(waitUntil([&] { return controller.state().kind == State::recording; }));
    }

    void stopAndWait()
    {
        controller.toggle();
        ASSERT_TRUE(waitUntil([&] { return controller.state().kind == State::idle; }));
    }
};

} // namespace

// A result marked false is provisional and is replaced by the next one; a result marked true
// stays, and later results follow it.
TEST_F(DictationControllerTest, ResultsLandAtTheCursorAndTheStopRecordsTheDictation)
{
    setText(QStringLiteral("Hello"), 5);
    startRecording();
    EXPECT_EQ(mic->starts, 1);
    engine.say(QStringLiteral("world"), false);
    engine.say(QStringLiteral("world is"), false);
    // The blank after "Hello" is the controller's: a result that would touch the word before it is
    // set off.
    EXPECT_EQ(view.string(), QStringLiteral("Hello world is"));
    engine.say(QStringLiteral("world is good."), true);
    engine.say(QStringLiteral("Thanks"), false);
    EXPECT_EQ(view.string(), QStringLiteral("Hello world is good. Thanks"));

    // Moving the cursor alone does not move the dictation.
    view.setSelectedRange({0, 0});
    // The final "Thanks." replaces the provisional "Thanks" where it stands, although the cursor
    // is now at 0.
    engine.say(QStringLiteral("Thanks."), true);
    EXPECT_EQ(view.string(), QStringLiteral("Hello world is good. Thanks."));

    stopAndWait();
    EXPECT_EQ(engine.finished.size(), 1u);
    // The dictation starts at 6, after "Hello" and the added blank, and that blank is not part of
    // its text.
    EXPECT_EQ(controller.lastDictation(),
              (DictationController::Dictation{QStringLiteral("world is good. Thanks."), 6}));
    EXPECT_EQ(controller.level(), 0.0f);
    EXPECT_FALSE(mic->running);

    // One undo takes back what the last result wrote, not the typing before the dictation.
    view.undo();
    EXPECT_TRUE(view.string().startsWith(QStringLiteral("Hello world is good.")));
}

TEST_F(DictationControllerTest, TheFirstResultReplacesTheSelection)
{
    view.setString(QStringLiteral("Call REPLACE ME today"));
    // The range covers the ten characters of "REPLACE ME". The blanks on both sides are already
    // there, so no others are added.
    view.setSelectedRange({5, 10});
    startRecording();
    engine.say(QStringLiteral("Jane"), true);
    EXPECT_EQ(view.string(), QStringLiteral("Call Jane today"));
}

TEST_F(DictationControllerTest, AnEditDuringDictationMovesItToTheCursor)
{
    setText(QStringLiteral("Note:"), 5);
    startRecording();
    engine.say(QStringLiteral("alpha"), false);
    EXPECT_EQ(view.string(), QStringLiteral("Note: alpha"));

    // An edit of the same length: the provisional words must not overwrite it.
    view.setString(QStringLiteral("NOTE: alpha"));
    view.setSelectedRange({0, 0});
    // The edit releases "alpha", which is now ordinary text. The dictation starts again at the
    // cursor, at 0.
    engine.say(QStringLiteral("beta"), false);
    EXPECT_EQ(view.string(), QStringLiteral("betaNOTE: alpha"));
    // Replaces "beta", the provisional text at the new place.
    engine.say(QStringLiteral("gamma"), true);
    EXPECT_EQ(view.string(), QStringLiteral("gammaNOTE: alpha"));
    stopAndWait();
    // Only what was dictated since the edit is recorded, with its new start.
    EXPECT_EQ(controller.lastDictation(), (DictationController::Dictation{QStringLiteral("gamma"), 0}));
}

TEST_F(DictationControllerTest, NothingIsInsertedDuringAComposition)
{
    setText(QStringLiteral("Hi"), 2);
    startRecording();
    view.setFocus();
    // The text being composed is not yet part of the document, so string() still gives "Hi".
    // Writing a result now would disturb the unfinished input.
    QInputMethodEvent compose(QStringLiteral("ka"), {});
    QApplication::sendEvent(&view, &compose);
    // Makes sure that the composition is really open before a result arrives.
    ASSERT_TRUE(view.hasMarkedText());
    engine.say(QStringLiteral("there"), false);
    EXPECT_EQ(view.string(), QStringLiteral("Hi"));
}

// A failed start ends in one of three ways: a message, the system's dictation, or nothing when
// there is no view to write to. No row has both a message and a fallback. All end idle with the
// microphone off.
TEST_F(DictationControllerTest, HowEachStartEnds)
{
    const struct
    {
        const char *name;
        // Changes the fakes before the toggle, so that the start meets the failure.
        std::function<void(DictationControllerTest &)> arrange;
        int fallbacks;
        std::optional<QString> error;
    } cases[] = {
        {"recogniser not loaded",
         [](auto &t) { t.engine.loadError = QStringLiteral("libquillane-dictation.so is damaged or incomplete"); }, 0,
         QStringLiteral("Dictation couldn't start: speech recognition couldn't be loaded "
                        "(libquillane-dictation.so is damaged or incomplete).")},
        {"language not supported", [](auto &t) { t.engine.supportsLocale = false; }, 1, std::nullopt},
        {"model not installed", [](auto &t) { t.engine.assets = SpeechEngine::AssetStatus::unsupported; }, 1,
         std::nullopt},
        {"no audio format", [](auto &t) { t.engine.format = std::nullopt; }, 1, std::nullopt},
        {"no text view", [](auto &t) { t.hasView = false; }, 0, std::nullopt},
        {"no microphone",
         [](auto &t) {
             t.mic->format = AudioFormat{0, 0};
         },
         0, QStringLiteral("No microphone is available.")},
        {"device fails", [](auto &t) { t.mic->startError = QStringLiteral("busy"); }, 1, std::nullopt},
        {"model fails to load", [](auto &t) { t.engine.prepareError = QStringLiteral("corrupt"); }, 1, std::nullopt},
        {"engine fails to begin", [](auto &t) { t.engine.beginError = QStringLiteral("no"); }, 1, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per row.
        struct Row : DictationControllerTest
        {
            // TestBody is pure virtual in ::testing::Test, so the fixture needs one before it can
            // be created by hand.
            void TestBody() override {}
        } row;
        // The framework calls SetUp only for tests it runs itself.
        row.SetUp();
        c.arrange(row);
        row.controller.toggle();
        ASSERT_TRUE(waitUntil([&] { return row.controller.state().kind == State::idle; }));
        // A condition that is never true makes waitUntil use up its time limit. This gives late
        // steps a chance to show, such as a second fallback or a restart.
        waitUntil([] { return false; }, 20);
        EXPECT_EQ(row.controller.state().kind, State::idle);
        EXPECT_EQ(row.fallbacks, c.fallbacks);
        EXPECT_EQ(row.controller.errorMessage(), c.error);
        EXPECT_FALSE(row.mic->running);
    }
}

TEST_F(DictationControllerTest, StartingClearsTheLastErrorAndDictation)
{
    mic->format = AudioFormat{0, 0};
    controller.toggle();
    // Waits for the message and not for the idle state, which is also the state before the start.
    ASSERT_TRUE(waitUntil([&] { return controller.errorMessage().has_value(); }));
    mic->format = AudioFormat{16000, 1};
    setText(QString(), 0);
    startRecording();
    EXPECT_FALSE(controller.errorMessage());
    engine.say(QStringLiteral("one"), true);
    stopAndWait();
    ASSERT_TRUE(controller.lastDictation());
    controller.toggle();
    // Checked straight after the toggle: the old dictation goes when a start begins, not when
    // recording is reached.
    EXPECT_FALSE(controller.lastDictation());
}

TEST_F(DictationControllerTest, TogglesWhilePreparingFinishingOrDownloading)
{
    // A toggle means something different in each state: it cancels a download but is ignored while
    // finishing.
    engine.assets = SpeechEngine::AssetStatus::needsDownload;
    controller.toggle();
    EXPECT_EQ(controller.state(), State(State::downloading, 0));
    engine.downloads.at(0).progress(0.5);
    EXPECT_EQ(controller.state(), State(State::downloading, 0.5));

    // Cancel while downloading; late progress and completion change nothing.
    controller.toggle();
    EXPECT_EQ(controller.state().kind, State::idle);
    engine.downloads.at(0).progress(0.8);
    engine.downloads.at(0).done(std::nullopt);
    waitUntil([] { return false; }, 20);
    EXPECT_EQ(controller.state().kind, State::idle);
    // The cancelled start must not go on to a session when its download completes.
    EXPECT_TRUE(engine.begun.empty());

    // Finishing ignores the button.
    engine.assets = SpeechEngine::AssetStatus::installed;
    // Keeps the fake engine from ending its results, so the controller stays in the finishing
    // state.
    engine.holdFinish = true;
    startRecording();
    controller.toggle();
    EXPECT_EQ(controller.state().kind, State::finishing);
    controller.toggle();
    EXPECT_EQ(controller.state().kind, State::finishing);
    // The engine never ends its results: the stop gives up after three seconds.
    timers.advanceMs(DictationController::finishWaitMs - 1);
    // One millisecond before the limit it is still waiting; the next one ends it, and the engine's
    // session is cancelled.
    EXPECT_EQ(controller.state().kind, State::finishing);
    timers.advanceMs(1);
    EXPECT_EQ(controller.state().kind, State::idle);
    EXPECT_EQ(engine.cancelled.size(), 1u);
}

// The two starts overlap, so a completed download has to be matched to the start that asked for
// it. Otherwise the first download would begin a session for the second start.
TEST_F(DictationControllerTest, AQuickSecondStartRunsOnlyOneDictation)
{
    engine.assets = SpeechEngine::AssetStatus::needsDownload;
    controller.toggle(); // start, waiting for its download
    controller.toggle(); // cancel
    controller.toggle(); // start again
    ASSERT_EQ(engine.downloads.size(), 2u);
    engine.downloads[0].done(std::nullopt); // the cancelled start's download ends first
    waitUntil([] { return false; }, 20);
    EXPECT_TRUE(engine.begun.empty());
    engine.downloads[1].done(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return controller.state().kind == State::recording; }));
    EXPECT_EQ(engine.begun.size(), 1u);
    // The cancelled start never got as far as preparing the engine.
    EXPECT_EQ(engine.prepareCount, 1);
}

TEST_F(DictationControllerTest, CancelKeepsTheTextAndRecordsNothing)
{
    setText(QStringLiteral("A"), 1);
    startRecording();
    // Raises the level to 0.6, so that the zero expected after the cancel shows a real reset.
    mic->push(AudioBuffer{{16000, 1}, std::vector<float>(4096, 0.1f)});
    EXPECT_NEAR(controller.level(), 0.6f, 1e-4);
    engine.say(QStringLiteral("b"), true);
    controller.cancel();
    EXPECT_EQ(view.string(), QStringLiteral("A b"));
    // Even a final result is not recorded after a cancel, although its text stays in the view.
    EXPECT_FALSE(controller.lastDictation());
    EXPECT_EQ(controller.level(), 0.0f);
    // Results of the cancelled session that were already on their way are dropped.
    emit engine.result(engine.begun.back(), QStringLiteral("late"), true);
    // The late result carries the id of the cancelled session, which is how it is told apart.
    EXPECT_EQ(view.string(), QStringLiteral("A b"));
}

// Blank provisional text counts as nothing dictated, so the stop leaves no dictation behind.
TEST_F(DictationControllerTest, OnlyWhiteSpaceDictatedRecordsNothing)
{
    setText(QStringLiteral("A"), 1);
    startRecording();
    engine.say(QStringLiteral("   "), false);
    stopAndWait();
    EXPECT_FALSE(controller.lastDictation());
}

TEST_F(DictationControllerTest, FallingBehindStopsAndKeepsWhatWasInserted)
{
    setText(QString(), 0);
    startRecording();
    engine.say(QStringLiteral("kept"), true);
    // The engine ends the session here without a toggle. Unlike a cancel, this records the
    // dictation, and it also leaves a message.
    engine.fallBehind();
    ASSERT_TRUE(waitUntil([&] { return controller.state().kind == State::idle; }));
    EXPECT_EQ(view.string(), QStringLiteral("kept"));
    EXPECT_EQ(controller.lastDictation(), (DictationController::Dictation{QStringLiteral("kept"), 0}));
    EXPECT_TRUE(controller.errorMessage());
}

TEST_F(DictationControllerTest, ResultsForAClosedViewAreIgnored)
{
    auto closing = std::make_unique<FormattingTextView>();
    // The provider reads the pointer on each call, so it returns null once the view is gone.
    controller.textViewProvider = [&] { return closing.get(); };
    startRecording();
    // Destroys the view while recording; the controller must neither write to it nor record the
    // result that follows.
    closing.reset();
    engine.say(QStringLiteral("nobody"), true);
    stopAndWait();
    EXPECT_FALSE(controller.lastDictation());
}
