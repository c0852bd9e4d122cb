/*
 * Talks to OpenAI-compatible model servers, one local and one remote. Availability calls answer at
 * once from a cached Probe of the "/models" listing and start a new request when it is stale;
 * availabilityMayHaveChanged then tells callers to ask again. generateText() and
 * generateMetadata() go through post(), whose Request collects the reply, has contentOf() decode
 * it in the background and passes the inner JSON object to textOf() or metadataOf(). The remote
 * key is read in the background as well, and the remote server is not probed until that read has
 * ended.
 */
#include "app/assistant/modelserver/HttpLanguageModelClient.h"

#include "platform/core/RunInBackground.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QNetworkReply>

#include <cmath>
#include <utility>

namespace quillane {

Q_LOGGING_CATEGORY(lcHttpLanguageModelClient, "com.quillane.HttpLanguageModelClient")

namespace {

// Passed to tr() as the disambiguation, which is part of the key a translation is found by:
// changing it detaches the messages that use it from their translations.
const char *kComment = "Assistant error";

NoteAssistantError unreadable()
{
    return NoteAssistantError::failedWith(
        HttpLanguageModelClient::tr("The model server's answer couldn't be read.", kComment));
}

// Searches the first 64 KiB only, and folds the body but not the words, so these have to be given
// in lower case.
bool mentionsAny(const QByteArray &body, std::initializer_list<const char *> words)
{
    const QByteArray lower = body.left(64 * 1024).toLower();
    for (const char *w : words)
        if (lower.contains(w))
            return true;
    return false;
}

// Lets a model's answer wrapped in a Markdown code fence through.
QByteArray unfenced(const QString &content)
{
    QString s = content.trimmed();
    if (s.startsWith(QLatin1String("```"))) {
        // Drops the whole opening line, language tag included, and then the closing fence if there
        // is one. A fence with no line break after it gives an empty text, which contentOf()
        // refuses as unreadable.
        const qsizetype firstLine = s.indexOf(QLatin1Char('\n'));
        s = firstLine < 0 ? QString() : s.mid(firstLine + 1);
        if (s.endsWith(QLatin1String("```")))
            s.chop(3);
    }
    return s.toUtf8();
}

} // namespace

// One POST in flight. Its completion runs exactly once: when the reply finishes, is cancelled or
// times out, or (queued) when the request could not even be sent.
class HttpLanguageModelClient::Request final : public LanguageModelRequest,
                                               public std::enable_shared_from_this<HttpLanguageModelClient::Request>
{
public:
    using Completion = std::function<void(Result<QJsonObject, NoteAssistantError>)>;

    Request(AssistantRoute route, Completion completion) : m_route(route), m_completion(std::move(completion)) {}

    // With a reply in flight, abort() leads to finished(), so the completion may run before this
    // returns. While an answer is being decoded or a failure is queued there is no reply, and the
    // flag alone makes that later step report the cancel. The caller sees a cancel as timedOut;
    // once the request is done, this does nothing.
    void cancel() override
    {
        if (m_done)
            return;
        m_cancelled = true;
        if (m_reply)
            m_reply->abort();
    }

    // Of the callbacks, just the finished handler holds a strong reference, so the request lives
    // as long as the reply even if the caller drops its handle. The others hold weak ones: the
    // request owns the timer, and a strong reference in the timer's callback would make the two
    // keep each other alive.
    void start(QNetworkAccessManager &network, TimerFactory &timers, const QNetworkRequest &request,
               const QByteArray &body)
    {
        m_reply = network.post(request, body);
        std::weak_ptr<Request> weak = weak_from_this();
        auto self = shared_from_this(); // held by the reply until it finishes
        m_timeout = timers.singleShot(requestTimeoutMs, [weak] {
            if (auto r = weak.lock()) {
                r->m_timedOut = true;
                if (r->m_reply)
                    r->m_reply->abort();
            }
        });
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [weak] {
            if (auto r = weak.lock()) {
                // An answer that declares too great a length is refused before its body is
                // downloaded. One that declares no length is caught by the running count in the
                // readyRead handler.
                const QVariant length = r->m_reply->header(QNetworkRequest::ContentLengthHeader);
                if (length.isValid() && length.toLongLong() > maxAnswerBytes)
                    r->refuseTooLarge();
            }
        });
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [weak] {
            if (auto r = weak.lock()) {
                if (r->m_tooLarge)
                    return;
                r->m_body += r->m_reply->readAll();
                if (r->m_body.size() > maxAnswerBytes)
                    r->refuseTooLarge();
            }
        });
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [self] { self->finished(); });
    }

    // Queued so that the caller has the request handle before its completion runs, as with a
    // request that was sent. A cancel() in between replaces the error with timedOut.
    void failLater(QObject *context, const NoteAssistantError &error)
    {
        auto self = shared_from_this();
        QMetaObject::invokeMethod(
            context,
            [self, error] {
                if (self->m_cancelled)
                    self->complete(NoteAssistantError(NoteAssistantError::timedOut));
                else
                    self->complete(error);
            },
            Qt::QueuedConnection);
    }

