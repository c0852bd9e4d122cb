// The assistant's own costs: building and reading one model request, refreshing availability,
// metering and converting one microphone buffer, and speech recognition against real time.
#include "VellumcraftUI/FormattingTextView.h"
#include "app/assistant/AudioCapture.h"
#include "app/assistant/AudioConverter.h"
#include "app/assistant/DictationController.h"
#include "app/assistant/NoteAssistant.h"
#include "app/assistant/dictation/PocketsphinxSpeechEngine.h"
#include "app/assistant/modelserver/HttpLanguageModelClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

using namespace quillane;

namespace {

// A client that answers availability at once and does no model work. Its two generate methods
// return null and drop the callback, so it suits only code that never waits for an answer.
class StillClient final : public LanguageModelClient
{
public:
    AssistantAvailability onDeviceAvailability() override { return AssistantAvailability::available; }
    std::optional<AssistantAvailability> privateCloudAvailability() override { return std::nullopt; }
    std::shared_ptr<LanguageModelRequest> generateText(const QString &, const QString &, AssistantRoute,
                                                       ModelGuardrails, std::function<void(TextAnswer)>) override
    {
        return nullptr;
    }
    std::shared_ptr<LanguageModelRequest> generateMetadata(const QString &, const QString &, AssistantRoute,
                                                           std::function<void(MetadataAnswer)>) override
    {
        return nullptr;
    }
};

// Everything the client does around one request but the network: the body of a suggestion for a
// note of 6,000 characters, and reading a metadata answer.
void BM_ClientOverheadPerRequest(benchmark::State &state)
{
    QString note;
    // The sentence has 72 characters, so the loop stops after 84 rounds at 6,048, just past the
    // limit of 6,000 handed to truncateForPrompt().
    while (note.size() < 6000)
        note += QStringLiteral("Rang Jane re settlement; she will call back on Friday with the figures. ");
    // Built once outside the loop, so truncating the note and composing the prompt are not part of
    // the measured time.
    const QString prompt = NoteAssistant::suggestPrompt(NoteAssistant::truncateForPrompt(note, 6000),
                                                        NoteType::allBuiltIns(), std::nullopt);
    // The metadata the model is taken to have answered with. It is serialised and placed as a
    // string inside the outer answer, so reading it takes two steps: contentOf() on the whole
    // answer, then metadataOf() on the text it gives.
    const QJsonObject content{{"summary", "Telephone call with Jane re settlement"},
                              {"noteType", "Telephone Attendance"},
                              {"durationMinutes", 12},
                              {"attendees", QJsonArray{"Jane Smith", "Bob"}},
                              {"counterparty", "Jane Smith"},
                              {"callDirection", "outgoing"}};
    const QJsonObject answer{
        {"choices",
         QJsonArray{QJsonObject{{"message", QJsonObject{{"role", "assistant"},
                                                        {"content", QString::fromUtf8(QJsonDocument(content).toJson(
                                                                        QJsonDocument::Compact))}}},
                                {"finish_reason", "stop"}}}}};
    const QByteArray answerBytes = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        // The instructions and the schema are fetched anew each round, so their cost counts as
        // part of building a body.
        const QByteArray body = QJsonDocument(HttpLanguageModelClient::requestBody(
                                                  NoteAssistant::suggestInstructions(), prompt, QStringLiteral("m"),
                                                  QStringLiteral("GeneratedNoteMetadata"),
                                                  HttpLanguageModelClient::metadataSchema()))
                                    .toJson(QJsonDocument::Compact);
        // Without this the compiler could drop work whose result nobody reads.
        benchmark::DoNotOptimize(body);
        const auto parsed = HttpLanguageModelClient::contentOf(answerBytes);
        auto raw = HttpLanguageModelClient::metadataOf(parsed.value());
        benchmark::DoNotOptimize(raw.value().validated(NoteType::allBuiltIns()));
    }
}
BENCHMARK(BM_ClientOverheadPerRequest)->Unit(benchmark::kMicrosecond);

