/*
 * Runs dictation audio through a pocketsphinx decoder on a worker thread. The calls from prepare()
 * to cancel() queue tasks there, and as the queue keeps its order, audio is heard in the order it
 * was fed and the end of a session comes after all of it. The model has to be loaded by prepare()
 * first, or the later tasks pass the audio by. Two atomics are shared between the threads: the
 * current session number, by which tasks of an old session are skipped, and the count of frames
 * still waiting. Results are emitted from the worker thread.
 */
#include "app/assistant/dictation/PocketsphinxSpeechEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

// GLib-style headers below use names Qt defines as macros.
#undef signals
#include <pocketsphinx.h>

namespace quillane {

Q_LOGGING_CATEGORY(lcSpeechEngine, "com.quillane.SpeechEngine")

namespace {
// load() gives pocketsphinx no sample rate, so the library's default of 16000 applies and this
// value has to agree with it.
constexpr double kSampleRate = 16000.0;
}

// The decoder and the state of the utterance being heard. Worker thread only.
class PocketsphinxSpeechEngine::Decoder
{
public:
    ~Decoder()
    {
        if (m_ps)
            ps_free(m_ps);
    }

    // A second call finds the decoder in place and returns at once. A failed call leaves m_ps
    // null, so the next one tries again from the start.
    std::optional<QString> load(const QString &modelDirectory, const std::optional<QString> &grammar)
    {
        if (m_ps)
            return std::nullopt;
        const QByteArray hmm = QDir(modelDirectory).filePath(QStringLiteral("en-us")).toLocal8Bit();
        const QByteArray dict = QDir(modelDirectory).filePath(QStringLiteral("cmudict-en-us.dict")).toLocal8Bit();
        QByteArray searchArg = "-lm";
        QByteArray searchValue = QDir(modelDirectory).filePath(QStringLiteral("en-us.lm.bin")).toLocal8Bit();
        if (grammar) {
            m_grammarFile = std::make_unique<QTemporaryFile>();
            if (!m_grammarFile->open())
                return QStringLiteral("The grammar could not be written");
            m_grammarFile->write(grammar->toUtf8());
            // ps_init opens the grammar by its file name, so the text must have left Qt's write
            // buffer by then.
            m_grammarFile->flush();
            searchArg = "-jsgf";
            searchValue = m_grammarFile->fileName().toLocal8Bit();
        }
        cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict", dict.constData(),
                                       searchArg.constData(), searchValue.constData(), "-logfn", "/dev/null", nullptr);
        if (!config)
            return QStringLiteral("The speech model could not be configured");
        m_ps = ps_init(config);
        // Gives up this function's reference only; a decoder that was created holds its own.
        cmd_ln_free_r(config);
        if (!m_ps)
            return QStringLiteral("The speech model could not be loaded");
        return std::nullopt;
    }

    bool isLoaded() const { return m_ps != nullptr; }

    void begin()
    {
        // An utterance left open by an earlier session has to end before another can start.
        if (m_inUtterance)
            ps_end_utt(m_ps);
        ps_start_utt(m_ps);
        m_inUtterance = true;
        m_wasInSpeech = false;
        m_lastHypothesis.clear();
    }

    // Results in order: (text, final).
    std::vector<std::pair<QString, bool>> process(const std::vector<float> &samples)
    {
        std::vector<std::pair<QString, bool>> out;
        if (!m_inUtterance)
            return out;
        std::vector<int16> pcm(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            // NaN and infinite samples become silence, and the rest is held to the range an int16
            // can take: 0.5 gives 16384, while 1.5 is clamped to 1.0 and gives 32767.
            const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
            pcm[i] = int16(std::lround(s * 32767.0f));
        }
        ps_process_raw(m_ps, pcm.data(), pcm.size(), FALSE, FALSE);
        const bool inSpeech = ps_get_in_speech(m_ps);
        if (inSpeech) {
            const QString hypothesis = currentHypothesis();
            if (hypothesis != m_lastHypothesis) {
                m_lastHypothesis = hypothesis;
                out.emplace_back(hypothesis, false);
            }
        } else if (m_wasInSpeech) {
            // The end of a stretch of speech fixes its words.
            ps_end_utt(m_ps);
            // Has to be read between the two calls: ps_end_utt completes the search, and
            // ps_start_utt begins a new one. The final text is sent even when it is empty, so that
            // it can replace a hypothesis sent earlier.
            out.emplace_back(currentHypothesis(), true);
            ps_start_utt(m_ps);
            m_lastHypothesis.clear();
        }
        m_wasInSpeech = inSpeech;
        return out;
    }

