/*
 * Checks a wrapper that puts off making the real speech engine until something is asked of it. The
 * tests hand it a maker that counts its calls and gives either a fake engine or a reason for
 * failing, then compare the count with what the wrapper answers. With an engine, calls go down to
 * the fake and its signals come back up through the wrapper. Without one, the reason travels up
 * instead, in the last test as far as a dictation controller's error message.
 */
#include "app/assistant/LazySpeechEngine.h"
#include "app/assistant/DictationController.h"

#include "tests/app/assistant/FakeAudioInput.h"
#include "tests/app/assistant/FakeSpeechEngine.h"
#include "tests/support/TestSupport.h"

#include "VellumcraftUI/FormattingTextView.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace quillane;
using testsupport::waitUntil;

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

// Declare it before the wrapper, because the maker keeps a reference to it. The QPointer only
// watches the fake and turns null by itself if the fake is deleted.
struct Made
{
    int asked = 0;
    QPointer<FakeSpeechEngine> engine;
};

// Both arguments are captured by reference, so a test can flip its own succeeds variable and
// change the maker's next answer. A literal passed for succeeds would dangle as soon as this call
// returned.
LazySpeechEngine::Maker makerOf(Made &made, const bool &succeeds)
{
    return [&made, &succeeds]() -> Result<SpeechEngine *, QString> {
        ++made.asked;
        if (!succeeds)
            return QStringLiteral("libquillane-dictation.so is not installed");
        made.engine = new FakeSpeechEngine;
        return made.engine.data();
    };
}

} // namespace

TEST(LazySpeechEngine, MakesTheEngineAtTheFirstQuestionOnlyAndPassesEverythingThrough)
{
    Made made;
    const bool succeeds = true;
    LazySpeechEngine lazy(makerOf(made, succeeds));
    EXPECT_EQ(made.asked, 0);

    EXPECT_EQ(lazy.supportedLocale(english), english);
    ASSERT_TRUE(made.engine);
    made.engine->assets = SpeechEngine::AssetStatus::needsDownload;
    EXPECT_EQ(lazy.assetStatus(english), SpeechEngine::AssetStatus::needsDownload);
    EXPECT_EQ(lazy.audioFormat(), (AudioFormat{16000, 1}));
    EXPECT_EQ(lazy.begin(7), std::nullopt);
    EXPECT_EQ(made.engine->begun, std::vector<quint64>{7});

    QList<std::tuple<quint64, QString, bool>> results;
    QList<quint64> ended;
    QObject::connect(&lazy, &SpeechEngine::result, [&](quint64 s, const QString &t, bool f) {
        results.append({s, t, f});
    });
    QObject::connect(&lazy, &SpeechEngine::ended, [&](quint64 s, const QString &) { ended.append(s); });
    // The fake emits on itself while the test listens to the wrapper, so an entry in results
    // proves that the signal is relayed with its arguments unchanged.
    emit made.engine->result(7, QStringLiteral("hello"), true);
    lazy.finish(7);
    ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(results, (QList<std::tuple<quint64, QString, bool>>{{7, QStringLiteral("hello"), true}}));
    EXPECT_EQ(ended, QList<quint64>{7});
    EXPECT_EQ(made.asked, 1);
}

TEST(LazySpeechEngine, AnEngineThatCannotBeMadeSaysWhyAndIsAskedForOnceADictation)
{
    Made made;
    bool succeeds = false;
    LazySpeechEngine lazy(makerOf(made, succeeds));
    // This call makes the one failed attempt. The five different calls after it reuse that
    // failure, so asked is still 1 when they are done.
    EXPECT_EQ(lazy.loadFailure(), QStringLiteral("libquillane-dictation.so is not installed"));
    EXPECT_EQ(lazy.assetStatus(english), SpeechEngine::AssetStatus::unsupported);
    EXPECT_EQ(lazy.supportedLocale(english), english);
    EXPECT_EQ(lazy.audioFormat(), std::nullopt);
    EXPECT_TRUE(lazy.begin(1));

    // Completions come later, never from inside the call.
    std::optional<std::optional<QString>> prepared;
    // The outer optional tells whether the callback has run, the inner one holds its error. A
    // plain optional couldn't tell "not called yet" from "called without an error".
    lazy.prepare(english, [&](std::optional<QString> error) { prepared = error; });
    EXPECT_FALSE(prepared);
    ASSERT_TRUE(waitUntil([&] { return prepared.has_value(); }));
    EXPECT_TRUE(prepared->has_value());
    EXPECT_EQ(made.asked, 1);

    // The next dictation asks again, and uses the engine once there is one.
    succeeds = true;
    EXPECT_EQ(lazy.loadFailure(), std::nullopt);
    EXPECT_EQ(made.asked, 2);
    ASSERT_TRUE(made.engine);
    EXPECT_EQ(lazy.assetStatus(english), SpeechEngine::AssetStatus::installed);
    EXPECT_EQ(lazy.loadFailure(), std::nullopt);
    EXPECT_EQ(made.asked, 2);
}

// Dictate with no engine says why in the dictation's alert, without touching the microphone or
// handing over to a recogniser that isn't there; the next Dictate after the part is mended records.
TEST(LazySpeechEngine, DictationWithoutTheEngineSaysWhyAndTheNextOneLooksAgain)
{
    Made made;
    bool succeeds = false;
    LazySpeechEngine lazy(makerOf(made, succeeds));
    auto mic = std::make_shared<FakeAudioInput::Shared>();
    int microphones = 0;
    DictationController controller(
        lazy,
        [&microphones, mic] {
            // Counts the microphones opened, which must stay at 0 while there is no engine to
            // listen.
            ++microphones;
            return std::make_unique<FakeAudioInput>(mic);
        },
        TimerFactory::system(), [] { return english; });
    FormattingTextView view;
    controller.textViewProvider = [&view] { return &view; };
    int fallbacks = 0;
    controller.systemDictationFallback = [&] { ++fallbacks; };

    controller.toggle();
    EXPECT_EQ(controller.errorMessage(), QStringLiteral("Dictation couldn't start: speech recognition couldn't be "
                                                        "loaded (libquillane-dictation.so is not installed)."));
    EXPECT_EQ(fallbacks, 0);
    EXPECT_EQ(microphones, 0);
    EXPECT_EQ(controller.state().kind, DictationController::State::idle);

    succeeds = true;
    controller.toggle();
    EXPECT_EQ(controller.errorMessage(), std::nullopt);
    // Recording isn't reached inside toggle(), so the state is waited for before the microphone is
    // counted.
    ASSERT_TRUE(waitUntil([&] { return controller.state().kind == DictationController::State::recording; }));
    EXPECT_EQ(microphones, 1);
    EXPECT_EQ(fallbacks, 0);
    controller.cancel();
}