private:
    void refuseTooLarge()
    {
        // Set before abort(), which can bring on finished() there and then: the flag is how
        // finished() tells this refusal from other failures.
        m_tooLarge = true;
        m_body.clear();
        m_reply->abort();
    }

    // Every end of a sent request comes through here. The last bytes, status and error are taken
    // before the reply is let go. The request's own reasons for aborting are tested first, since
    // an aborted reply may already carry a status of 200, and its error does not say why it was
    // aborted.
    void finished()
    {
        m_timeout.reset();
        QNetworkReply *reply = m_reply;
        if (!m_tooLarge && reply->isOpen())
            m_body += reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        reply->deleteLater();
        m_reply = nullptr;

        if (m_cancelled || m_timedOut) {
            qCInfo(lcHttpLanguageModelClient) << "Request ended:" << (m_cancelled ? "cancelled" : "timed out");
            complete(NoteAssistantError(NoteAssistantError::timedOut));
            return;
        }
        if (m_tooLarge) {
            qCWarning(lcHttpLanguageModelClient) << "Answer refused: over" << maxAnswerBytes << "bytes";
            complete(NoteAssistantError::failedWith(tr("The model server's answer was too large.", kComment)));
            return;
        }
        // Without an HTTP status nothing answered, and the network error is all there is to go by.
        // Once there is a status it decides instead, because Qt sets an error for statuses such as
        // 404 too.
        if (status == 0) {
            qCWarning(lcHttpLanguageModelClient) << "Request failed without an answer:" << error;
            complete(errorForNetworkFailure(error, m_route));
            return;
        }
        if (status < 200 || status > 299) {
            qCWarning(lcHttpLanguageModelClient) << "Request failed with HTTP status" << status;
            complete(errorForStatus(status, m_body));
            return;
        }
        decodeOffTheMainThread();
    }

    // Parsing a hostile answer must not hold the window; whoever waits for it has a deadline of
    // its own, and a cancel meanwhile wins over the decoded answer.
    void decodeOffTheMainThread()
    {
        // The body is moved out of the request, so the background work has its bytes to itself.
        // The reply is already gone at this point, so a cancel() during decoding only sets the
        // flag that the callback tests.
        auto self = shared_from_this();
        // The request is no QObject: it keeps itself alive, and the answer only needs the main thread.
        runInBackground([body = std::exchange(m_body, QByteArray())] { return contentOf(body); },
                        QCoreApplication::instance(),
                        [self](const Result<QJsonObject, NoteAssistantError> &content) {
                            if (self->m_cancelled)
                                self->complete(NoteAssistantError(NoteAssistantError::timedOut));
                            else
                                self->complete(content);
                        });
    }

    // The request is marked done and the completion moved out before the call. A completion that
    // calls cancel() therefore finds nothing left to do, and what the callback captured is
    // released when this returns, not when the last handle to the request goes.
    void complete(Result<QJsonObject, NoteAssistantError> result)
    {
        if (m_done)
            return;
        m_done = true;
        auto completion = std::move(m_completion);
        completion(std::move(result));
    }

    AssistantRoute m_route;
    Completion m_completion;
    // Not owned: finished() schedules the deletion, and the pointer clears itself if the reply is
    // deleted some other way.
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<OneShotTimer> m_timeout;
    QByteArray m_body;
    bool m_cancelled = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    bool m_done = false;
};

