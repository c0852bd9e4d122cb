/*
 * Puts off making the real recogniser until a call needs it, then forwards calls to it and passes
 * its signals on as its own. When making it fails, the reason is stored and later calls answer
 * with a failure of their own kind, without trying again. Only loadFailure allows another attempt,
 * so it belongs at the start of a dictation.
 */
#include "app/assistant/LazySpeechEngine.h"

#include <QTimer>

#include <utility>

namespace quillane {

LazySpeechEngine::LazySpeechEngine(Maker make, QObject *parent) : SpeechEngine(parent), m_make(std::move(make)) {}

SpeechEngine *LazySpeechEngine::engine()
{
    // Marked as asked before the maker runs, so after a failure this returns null without loading
    // again for every buffer or query.
    if (std::exchange(m_asked, true))
        return m_engine;
    Result<SpeechEngine *, QString> made = m_make();
    if (!made.ok()) {
        m_failure = made.error();
        return nullptr;
    }
    m_engine = made.value();
    m_engine->setParent(this);
    connect(m_engine, &SpeechEngine::result, this, &SpeechEngine::result);
    connect(m_engine, &SpeechEngine::ended, this, &SpeechEngine::ended);
    connect(m_engine, &SpeechEngine::fellBehind, this, &SpeechEngine::fellBehind);
    return m_engine;
}

std::optional<QString> LazySpeechEngine::loadFailure()
{
    // Cleared only while there is no engine; otherwise the next call would make a second one
    // beside the first.
    if (!m_engine)
        m_asked = false;
    return engine() ? std::nullopt : std::optional<QString>(m_failure);
}

void LazySpeechEngine::failLater(std::function<void(std::optional<QString>)> done)
{
    // The callback runs from the event loop, after the caller has returned. The reason is copied
    // now, so a later attempt can't change it, and the callback is dropped if this object is
    // destroyed first.
    QTimer::singleShot(0, this, [done = std::move(done), failure = m_failure] { done(failure); });
}

std::optional<QLocale> LazySpeechEngine::supportedLocale(const QLocale &locale)
{
    // Without a recogniser the language is not what stops dictation: loadFailure says what does.
    SpeechEngine *backend = engine();
    return backend ? backend->supportedLocale(locale) : std::optional<QLocale>(locale);
}

SpeechEngine::AssetStatus LazySpeechEngine::assetStatus(const QLocale &locale)
{
    SpeechEngine *backend = engine();
    return backend ? backend->assetStatus(locale) : AssetStatus::unsupported;
}

void LazySpeechEngine::downloadAssets(const QLocale &locale, std::function<void(double)> progress,
                                      std::function<void(std::optional<QString>)> done)
{
    if (SpeechEngine *backend = engine())
        backend->downloadAssets(locale, std::move(progress), std::move(done));
    else
        failLater(std::move(done));
}

std::optional<AudioFormat> LazySpeechEngine::audioFormat()
{
    SpeechEngine *backend = engine();
    return backend ? backend->audioFormat() : std::nullopt;
}

void LazySpeechEngine::prepare(const QLocale &locale, std::function<void(std::optional<QString>)> done)
{
    if (SpeechEngine *backend = engine())
        backend->prepare(locale, std::move(done));
    else
        failLater(std::move(done));
}

std::optional<QString> LazySpeechEngine::begin(quint64 session)
{
    SpeechEngine *backend = engine();
    return backend ? backend->begin(session) : std::optional<QString>(m_failure);
}

void LazySpeechEngine::feed(quint64 session, AudioBuffer buffer)
{
    if (SpeechEngine *backend = engine())
        backend->feed(session, std::move(buffer));
}

void LazySpeechEngine::finish(quint64 session)
{
    // Without an engine nothing else would emit ended, so a listener waiting for the session's
    // last results is told here.
    if (SpeechEngine *backend = engine())
        backend->finish(session);
    else
        QTimer::singleShot(0, this, [this, session, failure = m_failure] { emit ended(session, failure); });
}

void LazySpeechEngine::cancel(quint64 session)
{
    if (SpeechEngine *backend = engine())
        backend->cancel(session);
}

} // namespace quillane