    // Nothing is returned when no utterance is open, or when there are no words and no hypothesis
    // was sent. If one was sent but the completed search yields no words, the result is an empty
    // text rather than none, so the listener can still replace what it shows.
    std::optional<QString> end()
    {
        if (!m_inUtterance)
            return std::nullopt;
        ps_end_utt(m_ps);
        m_inUtterance = false;
        const QString last = currentHypothesis();
        if (last.isEmpty() && m_lastHypothesis.isEmpty())
            return std::nullopt;
        return last;
    }

private:
    QString currentHypothesis()
    {
        int32 score = 0;
        const char *hyp = ps_get_hyp(m_ps, &score);
        return hyp ? QString::fromUtf8(hyp).trimmed() : QString();
    }

    ps_decoder_t *m_ps = nullptr;
    // The temporary file is deleted with this object, so it has to be held until ps_init has read
    // it.
    std::unique_ptr<QTemporaryFile> m_grammarFile;
    bool m_inUtterance = false;
    bool m_wasInSpeech = false;
    // The volatile text last sent for the current stretch of speech; it is emptied once the final
    // words are out.
    QString m_lastHypothesis;
};

PocketsphinxSpeechEngine::PocketsphinxSpeechEngine(const QString &modelDirectory, std::optional<QString> grammar,
                                                   QObject *parent)
    : SpeechEngine(parent)
    , m_modelDirectory(modelDirectory)
    , m_grammar(std::move(grammar))
    , m_decoder(std::make_shared<Decoder>())
{
    m_thread.setObjectName(QStringLiteral("SpeechEngine"));
    // Has no parent, because Qt does not move an object with a parent to another thread. The
    // finished signal deletes it instead.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

PocketsphinxSpeechEngine::~PocketsphinxSpeechEngine()
{
    // No real session has the number 0, so audio still queued is passed over instead of being
    // recognised while wait() holds the caller.
    m_session = 0;
    // The decoder goes with the worker's last task, on its own thread.
    QMetaObject::invokeMethod(m_worker, [decoder = std::move(m_decoder)]() mutable { decoder.reset(); });
    m_thread.quit();
    m_thread.wait();
}

QString PocketsphinxSpeechEngine::defaultModelDirectory()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

// Any English locale is returned as it came, so en-GB stays en-GB although the model is American;
// French, for example, gives none.
std::optional<QLocale> PocketsphinxSpeechEngine::supportedLocale(const QLocale &locale)
{
    // The model is US English; the plain C locale of a bare session is taken as English too.
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    if (locale.language() != QLocale::English)
        return std::nullopt;
    return locale;
}

// Looks for the same model files that load() names, so the two have to change together.
SpeechEngine::AssetStatus PocketsphinxSpeechEngine::assetStatus(const QLocale &)
{
    const QDir dir(m_modelDirectory);
    const bool present = QFileInfo(dir.filePath(QStringLiteral("en-us/mdef"))).isFile()
                         && QFileInfo(dir.filePath(QStringLiteral("cmudict-en-us.dict"))).isFile()
                         && QFileInfo(dir.filePath(QStringLiteral("en-us.lm.bin"))).isFile();
    // The model comes with the distribution's package; there is nothing to fetch.
    return present ? AssetStatus::installed : AssetStatus::unsupported;
}

// The error is queued, so done runs after this call has returned, and progress is not reported at
// all.
void PocketsphinxSpeechEngine::downloadAssets(const QLocale &, std::function<void(double)>,
                                              std::function<void(std::optional<QString>)> done)
{
    QMetaObject::invokeMethod(
        this, [done] { done(QStringLiteral("The speech model is installed with the system's packages")); },
        Qt::QueuedConnection);
}

std::optional<AudioFormat> PocketsphinxSpeechEngine::audioFormat()
{
    return AudioFormat{kSampleRate, 1};
}

void PocketsphinxSpeechEngine::prepare(const QLocale &, std::function<void(std::optional<QString>)> done)
{
    // The task works on copies and a shared decoder, so it needs nothing from the engine itself.
    // The QPointer is tested back on the main thread, where the engine may have been deleted while
    // the model was loading.
    QPointer<PocketsphinxSpeechEngine> self(this);
    auto decoder = m_decoder;
    const QString directory = m_modelDirectory;
    const auto grammar = m_grammar;
    QMetaObject::invokeMethod(m_worker, [self, decoder, directory, grammar, done] {
        const auto error = decoder->load(directory, grammar);
        if (error)
            qCWarning(lcSpeechEngine) << "Loading the speech model failed";
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, error, done] {
                if (self)
                    done(error);
            },
            Qt::QueuedConnection);
    });
}