// The configuration is fetched through the function at each use, so a changed setting counts from
// the next call on. It is called here already, so it has to work at construction time. The key
// store is not owned and may be null; otherwise it must outlive the background reads, which hold a
// bare pointer to it.
HttpLanguageModelClient::HttpLanguageModelClient(std::function<Configuration()> configuration, RemoteKeyStore *keys,
                                                 TimerFactory &timers, Clock &clock, QObject *parent)
    : LanguageModelClient(parent)
    , m_configuration(std::move(configuration))
    , m_keys(keys)
    , m_timers(timers)
    , m_clock(clock)
{
    // Plain HTTP is allowed only to this computer; a redirect must not take the text elsewhere.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The keyring is asked only once a remote server is set up: without one there is no key to read,
    // and a desktop without a keyring would otherwise log a failure at every start.
    if (!m_configuration().remoteServerURL.trimmed().isEmpty())
        reloadRemoteKey();
}

HttpLanguageModelClient::~HttpLanguageModelClient()
{
    for (Probe *probe : {&m_local, &m_remote})
        if (probe->reply)
            probe->reply->abort();
}

// A key that is blank after trimming means removal. The key in use changes through
// reloadRemoteKey(), and that runs only if the store took the change, so after a failed write the
// old key stays in force and the result is false. Without a store the result is false too.
bool HttpLanguageModelClient::setRemoteKey(const QString &key)
{
    if (!m_keys)
        return false;
    const QString trimmed = key.trimmed();
    const bool kept = trimmed.isEmpty() ? m_keys->clearKey() : m_keys->writeKey(trimmed);
    if (kept)
        reloadRemoteKey();
    return kept;
}

// Reads the key in the background; when it arrives, the remote probe is reset and callers are told
// to ask again. With no store there is nothing to wait for, so the key counts as loaded at once
// and the remote server can be asked without one.
void HttpLanguageModelClient::reloadRemoteKey()
{
    if (!m_keys) {
        m_remoteKeyLoaded = true;
        return;
    }
    m_remoteKeyLoaded = false;
    m_remoteKeyRequested = true;
    // Tells the newest read from older ones. With reads 4 and 5 both under way, the answer of read
    // 4 no longer matches the counter and is dropped, whichever ends first.
    const quint64 generation = ++m_keyGeneration;
    RemoteKeyStore *keys = m_keys;
    runInBackground([keys] { return keys->readKey(); }, this,
                    [this, generation](const std::optional<QString> &key) {
                        if (generation != m_keyGeneration)
                            return;
                        m_remoteKey = key;
                        m_remoteKeyLoaded = true;
                        // Whatever was learnt without this key no longer counts.
                        QPointer<QNetworkReply> old = m_remote.reply;
                        // Cleared before the abort, so the old reply's finished handler sees that
                        // the probe no longer holds it and leaves the new state alone.
                        m_remote = {};
                        if (old)
                            old->abort();
                        emit availabilityMayHaveChanged();
                    });
}

// Strips slashes at the end of the base path so that none is doubled: "/v1/" with "/models" gives
// "/v1/models", and an empty base path gives "/models". The path passed in has to begin with a
// slash.
QUrl HttpLanguageModelClient::join(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString p = url.path();
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    url.setPath(p + path);
    return url;
}

// HTTPS is accepted to any host, plain HTTP only to "localhost" or a numeric loopback address.
// Names are not resolved, so any other host name that happens to point to this computer is refused
// over HTTP.
bool HttpLanguageModelClient::isSafeEndpoint(const QUrl &base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    const QString scheme = base.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = base.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The authorization header is sent only when there is a key. As redirects are not followed, a 302
// comes back as an ordinary answer, and callers treat it as a failure because it lies outside 200
// to 299. The cache is bypassed so that a probe shows the server as it is now.
QNetworkRequest HttpLanguageModelClient::networkRequest(const QUrl &url, const std::optional<QString> &key) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (key && !key->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + key->toUtf8());
    return request;
}

// --- Availability ------------------------------------------------------------------------------------

