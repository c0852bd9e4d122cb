/*
 * Plays a speech engine from public fields: a test sets what the queries, prepare and begin
 * answer, and reads back the sessions and buffers that were passed in. The replies of prepare and
 * finish are queued and arrive once the event loop runs, whereas say, endResults and fallBehind
 * emit at once for the session in current. A begin has to succeed before those carry the number of
 * a running session.
 */
#pragma once

#include "app/assistant/SpeechEngine.h"

#include <QMetaObject>

#include <vector>

namespace quillane {

// A speech engine the test speaks for: it says which locales and assets it has, holds downloads
// and finishing until told, and delivers whatever results the test makes up.
class FakeSpeechEngine final : public SpeechEngine
{
public:
    std::optional<QString> loadError;
    bool supportsLocale = true;
    AssetStatus assets = AssetStatus::installed;
    std::optional<AudioFormat> format = AudioFormat{16000, 1};
    std::optional<QString> prepareError;
    std::optional<QString> beginError;
    bool holdFinish = false;

    struct Download
    {
        std::function<void(double)> progress;
        std::function<void(std::optional<QString>)> done;
    };
    // A download stays pending until the test calls done on its entry.
    std::vector<Download> downloads;
    std::vector<quint64> begun;
    std::vector<quint64> finished;
    std::vector<quint64> cancelled;
    std::vector<AudioBuffer> fed;
    quint64 current = 0;
    int prepareCount = 0;

    std::optional<QString> loadFailure() override { return loadError; }
    std::optional<QLocale> supportedLocale(const QLocale &locale) override
    {
        return supportsLocale ? std::optional(locale) : std::nullopt;
    }
    AssetStatus assetStatus(const QLocale &) override { return assets; }
    void downloadAssets(const QLocale &, std::function<void(double)> progress,
                        std::function<void(std::optional<QString>)> done) override
    {
        downloads.push_back({std::move(progress), std::move(done)});
    }
    std::optional<AudioFormat> audioFormat() override { return format; }
    void prepare(const QLocale &, std::function<void(std::optional<QString>)> done) override
    {
        ++prepareCount;
        // prepareError is copied now, so changing it afterwards doesn't alter a reply already
        // queued.
        QMetaObject::invokeMethod(
            this, [done, e = prepareError] { done(e); }, Qt::QueuedConnection);
    }
    std::optional<QString> begin(quint64 session) override
    {
        // A refused begin leaves begun and current as they were.
        if (beginError)
            return beginError;
        begun.push_back(session);
        current = session;
        return std::nullopt;
    }
    void feed(quint64 session, AudioBuffer buffer) override
    {
        // Buffers for a cancelled or replaced session are not recorded.
        if (session == current)
            fed.push_back(std::move(buffer));
    }
    void finish(quint64 session) override
    {
        finished.push_back(session);
        // With holdFinish set, the test ends the session itself through endResults, which works
        // because finish leaves current alone.
        if (!holdFinish)
            QMetaObject::invokeMethod(
                this, [this, session] { emit ended(session, QString()); }, Qt::QueuedConnection);
    }
    void cancel(quint64 session) override
    {
        cancelled.push_back(session);
        if (session == current)
            current = 0;
    }

    // Results of the running session, as the engine would send them.
    void say(const QString &text, bool isFinal) { emit result(current, text, isFinal); }
    void endResults() { emit ended(current, QString()); }
    void fallBehind() { emit fellBehind(current); }
};

} // namespace quillane