void BM_RefreshAvailability(benchmark::State &state)
{
    // Declared before the assistant that is given it, so it is destroyed after it.
    StillClient client;
    NoteAssistant assistant(client, [] { return AIComputePolicy(AIComputePolicy::preferOnDevice); });
    for (auto _ : state)
        assistant.refreshAvailability();
}
BENCHMARK(BM_RefreshAvailability)->Unit(benchmark::kMicrosecond);

void BM_LevelAndConvert4096Frames(benchmark::State &state)
{
    // Stereo at 48 kHz: 4,096 frames are 8,192 interleaved samples and last about 85 ms, the time
    // within which one buffer has to be handled to keep up with a microphone at this format.
    const AudioFormat input{48000, 2};
    AudioBuffer buffer{input, {}};
    // Both channels get the same sine, about 382 Hz with a peak of 0.3, so the input is identical
    // from run to run.
    for (int f = 0; f < 4096; ++f)
        for (int c = 0; c < 2; ++c)
            buffer.samples.push_back(float(0.3 * std::sin(f * 0.05)));
    // Kept across iterations, so setting it up is not timed. Three input frames make one output
    // frame, and two channels become one.
    AudioConverter converter(input, AudioFormat{16000, 1});
    for (auto _ : state) {
        benchmark::DoNotOptimize(AudioCapture::level(buffer));
        benchmark::DoNotOptimize(converter.convert(buffer));
    }
}
BENCHMARK(BM_LevelAndConvert4096Frames)->Unit(benchmark::kMicrosecond);

// Speech from espeak-ng at 16 kHz, for the recogniser benchmarks.
std::vector<float> spokenSamples(const QString &words)
{
    // The directory and the WAV file in it are deleted on return; the samples have been read into
    // memory by then.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    // A missing program, a failed run and an unreadable file each give an empty vector, which the
    // caller takes as the sign to skip.
    if (espeak.isEmpty()
        || QProcess::execute(espeak, {QStringLiteral("-s"), QStringLiteral("140"), QStringLiteral("-w"), wav, words})
               != 0)
        return {};
    QFile f(wav);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Skips the 44 bytes of a plain WAV header. What follows is read as 16-bit mono samples at
    // 22,050 Hz, with no check of the header's own fields.
    const QByteArray data = f.readAll().mid(44);
    std::vector<float> at22k(size_t(data.size() / 2));
    for (size_t i = 0; i < at22k.size(); ++i) {
        qint16 v;
        // Copied rather than cast, since the bytes need not be aligned for a qint16. Dividing by
        // 32768 maps the range to -1 up to just under 1: 16384 becomes 0.5.
        std::memcpy(&v, data.constData() + i * 2, 2);
        at22k[i] = float(v) / 32768.0f;
    }
    AudioConverter converter({22050, 1}, {16000, 1});
    return converter.convert(AudioBuffer{{22050, 1}, at22k}).value_or(AudioBuffer{}).samples;
}