// Changing the session number takes effect at once, so audio of the previous session still in the
// queue is skipped. A missing model is not reported here but through prepare().
std::optional<QString> PocketsphinxSpeechEngine::begin(quint64 session)
{
    m_session = session;
    m_backlogFrames = 0;
    m_reportedBehind = false;
    auto decoder = m_decoder;
    QMetaObject::invokeMethod(m_worker, [decoder] {
        if (decoder->isLoaded())
            decoder->begin();
    });
    return std::nullopt;
}

void PocketsphinxSpeechEngine::feed(quint64 session, AudioBuffer buffer)
{
    if (session != m_session)
        return;
    const qint64 frames = buffer.frameCount();
    // The limit is 30 s × 16000 = 480000 frames. In buffers of 4096 frames, 117 may wait (479232
    // frames); one more would make 483328 and is dropped. The warning and the signal are sent once
    // per session.
    if (m_backlogFrames + frames > qint64(maxBacklogSeconds * kSampleRate)) {
        if (!m_reportedBehind) {
            m_reportedBehind = true;
            qCWarning(lcSpeechEngine) << "Recognition fell behind; audio dropped";
            emit fellBehind(session);
        }
        return;
    }
    m_backlogFrames += frames;
    // The worker's tasks may use the engine itself: its destructor waits for the worker to finish.
    PocketsphinxSpeechEngine *self = this;
    auto decoder = m_decoder;
    std::atomic<quint64> *current = &m_session;
    std::atomic<qint64> *backlog = &m_backlogFrames;
    QMetaObject::invokeMethod(m_worker,
                              [self, decoder, session, current, backlog, frames, samples = std::move(buffer.samples)] {
                                  // Subtracted ahead of the session test, since a skipped buffer
                                  // has left the queue too.
                                  backlog->fetch_sub(frames);
                                  if (current->load() != session || !decoder->isLoaded())
                                      return;
                                  for (const auto &[text, isFinal] : decoder->process(samples))
                                      emit self->result(session, text, isFinal);
                              });
}

// The session stays current so that its queued audio is still heard. Audio fed after this yields
// nothing, as the utterance is closed by then. Without a loaded model, ended is sent alone.
void PocketsphinxSpeechEngine::finish(quint64 session)
{
    auto decoder = m_decoder;
    std::atomic<quint64> *current = &m_session;
    PocketsphinxSpeechEngine *self = this;
    QMetaObject::invokeMethod(m_worker, [self, decoder, session, current] {
        if (current->load() != session)
            return;
        if (const auto last = decoder->end())
            emit self->result(session, *last, true);
        emit self->ended(session, QString());
    });
}

void PocketsphinxSpeechEngine::cancel(quint64 session)
{
    if (m_session != session)
        return;
    // Makes the tasks already queued for this session stale. The utterance is still closed on the
    // worker, and its last words are discarded.
    m_session = 0;
    auto decoder = m_decoder;
    QMetaObject::invokeMethod(m_worker, [decoder] { decoder->end(); });
}

} // namespace quillane
// Its meta-object is built with it, so a program that only loads the dictation part has none of it.
#include "moc_PocketsphinxSpeechEngine.cpp"
