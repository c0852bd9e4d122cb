/*
 * Drives dictation with the real Pocketsphinx engine instead of a fake one. In the first test
 * espeak-ng speaks into a WAV file, readWav turns it into float samples, and a FakeAudioInput
 * pushes them through a DictationController, whose text must land in the view. The second test
 * uses the engine without a controller: it waits for prepare to report back, then passes the same
 * number to begin, feed and cancel. Results arrive asynchronously, so each stage is awaited with
 * waitUntil, for up to 30 seconds.
 */
#include "app/assistant/DictationController.h"
#include "app/assistant/dictation/PocketsphinxSpeechEngine.h"

#include "tests/app/assistant/FakeAudioInput.h"
#include "tests/support/TestSupport.h"

#include "VellumcraftUI/FormattingTextView.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace quillane;
using testsupport::waitUntil;

namespace {

// The samples of a 16-bit PCM WAV file, as floats, and its format.
std::optional<AudioBuffer> readWav(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = f.readAll();
    // 44 bytes is the size of the plain PCM header: 12 for RIFF, 24 for the fmt chunk and 8 for
    // the data chunk's own header. Anything shorter cannot hold sound.
    if (data.size() < 44 || !data.startsWith("RIFF"))
        return std::nullopt;
    AudioBuffer out;
    // Chunks start after "RIFF", a four-byte size and "WAVE".
    qsizetype pos = 12;
    while (pos + 8 <= data.size()) {
        const QByteArray id = data.mid(pos, 4);
        quint32 size;
        // Copied rather than cast, since a chunk may sit at an unaligned address. The file's
        // little-endian bytes are taken in the host's own order.
        std::memcpy(&size, data.constData() + pos + 4, 4);
        const qsizetype body = pos + 8;
        if (id == "fmt ") {
            quint16 channels;
            quint32 rate;
            std::memcpy(&channels, data.constData() + body + 2, 2);
            std::memcpy(&rate, data.constData() + body + 4, 4);
            out.format = AudioFormat{double(rate), int(channels)};
        } else if (id == "data") {
            // espeak-ng writes a placeholder size when it streams; the rest of the file is the data.
            const qsizetype n = std::min<qsizetype>(size, data.size() - body) / 2;
            for (qsizetype i = 0; i < n; ++i) {
                qint16 v;
                std::memcpy(&v, data.constData() + body + i * 2, 2);
                // Maps the 16-bit range to -1.0 up to just under 1.0: -32768 gives -1.0 and 16384
                // gives 0.5.
                out.samples.push_back(float(v) / 32768.0f);
            }
            return out;
        }
        // Chunks are padded to an even length, and the padding is not counted in the size: a chunk
        // of 5 bytes moves pos on by 6.
        pos = body + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace

TEST(RealDictation, SpokenWordsEndUpInTheEditor)
{
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    ASSERT_FALSE(espeak.isEmpty()) << "espeak-ng is needed to make the test's speech";
    testsupport::TempDir dir;
    const QString wav = dir.filePath(QStringLiteral("hello.wav"));
    ASSERT_EQ(QProcess::execute(espeak, {QStringLiteral("-s"), QStringLiteral("140"), QStringLiteral("-w"), wav,
                                         QStringLiteral("hello world")}),
              0);
    std::optional<AudioBuffer> speech = readWav(wav);
    ASSERT_TRUE(speech);
    ASSERT_EQ(speech->format, (AudioFormat{22050, 1}));
    // Half a second of silence after the words ends the stretch of speech.
    speech->samples.insert(speech->samples.end(), size_t(22050 / 2), 0.0f);

    // The grammar limits the recogniser to four phrases, so an exact text can be expected.
    // "goodbye world" and plain "hello" are there as near misses, so a match still depends on the
    // sound.
    PocketsphinxSpeechEngine engine(PocketsphinxSpeechEngine::defaultModelDirectory(),
                                    QStringLiteral("#JSGF V1.0;\ngrammar dictation;\n"
                                                   "public <words> = hello world | goodbye world | hello | note;\n"));
    ASSERT_EQ(engine.assetStatus(QLocale(QLocale::English, QLocale::Australia)), SpeechEngine::AssetStatus::installed);
    EXPECT_FALSE(engine.supportedLocale(QLocale(QLocale::French, QLocale::France)));
    EXPECT_TRUE(engine.supportedLocale(QLocale::c()));

    // The test and the controller's input share this object, which is how the test can push sound
    // into an input that the controller creates itself.
    auto mic = std::make_shared<FakeAudioInput::Shared>();
    mic->format = speech->format;
    FormattingTextView view;
    DictationController controller(
        engine, [mic] { return std::make_unique<FakeAudioInput>(mic); }, TimerFactory::system(),
        [] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    controller.textViewProvider = [&] { return &view; };
    int fallbacks = 0;
    controller.systemDictationFallback = [&] { ++fallbacks; };

    controller.toggle();
    // Sound is pushed only once recording has begun, as the first toggle does not reach that state
    // at once.
    ASSERT_TRUE(waitUntil([&] { return controller.state().kind == DictationController::State::recording; }, 30000));
    // 4096 samples are about 0.19 seconds at 22050 Hz, so the speech arrives in pieces, as from a
    // microphone. The last piece is cut to what is left.
    const size_t chunk = 4096;
    for (size_t at = 0; at < speech->samples.size(); at += chunk) {
        const size_t end = std::min(speech->samples.size(), at + chunk);
        mic->push(AudioBuffer{speech->format, std::vector<float>(speech->samples.begin() + qsizetype(at),
                                                                 speech->samples.begin() + qsizetype(end))});
    }
    // The second toggle ends the recording. The state returns to idle later, and the text is
    // checked only then.
    controller.toggle();
    ASSERT_TRUE(waitUntil([&] { return controller.state().kind == DictationController::State::idle; }, 30000));
    EXPECT_EQ(view.string(), QStringLiteral("hello world"));
    EXPECT_EQ(fallbacks, 0);
    ASSERT_TRUE(controller.lastDictation());
    EXPECT_EQ(controller.lastDictation()->text, QStringLiteral("hello world"));
}

TEST(RealDictation, AudioBeyondThirtySecondsOfBacklogIsDroppedAndReported)
{
    PocketsphinxSpeechEngine engine;
    bool prepared = false;
    engine.prepare(QLocale(QLocale::English), [&](std::optional<QString> error) {
        EXPECT_FALSE(error);
        prepared = true;
    });
    ASSERT_TRUE(waitUntil([&] { return prepared; }, 30000));
    int behind = 0;
    QObject::connect(&engine, &SpeechEngine::fellBehind, [&](quint64) { ++behind; });
    engine.begin(7);
    // Two minutes of noise arrive at once. Silence would not do: the recogniser skips it almost for free, and on
    // a fast machine it kept pace with the feeding; noise it has to decode, slower than it can possibly arrive.
    std::minstd_rand noise(42);
    // The fixed seed above makes the noise the same on each run.
    std::uniform_real_distribution<float> amplitude(-0.5f, 0.5f);
    // 120 buffers of 16000 samples at 16 kHz make 120 seconds, four times the 30 seconds of
    // backlog in the test's name, and the loop never waits for the engine.
    for (int i = 0; i < 120; ++i) {
        std::vector<float> second(16000);
        for (float &sample : second)
            sample = amplitude(noise);
        engine.feed(7, AudioBuffer{{16000, 1}, std::move(second)});
    }
    ASSERT_TRUE(waitUntil([&] { return behind > 0; }, 30000));
    EXPECT_EQ(behind, 1) << "reported once per dictation";
    engine.cancel(7);
}