AssistantAvailability HttpLanguageModelClient::onDeviceAvailability()
{
    const Configuration c = m_configuration();
    const QUrl base(c.serverURL.trimmed());
    // An address left empty has no host, so it ends here as well.
    if (!isSafeEndpoint(base))
        return AssistantAvailability::unavailableBecause(
            tr("The model server must be on this computer or use HTTPS", "Assistant availability"));
    return askProbe(m_local, base, c.model, false);
}

// An absent result means that no remote server is set up, as opposed to one that cannot be used.
// The scheme rule is stricter than isSafeEndpoint(): plain HTTP is refused here even to a loopback
// address.
std::optional<AssistantAvailability> HttpLanguageModelClient::privateCloudAvailability()
{
    const Configuration c = m_configuration();
    if (c.remoteServerURL.trimmed().isEmpty())
        return std::nullopt;
    const QUrl base(c.remoteServerURL.trimmed());
    if (!base.isValid() || base.scheme().toLower() != QLatin1String("https") || base.host().isEmpty())
        return AssistantAvailability::unavailableBecause(
            tr("The remote model server must use HTTPS", "Assistant availability"));
    // Covers a server that was set up after construction, when the constructor had skipped the
    // read. Until the key has been read the answer is "checking", since a probe sent earlier would
    // go out without it and might be refused for that reason alone.
    if (!m_remoteKeyRequested)
        reloadRemoteKey();
    if (!m_remoteKeyLoaded)
        return AssistantAvailability::checking();
    return askProbe(m_remote, base, c.model, true);
}

void HttpLanguageModelClient::forgetAvailability()
{
    // The status stays what it was until the new answer comes: a probe in flight is left to finish.
    m_local.answeredAtMs = -1;
    // A value of -1 fails the freshness test in askProbe(), so the next availability call starts a
    // new probe unless one is still running.
    m_remote.answeredAtMs = -1;
}

// Returns the last known status at once and starts a request if that status is too old. A new
// answer is announced through availabilityMayHaveChanged, and only if it differs. While a request
// is running, further calls return the old status instead of starting another. The probe has to be
// a member of the client, because the finished handler keeps a pointer to it.
AssistantAvailability HttpLanguageModelClient::askProbe(Probe &probe, const QUrl &base, const QString &model,
                                                        bool remote)
{
    if (probe.probedBase != base || probe.probedModel != model) {
        // Forgotten before it is aborted, so that its answer for the old server is ignored.
        QPointer<QNetworkReply> old = probe.reply;
        probe = {};
        if (old)
            old->abort();
        probe.probedBase = base;
        probe.probedModel = model;
    }
    // A negative time marks a probe with no answer that counts. Ages are measured on the monotonic
    // clock, so that setting the system time cannot make an old answer look new.
    const bool fresh = probe.answeredAtMs >= 0 && m_clock.monotonicMs() - probe.answeredAtMs < probeMaxAgeMs;
    if (fresh || probe.reply)
        return probe.status;

    QNetworkRequest request = networkRequest(join(base, QStringLiteral("/models")),
                                             remote ? m_remoteKey : std::nullopt);
    QNetworkReply *reply = m_network.get(request);
    probe.reply = reply;
    probe.timeout = m_timers.singleShot(probeTimeoutMs, [reply = QPointer<QNetworkReply>(reply)] {
        if (reply)
            reply->abort();
    });
    // Nothing is read before the reply finishes, so the bytes available are all that have come so
    // far, and a listing that grows past the limit is cut off.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > maxAnswerBytes)
            reply->abort();
    });
    QPointer<HttpLanguageModelClient> self(this);
    Probe *target = &probe;
    connect(reply, &QNetworkReply::finished, this, [self, target, reply, model, remote] {
        // Deleted in any case, even when the answer below is ignored. A reply is ignored once the
        // probe has moved on to another server, model or key and no longer holds it.
        reply->deleteLater();
        if (!self || target->reply != reply)
            return;
        target->reply = nullptr;
        target->timeout.reset();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->isOpen() ? reply->read(maxAnswerBytes) : QByteArray();
        AssistantAvailability next;
        // No status means that nothing answered. For the local server this becomes the state "not
        // running"; for the remote one there is just a general message, as the cause may lie
        // anywhere on the way.
        if (status == 0)
            next = remote ? AssistantAvailability::unavailableBecause(
                       tr("The remote model server isn't available", "Assistant availability"))
                          : AssistantAvailability(AssistantAvailability::modelServerNotRunning);
        else
            next = availabilityFromModels(status, body, model);
        target->answeredAtMs = self->m_clock.monotonicMs();
        const QJsonArray models = QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toArray();
        // Kept for post(), which names this first listed model when the configuration names none.
        target->servedModel = models.isEmpty() ? QString()
                                               : models.first().toObject().value(QStringLiteral("id")).toString();
        if (!(next == target->status)) {
            target->status = next;
            emit self->availabilityMayHaveChanged();
        }
    });
    return probe.status;
}

