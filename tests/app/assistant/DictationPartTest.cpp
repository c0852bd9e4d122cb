#include "app/assistant/DictationPart.h"
#include "app/assistant/LazySpeechEngine.h"

#include "tests/support/TestSupport.h"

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
