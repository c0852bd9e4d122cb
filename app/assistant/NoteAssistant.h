#pragma once

#include "app/assistant/AssistantAvailability.h"
#include "app/assistant/AssistantRoute.h"
#include "app/assistant/AssistantTask.h"
#include "app/assistant/LanguageModelClient.h"
#include "app/assistant/MetadataSuggestion.h"
#include "app/assistant/NoteAssistantError.h"

#include "Vellumcraft/AIComputePolicy.h"
#include "Vellumcraft/MatterContext.h"
#include "Vellumcraft/NoteType.h"
#include "platform/core/Result.h"
#include "platform/core/TimerFactory.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

// The application's one entry to the language model: whether the assistant can run, which model
// serves the next request, and the operations the note panel offers. Main thread only.
//
// Every operation calls its completion exactly once, later, on the main thread, unless the
// `receiver` it was given has been destroyed by then (a closed panel is never called back).
class NoteAssistant : public QObject
{
    Q_OBJECT

public:
    using PolicyFunction = std::function<AIComputePolicy()>;
    template <typename T>
    using Completion = std::function<void(Result<T, NoteAssistantError>)>;

    // The longest text the assistant rewrites or describes, in characters.
    static constexpr int inputLimit = 6000;

    NoteAssistant(LanguageModelClient &client, PolicyFunction policy, TimerFactory &timers = TimerFactory::system(),
                  QObject *parent = nullptr);

    // The application's assistant: the model servers and policy of the settings, the remote key
    // from the desktop's secret service. Made on first use, kept for the life of the application.
    static NoteAssistant &shared();

    LanguageModelClient &client() const { return m_client; }

    // The combined availability: whether the assistant can be offered at all.
    const AssistantAvailability &availability() const { return m_availability; }
    const std::optional<AssistantAvailability> &privateCloudStatus() const { return m_privateCloudStatus; }
    bool privateCloudFailed() const { return m_privateCloudFailed; }

    void refreshAvailability();
    // refreshAvailability, with the model servers asked again whatever the age of their last
    // answer (one question at a time, each bounded by the client's own deadline): for a user who
    // may have started a server since.
    void checkAvailabilityAgain();
    // From the policy and the statuses as last published; no refresh of its own.
    std::optional<AssistantRoute> currentRoute() const;
    // Keeps the remote model server's key in the desktop's keyring; false when it couldn't.
    bool setRemoteKey(const QString &key) { return m_client.setRemoteKey(key); }

    std::shared_ptr<AssistantTask> suggestMetadata(const QString &noteText, const QList<NoteType> &noteTypes,
                                                   const std::optional<MatterContext> &context, QObject *receiver,
                                                   Completion<MetadataSuggestion> completion);
    // `text` has been through checkLength; the answer is the model's, untrimmed.
    std::shared_ptr<AssistantTask> tidy(const QString &text, QObject *receiver, Completion<QString> completion);
    // The answer trimmed; empty input or input over the limit fails before any request.
    std::shared_ptr<AssistantTask> expand(const QString &points, const QString &noteTypeName,
                                          const std::optional<MatterContext> &context, QObject *receiver,
                                          Completion<QString> completion);
    // The request behind quickDescription; the answer untrimmed.
    std::shared_ptr<AssistantTask> describe(const QString &noteText, QObject *receiver, Completion<QString> completion);
    // A cleaned description, or nothing when the assistant is unavailable, the note is empty, the
    // request fails, or the deadline passes first. Never an error.
    void quickDescription(const QString &noteText, qint64 deadlineMs, QObject *receiver,
                          std::function<void(std::optional<QString>)> completion);

    // --- Pure rules ------------------------------------------------------------------------------
    static Result<QString, NoteAssistantError> checkLength(const QString &text, int limit);
    static Result<QString, NoteAssistantError> requireText(const QString &answer);
    static QString cleanDescription(const QString &text);
    static QString truncateForPrompt(const QString &text, int limit);
    static std::optional<QString> contextLine(const std::optional<MatterContext> &context);
    static QString suggestPrompt(const QString &cutNoteText, const QList<NoteType> &noteTypes,
                                 const std::optional<MatterContext> &context);
    static QString tidyPrompt(const QString &text);
    static QString pointsPrompt(const QString &points, const QString &noteTypeName,
                                const std::optional<MatterContext> &context);
    static QString describePrompt(const QString &noteText);

    static const QString &suggestInstructions();
    static const QString &tidyInstructions();
    static const QString &expandInstructions();
    static const QString &describeInstructions();

signals:
    // availabilityChanged only when the combined value changes; the two statuses at every refresh.
    void availabilityChanged();
    void onDeviceStatusChanged();
    void privateCloudStatusChanged();

private:
    template <typename T>
    using Sender = std::function<std::shared_ptr<LanguageModelRequest>(AssistantRoute, Completion<T>)>;

    template <typename T>
    void send(const std::shared_ptr<AssistantTask> &task, Sender<T> sender, Completion<T> finish);
    // After a failure on the remote route: marks it failed and says whether to retry here.
    bool fallBackToOnDevice();
    template <typename T>
    Completion<T> guarded(QObject *receiver, Completion<T> completion);
    template <typename T>
    void failLater(Completion<T> completion, const NoteAssistantError &error);

    LanguageModelClient &m_client;
    PolicyFunction m_policy;
    TimerFactory &m_timers;
    bool m_privateCloudFailed = false;
    AssistantAvailability m_availability;
    AssistantAvailability m_onDeviceStatus;
    std::optional<AssistantAvailability> m_privateCloudStatus;
};

} // namespace quillane