// Reads a listing of the form {"data": [{"id": "..."}]}. Status 503 is tested ahead of the general
// range so that a server which is up but not ready gets a status of its own. With no model
// configured, any non-empty listing will do; otherwise one id has to match exactly, case included.
AssistantAvailability HttpLanguageModelClient::availabilityFromModels(int status, const QByteArray &body,
                                                                      const QString &model)
{
    if (status == 503)
        return AssistantAvailability::modelNotReady;
    if (status < 200 || status > 299)
        return AssistantAvailability::unavailableBecause(tr("The assistant isn't available", "Assistant availability"));
    const QJsonValue data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data"));
    if (!data.isArray())
        return AssistantAvailability::unavailableBecause(tr("The assistant isn't available", "Assistant availability"));
    const QJsonArray models = data.toArray();
    if (models.isEmpty())
        return AssistantAvailability::unavailableBecause(
            tr("The model server has no model loaded", "Assistant availability"));
    if (model.isEmpty())
        return AssistantAvailability::available;
    for (const QJsonValue &m : models)
        if (m.toObject().value(QStringLiteral("id")).toString() == model)
            return AssistantAvailability::available;
    return AssistantAvailability::unavailableBecause(
        tr("The model server doesn't have the model \u201C%1\u201D", "Assistant availability").arg(model));
}

// --- Requests ------------------------------------------------------------------------------------------

QJsonObject HttpLanguageModelClient::textSchema()
{
    // textOf() looks up this property by name, so the two have to change together.
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("text"),
                      QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                                  {QStringLiteral("description"),
                                   QStringLiteral("The requested text only, with no preamble or commentary")}}}}},
        {QStringLiteral("required"), QJsonArray{QStringLiteral("text")}},
        {QStringLiteral("additionalProperties"), false}};
}

// metadataOf() reads these property names and insists on the same four required ones, so the two
// have to change together. Duration and counterparty are optional, as a note may state neither.
// The call direction is required and therefore offers "unknown", which
// RawMetadataSuggestion::validated() later makes absent.
QJsonObject HttpLanguageModelClient::metadataSchema()
{
    const auto property = [](const char *type, const char *description) {
        return QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)},
                           {QStringLiteral("description"), QString::fromUtf8(description)}};
    };
    QJsonObject direction = property("string", "outgoing if the author made the call (\"Rang Jane\"), incoming if the "
                                               "other person called (\"Jane rang\"), otherwise unknown");
    direction.insert(QStringLiteral("enum"),
                     QJsonArray{QStringLiteral("incoming"), QStringLiteral("outgoing"), QStringLiteral("unknown")});
    QJsonObject attendees = property("array", "Names of the people present, only if the note names them");
    attendees.insert(QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}});
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("summary"),
                      property("string", "Short file-note description, at most 80 characters, no full "
                                         "stop, e.g. \"Telephone call with client re settlement date\"")},
                     {QStringLiteral("noteType"),
                      property("string", "Exact name of the best-fitting note type from the list, or \"none\"")},
                     {QStringLiteral("durationMinutes"),
                      property("integer", "Minutes the call, meeting or work took, only if the note states it")},
                     {QStringLiteral("attendees"), attendees},
                     {QStringLiteral("counterparty"),
                      property("string", "The other person on a telephone call, only if the note names them")},
                     {QStringLiteral("callDirection"), direction}}},
        {QStringLiteral("required"), QJsonArray{QStringLiteral("summary"), QStringLiteral("noteType"),
                                                QStringLiteral("attendees"), QStringLiteral("callDirection")}},
        {QStringLiteral("additionalProperties"), false}};
}

