#include "app/assistant/DictationPart.h"
#include "app/assistant/DictationController.h"
#include "app/assistant/LazySpeechEngine.h"

#include "tests/app/assistant/FakeAudioInput.h"
#include "tests/support/TestSupport.h"

#include "VellumcraftUI/FormattingTextView.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace quillane;
using testsupport::waitUntil;

// The parts as the build made them, loaded by this program as the application loads them.
static const QStringList builtDictationParts{QStringLiteral(QUILLANE_PART_DIR)};

TEST(DictationPart, TheBuiltPartRecognisesWithTheDistributionsModel)
{
    LazySpeechEngine engine([] { return DictationPart::makeEngine(builtDictationParts); });
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    ASSERT_EQ(engine.assetStatus(english), SpeechEngine::AssetStatus::installed);
    EXPECT_EQ(engine.supportedLocale(QLocale(QLocale::French, QLocale::France)), std::nullopt);
    EXPECT_EQ(engine.audioFormat(), (AudioFormat{16000, 1}));

    std::optional<std::optional<QString>> prepared;
    engine.prepare(english, [&](std::optional<QString> error) { prepared = error; });
    ASSERT_TRUE(waitUntil([&] { return prepared.has_value(); }, 60000));
    EXPECT_EQ(*prepared, std::nullopt);
    EXPECT_EQ(engine.begin(1), std::nullopt);
    engine.cancel(1);

    // The test machine has no microphone; what matters is that the part's input answers.
    const std::unique_ptr<AudioInput> input = DictationPart::makeAudioInput(builtDictationParts);
    ASSERT_TRUE(input);
    input->inputFormat();
}

// A part cut short is refused before it is loaded: mapped past the end of its file it would end the
// program when Dictate is pressed.
TEST(DictationPart, APartThatIsMissingBrokenOrCutShortIsAValue)
{
    const testsupport::UnloadablePartFolders folders(QStringLiteral("dictation"), builtDictationParts.first());
    for (const QString &folder : folders.paths()) {
        SCOPED_TRACE(folder.toStdString());
        const auto engine = DictationPart::makeEngine({folder});
        ASSERT_FALSE(engine.ok());
        EXPECT_EQ(engine.error().toStdString(), folders.reasonFor(folder).toStdString());
        const std::unique_ptr<AudioInput> input = DictationPart::makeAudioInput({folder});
        ASSERT_TRUE(input);
        EXPECT_EQ(input->inputFormat().channels, 0);
        EXPECT_TRUE(input->start([](const AudioBuffer &) {}));
    }
}

// An upgrade interrupted halfway leaves the part cut short: Dictate says so, where it used to say the
// language had no recogniser, and the first Dictate after the part is whole again records.
TEST(DictationPart, DictateSaysThePartIsDamagedAndLooksAgainOnceItIsWhole)
{
    const QString fileName = QStringLiteral("libquillane-dictation.so");
    const testsupport::TempDir installed;
    QFile built(QDir(builtDictationParts.first()).filePath(fileName));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    const QByteArray whole = built.readAll();
    installed.writeFile(fileName, whole.left(whole.size() / 2));

    LazySpeechEngine engine([&] { return DictationPart::makeEngine({installed.path()}); });
    const auto microphone = std::make_shared<FakeAudioInput::Shared>();
    DictationController controller(
        engine, [microphone] { return std::make_unique<FakeAudioInput>(microphone); }, TimerFactory::system(),
        [] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    FormattingTextView body;
    controller.textViewProvider = [&body] { return &body; };
    int handedOver = 0;
    controller.systemDictationFallback = [&handedOver] { ++handedOver; };

    controller.toggle();
    EXPECT_EQ(controller.state().kind, DictationController::State::idle);
    EXPECT_EQ(controller.errorMessage(), QStringLiteral("Dictation couldn't start: speech recognition couldn't be "
                                                        "loaded (libquillane-dictation.so is damaged or incomplete)."));
    EXPECT_EQ(handedOver, 0);
    EXPECT_EQ(microphone->starts, 0);

    installed.writeFile(fileName, whole);
    controller.toggle();
    EXPECT_EQ(controller.errorMessage(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return controller.state().kind != DictationController::State::preparing; }, 60000));
    EXPECT_EQ(controller.state().kind, DictationController::State::recording);
    EXPECT_EQ(controller.errorMessage(), std::nullopt);
    EXPECT_EQ(handedOver, 0);
    EXPECT_EQ(microphone->starts, 1);
    controller.cancel();
}
