/*
 * Drives a dictation from the toggle to the text in the view. The state goes from idle through
 * preparing, perhaps downloading, to recording, finishing and idle again. Setup advances through
 * the engine's callbacks; then audio flows from the capture to the engine, whose results come back
 * as signals and are written into the view. Raising m_token makes callbacks of an earlier setup
 * stale, and m_session names the engine session whose results count, 0 meaning none. m_span marks
 * the dictated stretch and has to agree with the view's text.
 */
#include "app/assistant/DictationController.h"

#include "Vellumcraft/TextUtils.h"
#include "VellumcraftUI/FormattingTextView.h"

#include <QLoggingCategory>

namespace quillane {

Q_LOGGING_CATEGORY(lcDictation, "com.quillane.Dictation")

DictationController::DictationController(SpeechEngine &engine,
                                         std::function<std::unique_ptr<AudioInput>()> makeAudioInput,
                                         TimerFactory &timers, std::function<QLocale()> locale, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_makeAudioInput(std::move(makeAudioInput))
    , m_timers(timers)
    , m_locale(std::move(locale))
{
    connect(&m_engine, &SpeechEngine::result, this, &DictationController::onResult);
    connect(&m_engine, &SpeechEngine::ended, this, &DictationController::onEnded);
    connect(&m_engine, &SpeechEngine::fellBehind, this, &DictationController::onFellBehind);
}

DictationController::~DictationController()
{
    // The engine is only referenced here, so destroying the controller would not end an open
    // session by itself.
    if (m_session)
        m_engine.cancel(m_session);
}

void DictationController::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void DictationController::setLevel(float level)
{
    if (level == m_level)
        return;
    m_level = level;
    emit levelChanged();
}

void DictationController::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void DictationController::clearLastDictation()
{
    if (!m_lastDictation)
        return;
    m_lastDictation.reset();
    emit lastDictationChanged();
}

void DictationController::toggle()
{
    // While finishing, a press is ignored so that the last results can still arrive. Before
    // recording, it abandons the setup.
    switch (m_state.kind) {
    case State::idle:
        start();
        break;
    case State::recording:
        stop();
        break;
    case State::finishing:
        break;
    case State::preparing:
    case State::downloading:
        cancel();
        break;
    }
}

void DictationController::fallBackToSystem()
{
    setState(State::idle);
    // Without a span, apply writes nothing, so this attempt can't touch the text once the fallback
    // has taken over.
    m_span.reset();
    systemDictationFallback();
}

void DictationController::start()
{
    if (m_state.kind != State::idle)
        return;
    // The callbacks started below carry this token, and a later start, stop or cancel raises
    // m_token past it.
    const quint64 token = ++m_token;
    setErrorMessage(std::nullopt);
    clearLastDictation();
    setState(State::preparing);
    // Access to the microphone needs no permission on Linux: a device that exists can be opened.

    // A part that can't be loaded is no fault of the language: the alert names it, as a save names
    // the PDF writer that couldn't be loaded.
    if (const std::optional<QString> failure = m_engine.loadFailure()) {
        qCWarning(lcDictation) << "Speech recognition couldn't be loaded:" << *failure;
        setState(State::idle);
        setErrorMessage(tr("Dictation couldn't start: speech recognition couldn't be loaded (%1).", "Dictation error")
                            .arg(*failure));
        return;
    }
    const std::optional<QLocale> locale = m_engine.supportedLocale(m_locale());
    if (!locale) {
        qCInfo(lcDictation) << "Dictation locale unsupported; handing over to the system";
        fallBackToSystem();
        return;
    }
    switch (m_engine.assetStatus(*locale)) {
    case SpeechEngine::AssetStatus::unsupported:
        qCWarning(lcDictation) << "Speech model unavailable: not installed";
        fallBackToSystem();
        return;
    case SpeechEngine::AssetStatus::installed:
        continueAfterAssets(token, *locale);
        return;
    case SpeechEngine::AssetStatus::needsDownload:
        break;
    }
    setState(State(State::downloading, 0));
    // The engine isn't owned here and may call back after this object is gone. QPointer turns null
    // on destruction, so each callback tests it first.
    QPointer<DictationController> self(this);
    m_engine.downloadAssets(
        *locale,
        [self, token](double fraction) {
            // A late progress report must not pull the state back to downloading.
            if (self && self->isCurrent(token) && self->m_state.kind == State::downloading)
                self->setState(State(State::downloading, fraction));
        },
        [self, token, locale = *locale](std::optional<QString> error) {
            if (!self || !self->isCurrent(token))
                return;
            if (error) {
                qCWarning(lcDictation) << "Speech model unavailable:" << *error;
                self->fallBackToSystem();
                return;
            }
            // continueAfterPrepare goes on only from preparing; left at downloading, the setup
            // would end there silently.
            if (self->m_state.kind == State::downloading)
                self->setState(State::preparing);
            self->continueAfterAssets(token, locale);
        });
}

void DictationController::continueAfterAssets(quint64 token, const QLocale &locale)
{
    // A cancel, or a newer start, since this one began: it ends here without a trace.
    if (!isCurrent(token) || m_state.kind == State::idle)
        return;
    const std::optional<AudioFormat> format = m_engine.audioFormat();
    if (!format) {
        fallBackToSystem();
        return;
    }
    FormattingTextView *view = textViewProvider();
    // With no view to write into, the attempt ends without an alert or the fallback.
    if (!view) {
        setState(State::idle);
        return;
    }
    if (!view->isFirstResponder())
        view->makeFirstResponder();
    m_textView = view;
    const MarkdownEditing::Range selection = view->selectedRange();
    // Selected text belongs to the span from the start: 5 characters selected at offset 12 give
    // {12, 0, 5}, a bare cursor there {12, 0, 0}.
    m_span = DictationSpan{selection.location, 0, selection.length};
    // apply compares the view's text with this copy to notice edits made between results.
    m_expectedText = view->string();
    view->breakUndoCoalescing();

    QPointer<DictationController> self(this);
    const AudioFormat target = *format;
    m_engine.prepare(locale, [self, token, target](std::optional<QString> error) {
        if (self)
            self->continueAfterPrepare(token, target, std::move(error));
    });
}

void DictationController::continueAfterPrepare(quint64 token, const AudioFormat &format, std::optional<QString> error)
{
    if (!isCurrent(token) || m_state.kind != State::preparing)
        return;
    if (error) {
        failSetup(*error, false);
        return;
    }
    const quint64 session = token;
    // The session opens before the microphone starts, because the first buffer is fed straight
    // into it.
    if (const auto failed = m_engine.begin(session)) {
        failSetup(*failed, false);
        return;
    }
    // Set before the capture starts, so that failSetup can cancel the session if the microphone
    // fails.
    m_session = session;
    m_capture = std::make_unique<AudioCapture>(m_makeAudioInput());
    SpeechEngine *engine = &m_engine;
    QPointer<DictationController> self(this);
    const auto failure = m_capture->start(
        format, [engine, session](AudioBuffer buffer) { engine->feed(session, std::move(buffer)); },
        [self, session](float level) {
            // Levels count only while recording, so a late buffer can't move the meter again after
            // it has been set to 0.
            if (self && self->m_session == session && self->m_state.kind == State::recording)
                self->setLevel(level);
        });
    if (failure) {
        failSetup(failure->message, failure->noInput);
        return;
    }
    setState(State::recording);
}

// Undoes as much of the setup as was done; it can be called before a session or capture exists,
// hence the tests. A missing microphone is shown as an error, while other failures go to the
// system's dictation without an alert.
void DictationController::failSetup(const QString &error, bool noInput)
{
    qCWarning(lcDictation) << "Dictation couldn't start:" << error;
    if (m_capture) {
        m_capture->stop();
        m_capture.reset();
    }
    if (m_session) {
        m_engine.cancel(m_session);
        m_session = 0;
    }
    m_span.reset();
    if (noInput) {
        setState(State::idle);
        setErrorMessage(tr("No microphone is available.", "Dictation error"));
    } else {
        setState(State::idle);
        systemDictationFallback();
    }
}

void DictationController::stop()
{
    if (m_state.kind != State::recording)
        return;
    // Makes the setup's callbacks stale. m_session stays set, because results still to come are
    // matched against it.
    ++m_token;
    setState(State::finishing);
    // The microphone stops first, so that no buffer is fed after the engine has been told to
    // finish.
    if (m_capture) {
        m_capture->stop();
        m_capture.reset();
    }
    m_engine.finish(m_session);
    // The stop is completed by the engine's ended signal or by this timer, so an engine that never
    // answers can't hold the state at finishing.
    m_finishWait = m_timers.singleShot(finishWaitMs, [this] { completeStop(); });
}

void DictationController::onEnded(quint64 session, const QString &error)
{
    if (session != m_session || session == 0)
        return;
    if (!error.isEmpty())
        qCWarning(lcDictation) << "Dictation results ended:" << error;
    if (m_state.kind == State::finishing)
        completeStop();
}

// The session is closed before finishSpan reads the span, so no later result can change it. Idle
// comes last: whoever reacts to that state change finds the last dictation already set.
void DictationController::completeStop()
{
    m_finishWait.reset();
    if (m_session) {
        m_engine.cancel(m_session);
        m_session = 0;
    }
    finishSpan();
    setLevel(0);
    setState(State::idle);
}

// Drops the span without finishSpan, so text already inserted stays in the view but is not
// reported as the last dictation.
void DictationController::cancel()
{
    ++m_token;
    if (m_capture) {
        m_capture->stop();
        m_capture.reset();
    }
    if (m_session) {
        m_engine.cancel(m_session);
        m_session = 0;
    }
    m_finishWait.reset();
    m_span.reset();
    setLevel(0);
    setState(State::idle);
}

void DictationController::onFellBehind(quint64 session)
{
    if (session != m_session || m_state.kind != State::recording)
        return;
    // stop() leaves this message standing; the next start clears it.
    setErrorMessage(tr("Dictation stopped because speech recognition fell behind. What was recognised is kept.",
                       "Dictation error"));
    stop();
}

void DictationController::onResult(quint64 session, const QString &text, bool isFinal)
{
    // Results are taken while finishing too, since m_session is cleared only when the stop
    // completes.
    if (session == 0 || session != m_session)
        return;
    apply(text, isFinal);
}

void DictationController::apply(const QString &text, bool isFinal)
{
    if (!m_textView || !m_span)
        return;
    const QString current = m_textView->string();
    // Any change the user made since the last result, even one that keeps the length, moves the
    // dictation to the cursor; what was dictated before stays where it is.
    if (current != m_expectedText)
        m_span = DictationSpan{m_textView->selectedRange().location, 0, 0};
    // The step is worked out on a copy. If the view has marked text the result is skipped, and
    // m_span still describes what is in the view.
    DictationSpan stepped = *m_span;
    const DictationSpan::Step step = stepped.step(text, isFinal, current);
    if (m_textView->hasMarkedText())
        return;
    m_textView->insertText(step.replacement, MarkdownEditing::Range{step.location, step.length});
    // Read back from the view, so the next comparison is with what it really holds after the
    // insertion.
    m_expectedText = m_textView->string();
    m_span = stepped;
}

void DictationController::finishSpan()
{
    if (!m_span)
        return;
    const DictationSpan span = *m_span;
    // Cleared before the checks below, so each way out leaves no span behind.
    m_span.reset();
    if (!m_textView || span.finalLength + span.volatileLength < 1)
        return;
    const QString text = m_textView->string();
    const qsizetype length = span.finalLength + span.volatileLength;
    // The user may have shortened the text since the last result; a span that no longer fits is
    // dropped.
    if (text.size() < span.anchor + length)
        return;
    const QString range = text.mid(span.anchor, length);
    const QString trimmed = text::trimmedWhitespaceAndNewlines(range);
    if (trimmed.isEmpty())
        return;
    m_textView->breakUndoCoalescing();
    // The location skips leading white space: for " hello " at anchor 20, the trimmed text is
    // found at 1, so the dictation is "hello" at 21.
    const qsizetype offset = std::max<qsizetype>(0, range.indexOf(trimmed));
    m_lastDictation = Dictation{trimmed, span.anchor + offset};
    emit lastDictationChanged();
}

} // namespace quillane