QJsonObject HttpLanguageModelClient::requestBody(const QString &instructions, const QString &prompt,
                                                 const QString &model, const QString &schemaName,
                                                 const QJsonObject &schema)
{
    // The schema constrains the answer on the server; the model sees it too, with its descriptions.
    const QString system = instructions + QStringLiteral("\n\nAnswer with one JSON object that follows this schema:\n")
                           + QString::fromUtf8(QJsonDocument(schema).toJson(QJsonDocument::Compact));
    // Streaming is off because Request decodes the body as one JSON document; an answer sent in
    // pieces as events would be unreadable to contentOf().
    QJsonObject body{
        {QStringLiteral("messages"),
         QJsonArray{
             QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}},
             QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}}}},
        {QStringLiteral("temperature"), 0.2},
        {QStringLiteral("stream"), false},
        {QStringLiteral("response_format"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("json_schema")},
                     {QStringLiteral("json_schema"), QJsonObject{{QStringLiteral("name"), schemaName},
                                                                 {QStringLiteral("strict"), true},
                                                                 {QStringLiteral("schema"), schema}}}}}};
    // Left out when neither the configuration nor a probe has supplied a name, which leaves the
    // choice to the server.
    if (!model.isEmpty())
        body.insert(QStringLiteral("model"), model);
    return body;
}

// The order matters, because the body can say more than the status. A 429 that mentions
// "insufficient_quota" becomes quotaReached, where waiting a little would not help, and any other
// 429 becomes rateLimited. Likewise a 400 that mentions the context length becomes contextTooLong
// instead of the general message with the status number, which is the last resort.
NoteAssistantError HttpLanguageModelClient::errorForStatus(int status, const QByteArray &body)
{
    if (mentionsAny(body, {"insufficient_quota", "quota"}))
        return NoteAssistantError::quotaReached;
    if (status == 429)
        return NoteAssistantError::rateLimited;
    if (mentionsAny(body, {"context_length", "context length", "exceed_context", "context size", "context window"}))
        return NoteAssistantError::contextTooLong;
    if (status == 503)
        return NoteAssistantError::unavailableBecause(AssistantAvailability::modelNotReady);
    if (status == 401 || status == 403)
        return NoteAssistantError::failedWith(tr("The model server refused the key.", kComment));
    return NoteAssistantError::failedWith(
        tr("The model server couldn't complete the request (HTTP %1).", kComment).arg(status));
}

// Used when no HTTP status came back. If nothing could be reached, the route decides the meaning:
// for the remote server it is a network problem, for the local one it means that the server is not
// running. The other groups mean the same on both routes, and an error not listed gives a failure
// with an empty text.
NoteAssistantError HttpLanguageModelClient::errorForNetworkFailure(QNetworkReply::NetworkError error,
                                                                   AssistantRoute route)
{
    const bool remote = route == AssistantRoute::privateCloud;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError:
        // Nothing answered at all.
        return remote ? NoteAssistantError(NoteAssistantError::network)
                      : NoteAssistantError::unavailableBecause(AssistantAvailability::modelServerNotRunning);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return NoteAssistantError::failedWith(
            tr("The model server ended the connection without a usable answer.", kComment));
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::OperationCanceledError:
        return NoteAssistantError::timedOut;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::UnknownServerError:
        return NoteAssistantError::failedWith(
            tr("The model server answered with something that isn't a suggestion.", kComment));
    case QNetworkReply::SslHandshakeFailedError:
        return NoteAssistantError::failedWith(tr("The remote model server's identity couldn't be verified.", kComment));
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return NoteAssistantError::failedWith(
            tr("The model server sent the request elsewhere, and the assistant doesn't follow it there.", kComment));
    default:
        return NoteAssistantError::failedWith(QString());
    }
}

