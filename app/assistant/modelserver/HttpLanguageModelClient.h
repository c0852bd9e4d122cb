#pragma once

#include "app/assistant/LanguageModelClient.h"
#include "app/assistant/ModelServerConfiguration.h"
#include "app/assistant/RemoteKeyStore.h"

#include "platform/core/Clock.h"
#include "platform/core/TimerFactory.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

// The language model behind an OpenAI-compatible chat-completions server: the one on this
// computer (llama-server, Ollama...) and, when the user sets one up, a remote one over HTTPS.
// Every request is a single POST {base}/chat/completions at temperature 0.2 whose answer is
// constrained to a JSON schema and checked here again, off the main thread: an answer is at most
// 1 MiB and nests at most maxAnswerDepth deep. Availability comes from GET {base}/models,
// asked in the background and cached. Note text is never sent over plain HTTP to a host other than
// this computer, and neither prompts nor answers are ever logged. Main thread only.
class HttpLanguageModelClient final : public LanguageModelClient
{
    Q_OBJECT

public:
    using Configuration = ModelServerConfiguration;

    static constexpr qint64 requestTimeoutMs = 120'000;
    static constexpr qint64 probeTimeoutMs = 3'000;
    // A probe answer is trusted this long before the next question asks the server again.
    static constexpr qint64 probeMaxAgeMs = 5'000;
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;
    // Answers nest four or five deep; anything far deeper is refused before it is parsed.
    static constexpr int maxAnswerDepth = 32;

    HttpLanguageModelClient(std::function<Configuration()> configuration, RemoteKeyStore *keys,
                            TimerFactory &timers = TimerFactory::system(), Clock &clock = Clock::system(),
                            QObject *parent = nullptr);
    ~HttpLanguageModelClient() override;

    AssistantAvailability onDeviceAvailability() override;
    std::optional<AssistantAvailability> privateCloudAvailability() override;
    void forgetAvailability() override;

    std::shared_ptr<LanguageModelRequest> generateText(const QString &instructions, const QString &prompt,
                                                       AssistantRoute route, ModelGuardrails guardrails,
                                                       std::function<void(TextAnswer)> completion) override;
    std::shared_ptr<LanguageModelRequest> generateMetadata(const QString &instructions, const QString &prompt,
                                                           AssistantRoute route,
                                                           std::function<void(MetadataAnswer)> completion) override;

    // Reads the remote key again (after the settings window stored a new one).
    void reloadRemoteKey();
    bool setRemoteKey(const QString &key) override;

    // --- Pure rules ------------------------------------------------------------------------------
    // Whether note text may be sent to this base URL: HTTPS anywhere, plain HTTP only to this computer.
    static bool isSafeEndpoint(const QUrl &base);
    static QJsonObject textSchema();
    static QJsonObject metadataSchema();
    // The JSON body of one request.
    static QJsonObject requestBody(const QString &instructions, const QString &prompt, const QString &model,
                                   const QString &schemaName, const QJsonObject &schema);
    // The answer's content object, or the error the answer amounts to.
    static Result<QJsonObject, NoteAssistantError> contentOf(const QByteArray &answer);
    static Result<QString, NoteAssistantError> textOf(const QJsonObject &content);
    static Result<RawMetadataSuggestion, NoteAssistantError> metadataOf(const QJsonObject &content);
    // An HTTP error status and its body, as the user's error.
    static NoteAssistantError errorForStatus(int status, const QByteArray &body);
    // A request that ended without an HTTP answer, as the user's error: each way it can end named
    // for what happened, so that a server that answered nonsense is not reported as not running.
    static NoteAssistantError errorForNetworkFailure(QNetworkReply::NetworkError error, AssistantRoute route);
    // Whether the JSON text nests arrays and objects deeper than `limit`; strings are skipped.
    static bool nestsDeeperThan(const QByteArray &json, int limit);
    // What a models list says about the model the client is set to use.
    static AssistantAvailability availabilityFromModels(int status, const QByteArray &body, const QString &model);

private:
    class Request;
    struct Endpoint
    {
        AssistantRoute route;
        QUrl base;
        QString model;
        std::optional<QString> key;
    };
    struct Probe
    {
        AssistantAvailability status = AssistantAvailability::checking();
        QUrl probedBase;
        QString probedModel;
        QString servedModel; // the first model the server lists
        qint64 answeredAtMs = -1;
        QPointer<QNetworkReply> reply;
        std::unique_ptr<OneShotTimer> timeout;
    };

    std::shared_ptr<LanguageModelRequest> post(AssistantRoute route, const QString &instructions, const QString &prompt,
                                               const QString &schemaName, const QJsonObject &schema,
                                               std::function<void(Result<QJsonObject, NoteAssistantError>)> completion);
    AssistantAvailability askProbe(Probe &probe, const QUrl &base, const QString &model, bool remote);
    QNetworkRequest networkRequest(const QUrl &url, const std::optional<QString> &key) const;
    static QUrl join(const QUrl &base, const QString &path);

    std::function<Configuration()> m_configuration;
    RemoteKeyStore *m_keys;
    TimerFactory &m_timers;
    Clock &m_clock;
    QNetworkAccessManager m_network;
    Probe m_local;
    Probe m_remote;
    std::optional<QString> m_remoteKey;
    bool m_remoteKeyLoaded = false; // the remote server is not asked before its key is known
    bool m_remoteKeyRequested = false;
    quint64 m_keyGeneration = 0;
};

} // namespace quillane