// Runs the event loop in short turns until the condition holds, so that queued signals and timers
// are delivered meanwhile. The condition is tested first, so one that already holds returns at
// once; running out of time gives false.
bool waitFor(const std::function<bool()> &done, int ms = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Full-vocabulary recognition of about ten seconds of speech; "realtime" below 1 is faster than speech.
void BM_DecodeSpeech(benchmark::State &state)
{
    const std::vector<float> speech = spokenSamples(QStringLiteral(
        "I rang Jane Smith about the settlement of the property. She said the buyer wants to move the date to the "
        "end of the month and will send the contract on Friday. I told her we would need the figures first."));
    if (speech.empty()) {
        state.SkipWithError("espeak-ng is missing");
        return;
    }
    PocketsphinxSpeechEngine engine;
    bool prepared = false;
    // Preparing happens before the timed loop, which keeps its cost out of the recognition
    // figures. The callback sets the flag whatever it is passed.
    engine.prepare(QLocale(QLocale::English), [&](std::optional<QString>) { prepared = true; });
    waitFor([&] { return prepared; });
    quint64 session = 0;
    bool ended = false;
    // Compares the session, so an end reported for an earlier one does not count as the end of the
    // current one.
    QObject::connect(&engine, &SpeechEngine::ended, [&](quint64 s, const QString &) { ended = s == session; });
    const double seconds = double(speech.size()) / 16000.0;
    for (auto _ : state) {
        ++session;
        // Reset before the session begins; otherwise the flag left by the previous round would end
        // the wait at once.
        ended = false;
        engine.begin(session);
        // Feeds the speech in microphone-sized pieces but without pauses between them, so the time
        // is that of the recogniser and not of someone speaking. The last piece is shorter: 10,000
        // samples go as 4,096, 4,096 and 1,808.
        for (size_t at = 0; at < speech.size(); at += 4096)
            engine.feed(session, AudioBuffer{{16000, 1},
                                             std::vector<float>(speech.begin() + qsizetype(at),
                                                                speech.begin()
                                                                    + qsizetype(std::min(speech.size(), at + 4096)))});
        engine.finish(session);
        waitFor([&] { return ended; });
    }
    state.counters["audio_s"] = seconds;
    // The rate is seconds of speech per second of running, and inverting it gives running time per
    // second of speech: three rounds over 10 s of speech taking 6 s in all give 6 / 30 = 0.2.
    state.counters["realtime"] = benchmark::Counter(seconds * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Measured by the wall clock, so time spent waiting for the engine counts even when this thread
// uses little processor time. The count is fixed at three because one round is long.
BENCHMARK(BM_DecodeSpeech)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A microphone that starts at once and never delivers a buffer, which leaves audio hardware out of
// the measurement.
class SilentInput final : public AudioInput
{
public:
    AudioFormat inputFormat() override { return {16000, 1}; }
    std::optional<QString> start(std::function<void(const AudioBuffer &)>) override { return std::nullopt; }
    void stop() override {}
};

// From the button to recording: the first time loads the model, later times find it loaded.
void BM_ToggleToRecording(benchmark::State &state)
{
    // Argument 0 is the cold case, with a new engine in each round; argument 1 shares one engine
    // prepared before the loop.
    const bool warm = state.range(0) == 1;
    PocketsphinxSpeechEngine engine;
    FormattingTextView view;
    if (warm) {
        bool prepared = false;
        engine.prepare(QLocale(QLocale::English), [&](std::optional<QString>) { prepared = true; });
        waitFor([&] { return prepared; });
    }
    for (auto _ : state) {
        state.PauseTiming();
        PocketsphinxSpeechEngine *target = &engine;
        // Declared before the controller, which refers to the engine and so must be destroyed
        // first.
        std::unique_ptr<PocketsphinxSpeechEngine> fresh;
        if (!warm) {
            fresh = std::make_unique<PocketsphinxSpeechEngine>();
            target = fresh.get();
        }
        DictationController controller(
            *target, [] { return std::make_unique<SilentInput>(); }, TimerFactory::system(),
            [] { return QLocale(QLocale::English, QLocale::Australia); });
        // The view lives outside the loop and outlasts each controller that is handed a pointer to
        // it.
        controller.textViewProvider = [&] { return &view; };
        state.ResumeTiming();
        controller.toggle();
        // toggle() may return before recording has begun, so the timed span lasts until the
        // controller's state says it has.
        waitFor([&] { return controller.state().kind == DictationController::State::recording; });
        state.PauseTiming();
        // Leaves recording while the clock is stopped, so cancelling is not counted.
        controller.cancel();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ToggleToRecording)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object is built, since Qt picks its platform plugin then. A value
    // already in the environment is kept; otherwise the benchmarks run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after QApplication, which has by now taken Qt's own options out of the argument list;
    // this call takes out the benchmark library's.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