// Counts brackets in a single pass without recursion, so it can run on raw bytes ahead of the
// parser. Brackets inside strings do not count, and an escaped quote does not end a string: with a
// limit of 1, [[ is too deep but ["[["] is not. Closing brackets are not matched to their opening
// ones; contentOf() leaves malformed text to the parser that follows.
bool HttpLanguageModelClient::nestsDeeperThan(const QByteArray &json, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

// Unwraps a chat completion in two stages: the outer document leads to the first choice's message,
// whose content is a string that itself holds the JSON object asked for. Either stage that does
// not parse, or has the wrong shape, gives the same unreadable error. It runs on a background
// thread, so it must work from its argument alone and not from the client's state.
Result<QJsonObject, NoteAssistantError> HttpLanguageModelClient::contentOf(const QByteArray &answer)
{
    if (answer.size() > maxAnswerBytes || nestsDeeperThan(answer, maxAnswerDepth))
        return unreadable();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return unreadable();
    const QJsonArray choices = document.object().value(QStringLiteral("choices")).toArray();
    if (choices.isEmpty() || !choices.first().isObject())
        return unreadable();
    const QJsonObject choice = choices.first().toObject();
    // Tested before the content, so that an answer withheld by a filter is reported as such even
    // if its content is missing or cut short.
    if (choice.value(QStringLiteral("finish_reason")).toString() == QLatin1String("content_filter"))
        return NoteAssistantError(NoteAssistantError::guardrail);
    const QJsonObject message = choice.value(QStringLiteral("message")).toObject();
    const QJsonValue refusal = message.value(QStringLiteral("refusal"));
    // A refusal that is null or empty counts as none, so a server may send the field with an
    // ordinary answer.
    if (refusal.isString() && !refusal.toString().isEmpty())
        return NoteAssistantError(NoteAssistantError::refusal);
    const QJsonValue content = message.value(QStringLiteral("content"));
    if (!content.isString())
        return unreadable();
    const QByteArray innerText = unfenced(content.toString());
    // Checked afresh, because the first count saw this text as the inside of a string and passed
    // over its brackets.
    if (nestsDeeperThan(innerText, maxAnswerDepth))
        return unreadable();
    const QJsonDocument inner = QJsonDocument::fromJson(innerText, &parseError);
    if (parseError.error != QJsonParseError::NoError || !inner.isObject())
        return unreadable();
    return inner.object();
}

Result<QString, NoteAssistantError> HttpLanguageModelClient::textOf(const QJsonObject &content)
{
    const QJsonValue text = content.value(QStringLiteral("text"));
    if (!text.isString())
        return unreadable();
    return text.toString();
}

// Checks types and shape only; whether the values make sense is decided later by
// RawMetadataSuggestion::validated(). A required field that is missing or of the wrong type makes
// the whole answer unreadable, as does a single attendee that is not a string. The optional
// duration and counterparty may be missing or null, but not of another type.
Result<RawMetadataSuggestion, NoteAssistantError> HttpLanguageModelClient::metadataOf(const QJsonObject &content)
{
    const QJsonValue summary = content.value(QStringLiteral("summary"));
    const QJsonValue noteType = content.value(QStringLiteral("noteType"));
    const QJsonValue attendees = content.value(QStringLiteral("attendees"));
    const QJsonValue direction = content.value(QStringLiteral("callDirection"));
    const QJsonValue duration = content.value(QStringLiteral("durationMinutes"));
    const QJsonValue counterparty = content.value(QStringLiteral("counterparty"));
    if (!summary.isString() || !noteType.isString() || !attendees.isArray() || !direction.isString())
        return unreadable();

    RawMetadataSuggestion raw;
    raw.description = summary.toString();
    raw.noteType = noteType.toString();
    raw.callDirection = direction.toString();
    for (const QJsonValue &name : attendees.toArray()) {
        if (!name.isString())
            return unreadable();
        raw.attendees << name.toString();
    }
    if (duration.isDouble()) {
        const double minutes = duration.toDouble();
        // JSON has one number type, so whole minutes arrive as a double: 30.0 is accepted, 30.5
        // makes the answer unreadable. A whole number such as 2e9 passes this test but is then
        // left absent, because converting a value too large for an int is undefined.
        if (!std::isfinite(minutes) || minutes != std::floor(minutes))
            return unreadable();
        // Out-of-range values are the validator's to drop; only what fits an int is kept.
        if (std::fabs(minutes) < 1e9)
            raw.durationMinutes = int(minutes);
    } else if (!duration.isUndefined() && !duration.isNull()) {
        return unreadable();
    }
    if (counterparty.isString())
        raw.counterparty = counterparty.toString();
    else if (!counterparty.isUndefined() && !counterparty.isNull())
        return unreadable();
    return raw;
}

// Shared path of both kinds of request. The address is checked again here, since the configuration
// may have changed since availability was last asked. Whatever is wrong with it is reported
// through failLater(), so the caller gets a handle in every case and its completion does not run
// inside this call.
std::shared_ptr<LanguageModelRequest>
HttpLanguageModelClient::post(AssistantRoute route, const QString &instructions, const QString &prompt,
                              const QString &schemaName, const QJsonObject &schema,
                              std::function<void(Result<QJsonObject, NoteAssistantError>)> completion)
{
    auto request = std::make_shared<Request>(route, std::move(completion));
    const Configuration c = m_configuration();
    const bool remote = route == AssistantRoute::privateCloud;
    const QString baseText = (remote ? c.remoteServerURL : c.serverURL).trimmed();
    const QUrl base(baseText);
    if (baseText.isEmpty()) {
        request->failLater(this, NoteAssistantError::unavailableBecause(AssistantAvailability::unavailableBecause(
                                     tr("The remote model server isn't set up", "Assistant availability"))));
        return request;
    }
    // The remote route has to use HTTPS even to a loopback address, the same rule as in
    // privateCloudAvailability(). It is applied before the prompt goes into a body, so nothing of
    // the note has been sent.
    if (!isSafeEndpoint(base) || (remote && base.scheme().toLower() != QLatin1String("https"))) {
        qCWarning(lcHttpLanguageModelClient) << "Refused to send note text to a server without HTTPS";
        request->failLater(this, NoteAssistantError::unavailableBecause(AssistantAvailability::unavailableBecause(
                                     remote ? tr("The remote model server must use HTTPS", "Assistant availability")
                                            : tr("The model server must be on this computer or use HTTPS",
                                                 "Assistant availability"))));
        return request;
    }
    const Probe &probe = remote ? m_remote : m_local;
    // A configured name wins; otherwise the first model of the last listing is used. Before any
    // probe has answered both may be empty, and requestBody() then leaves the name out.
    const QString model = !c.model.isEmpty() ? c.model : probe.servedModel;
    const QByteArray body =
        QJsonDocument(requestBody(instructions, prompt, model, schemaName, schema)).toJson(QJsonDocument::Compact);
    request->start(m_network, m_timers,
                   networkRequest(join(base, QStringLiteral("/chat/completions")), remote ? m_remoteKey : std::nullopt),
                   body);
    return request;
}

std::shared_ptr<LanguageModelRequest> HttpLanguageModelClient::generateText(const QString &instructions,
                                                                            const QString &prompt, AssistantRoute route,
                                                                            ModelGuardrails,
                                                                            std::function<void(TextAnswer)> completion)
{
    // OpenAI-compatible servers have no guardrail setting to pass on; the instructions carry the task.
    return post(route, instructions, prompt, QStringLiteral("GeneratedText"), textSchema(),
                [completion = std::move(completion)](Result<QJsonObject, NoteAssistantError> content) {
                    // Errors from sending or decoding pass through unchanged; textOf() can still
                    // add one of its own if the object lacks a text.
                    if (!content.ok())
                        completion(content.error());
                    else
                        completion(textOf(content.value()));
                });
}

// What arrives here is still a raw suggestion: metadataOf() has checked its types, but matching
// against the offered note types and dropping placeholders is left to the receiver, through
// validated().
std::shared_ptr<LanguageModelRequest>
HttpLanguageModelClient::generateMetadata(const QString &instructions, const QString &prompt, AssistantRoute route,
                                          std::function<void(MetadataAnswer)> completion)
{
    return post(route, instructions, prompt, QStringLiteral("GeneratedNoteMetadata"), metadataSchema(),
                [completion = std::move(completion)](Result<QJsonObject, NoteAssistantError> content) {
                    if (!content.ok())
                        completion(content.error());
                    else
                        completion(metadataOf(content.value()));
                });
}

} // namespace quillane

// Its meta-object is built with it, so a program that only loads the model-server part has none of it.
#include "moc_HttpLanguageModelClient.cpp"
