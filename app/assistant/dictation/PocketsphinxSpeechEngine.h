#pragma once

#include "app/assistant/SpeechEngine.h"

#include <QThread>

#include <atomic>
#include <memory>

namespace quillane {

// Recognition with the CMU pocketsphinx decoder and its US English model, all on one worker
// thread. The model is loaded on first use and kept. Audio waits in the worker's queue; past
// `maxBacklogSeconds` of it the engine drops further audio and reports that it fell behind.
class PocketsphinxSpeechEngine final : public SpeechEngine
{
    Q_OBJECT

public:
    static constexpr double maxBacklogSeconds = 30.0;

    // `grammar`: a JSGF grammar that limits what is recognised (none: the full language model).
    explicit PocketsphinxSpeechEngine(const QString &modelDirectory = defaultModelDirectory(),
                                      std::optional<QString> grammar = std::nullopt, QObject *parent = nullptr);
    ~PocketsphinxSpeechEngine() override;

    static QString defaultModelDirectory();

    std::optional<QLocale> supportedLocale(const QLocale &locale) override;
    AssetStatus assetStatus(const QLocale &locale) override;
    void downloadAssets(const QLocale &locale, std::function<void(double)> progress,
                        std::function<void(std::optional<QString>)> done) override;
    std::optional<AudioFormat> audioFormat() override;
    void prepare(const QLocale &locale, std::function<void(std::optional<QString>)> done) override;
    std::optional<QString> begin(quint64 session) override;
    void feed(quint64 session, AudioBuffer buffer) override;
    void finish(quint64 session) override;
    void cancel(quint64 session) override;

private:
    class Decoder;

    QString m_modelDirectory;
    std::optional<QString> m_grammar;
    QThread m_thread;
    QObject *m_worker = nullptr;        // lives on m_thread
    std::shared_ptr<Decoder> m_decoder; // used on m_thread only
    std::atomic<quint64> m_session{0};
    std::atomic<qint64> m_backlogFrames{0};
    bool m_reportedBehind = false;
};

} // namespace quillane
