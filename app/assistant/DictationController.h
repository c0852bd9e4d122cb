#pragma once

#include "app/assistant/AudioCapture.h"
#include "app/assistant/DictationSpan.h"
#include "app/assistant/SpeechEngine.h"

#include "platform/core/TimerFactory.h"

#include <QLocale>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class FormattingTextView;

// Speech into the note body at the cursor: provisional words shown at once and replaced as better
// ones come, final words fixed in place. One per panel, main thread only.
class DictationController : public QObject
{
    Q_OBJECT

public:
    struct State
    {
        enum Kind { downloading, idle, preparing, recording, finishing };
        Kind kind = idle;
        double fraction = 0; // of the speech model downloaded, while downloading

        State(Kind k = idle, double f = 0) : kind(k), fraction(f) {}
        friend bool operator==(const State &a, const State &b)
        {
            return a.kind == b.kind && (a.kind != downloading || a.fraction == b.fraction);
        }
    };

    // A finished dictation: its text, trimmed, and where it starts in the body (UTF-16).
    struct Dictation
    {
        QString text;
        qsizetype location = 0;
        friend bool operator==(const Dictation &, const Dictation &) = default;
    };

    // How long a stop waits for the last results once the engine has everything.
    static constexpr qint64 finishWaitMs = 3000;

    DictationController(
        SpeechEngine &engine, std::function<std::unique_ptr<AudioInput>()> makeAudioInput,
        TimerFactory &timers = TimerFactory::system(), std::function<QLocale()> locale = [] { return QLocale(); },
        QObject *parent = nullptr);
    ~DictationController() override;

    const State &state() const { return m_state; }
    float level() const { return m_level; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<Dictation> &lastDictation() const { return m_lastDictation; }
    void clearLastDictation();
    // The alert that showed the error was closed.
    void clearErrorMessage() { setErrorMessage(std::nullopt); }

    // The panel's body view (none when it cannot be found), and the hand-over used when this
    // computer cannot recognise speech for the user's language.
    std::function<FormattingTextView *()> textViewProvider = [] { return nullptr; };
    std::function<void()> systemDictationFallback = [] {};

    // The dictation button.
    void toggle();
    void start();
    void stop();
    // Safe in every state; text already inserted stays, and no dictation is recorded.
    void cancel();

signals:
    void stateChanged();
    void levelChanged();
    void errorMessageChanged();
    void lastDictationChanged();

private:
    bool isCurrent(quint64 token) const { return token == m_token; }
    void setState(State state);
    void setLevel(float level);
    void setErrorMessage(std::optional<QString> message);
    void continueAfterAssets(quint64 token, const QLocale &locale);
    void continueAfterPrepare(quint64 token, const AudioFormat &format, std::optional<QString> error);
    void failSetup(const QString &error, bool noInput);
    void fallBackToSystem();
    void onResult(quint64 session, const QString &text, bool isFinal);
    void onEnded(quint64 session, const QString &error);
    void onFellBehind(quint64 session);
    void apply(const QString &text, bool isFinal);
    void completeStop();
    void finishSpan();

    SpeechEngine &m_engine;
    std::function<std::unique_ptr<AudioInput>()> m_makeAudioInput;
    TimerFactory &m_timers;
    std::function<QLocale()> m_locale;

    State m_state;
    float m_level = 0;
    std::optional<QString> m_errorMessage;
    std::optional<Dictation> m_lastDictation;

    QPointer<FormattingTextView> m_textView;
    std::optional<DictationSpan> m_span;
    QString m_expectedText; // the body after the controller's own last change
    std::unique_ptr<AudioCapture> m_capture;
    // Every start, stop and cancel takes a new token; a step of an older one finds it stale.
    quint64 m_token = 0;
    quint64 m_session = 0; // the engine session whose results are inserted; 0 for none
    std::unique_ptr<OneShotTimer> m_finishWait;
};

} // namespace quillane
