#pragma once

#include "app/assistant/AudioBuffer.h"

#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quillane {

// Speech recognition for dictation. Each dictation is a session with its own number; results of
// a session other than the current one are never delivered. Signals arrive on the main thread.
class SpeechEngine : public QObject
{
    Q_OBJECT

public:
    enum class AssetStatus { installed, needsDownload, unsupported };

    using QObject::QObject;

    // Why this computer can't recognise speech in any language (the recogniser's code couldn't be
    // loaded), or none. Asked first by every dictation, so an engine mended since the last one is
    // found again.
    virtual std::optional<QString> loadFailure() { return std::nullopt; }
    // The locale the engine would recognise for this one, or none.
    virtual std::optional<QLocale> supportedLocale(const QLocale &locale) = 0;
    virtual AssetStatus assetStatus(const QLocale &locale) = 0;
    // Fetches what assetStatus says is missing; progress from 0 to 1, then done (an error text on
    // failure), both on the main thread.
    virtual void downloadAssets(const QLocale &locale, std::function<void(double)> progress,
                                std::function<void(std::optional<QString>)> done) = 0;
    // The format the engine wants its audio in, or none when it cannot take any.
    virtual std::optional<AudioFormat> audioFormat() = 0;
    // Loads the model once, off the main thread; done (an error text on failure) on the main thread.
    virtual void prepare(const QLocale &locale, std::function<void(std::optional<QString>)> done) = 0;

    virtual std::optional<QString> begin(quint64 session) = 0;
    // Audio in audioFormat(). Past the engine's backlog limit, audio is dropped and fellBehind sent.
    virtual void feed(quint64 session, AudioBuffer buffer) = 0;
    // Recognises everything fed so far; the last results, then ended, follow.
    virtual void finish(quint64 session) = 0;
    // Stops at once; nothing more of the session is delivered.
    virtual void cancel(quint64 session) = 0;

signals:
    // The running hypothesis (volatile) or the words of a finished stretch of speech (final).
    void result(quint64 session, const QString &text, bool isFinal);
    // The session's results are over; an error text when recognition failed.
    void ended(quint64 session, const QString &error);
    // More audio waits than the engine will hold.
    void fellBehind(quint64 session);
};

} // namespace quillane
