/*
 * Runs HttpLanguageModelClient against a stub model server and checks what is sent, how answers
 * and failures become results, and when availability is probed. The fixture starts the stub,
 * points config at it and builds clients on a fake clock and fake timers, so deadlines and cache
 * ages pass when a test advances them, while waitUntil bounds the real wait for the network. Rules
 * that need no connection are tried directly on static functions. Some tests put a NoteAssistant,
 * a key store or a TLS server around the same client.
 */
#include "app/assistant/modelserver/HttpLanguageModelClient.h"
#include "app/assistant/NoteAssistant.h"

#include "tests/app/assistant/FakeRemoteKeyStore.h"
#include "tests/support/StubModelServerProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>

#include <QThreadPool>

#include <atomic>

#include <gtest/gtest.h>

using namespace quillane;
using testsupport::StubModelServerProcess;
using testsupport::waitUntil;

namespace {

using E = NoteAssistantError;

// The model's words sit as a string inside the server's JSON, so a well-formed answer is encoded
// twice: {"text":"ok"} goes through compact first and then into content. Passing a plain sentence
// instead makes an answer whose outer layer parses and whose inner one doesn't.
QJsonObject completion(const QJsonValue &content, const QString &finish = QStringLiteral("stop"))
{
    QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    return QJsonObject{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message},
                                                                          {QStringLiteral("finish_reason"), finish}}}}};
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonObject entry(int status, const QJsonValue &body)
{
    return QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("body"), body}};
}

QJsonObject modelsList(const QStringList &ids)
{
    QJsonArray data;
    for (const QString &id : ids)
        data.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("object"), QStringLiteral("model")}});
    return QJsonObject{{QStringLiteral("object"), QStringLiteral("list")}, {QStringLiteral("data"), data}};
}

// A port on this computer that nothing listens on.
int closedPort()
{
    // Port 0 lets the system pick a free port. The listener closes when s goes out of scope, so a
    // connection made afterwards is refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class HttpClientTest : public ::testing::Test
{
protected:
    FakeClock clock;
    FakeTimerFactory timers{clock};
    // Clients get a callback that reads this member, not a copy taken when they are built, so a
    // test can change the address or the model under a client that already exists.
    HttpLanguageModelClient::Configuration config;

    std::unique_ptr<StubModelServerProcess> serve(const QJsonArray &completions,
                                                  const QJsonArray &models = {entry(200, modelsList({"local-model"}))})
    {
        auto stub = std::make_unique<StubModelServerProcess>(
            QStringLiteral(QUILLANE_STUB_MODEL_SERVER),
            QJsonObject{{QStringLiteral("models"), models}, {QStringLiteral("completions"), completions}});
        EXPECT_TRUE(stub->isRunning());
        // From here on clients that share config talk to this stub, so a second call to serve
        // redirects them. The caller keeps the returned pointer for as long as the server is
        // needed; dropping it destroys the stub.
        config.serverURL = stub->baseURL();
        return stub;
    }

    std::unique_ptr<HttpLanguageModelClient> client()
    {
        return std::make_unique<HttpLanguageModelClient>([this] { return config; }, nullptr, timers, clock);
    }

    // Makes an asynchronous request look like a plain call by waiting here. With no answer within
    // 20 seconds it records a failure and returns an error of its own, so callers can look at the
    // result without checking for an empty optional. EXPECT is used since ASSERT needs a function
    // that returns nothing.
    static TextAnswer text(HttpLanguageModelClient &c, AssistantRoute route = AssistantRoute::onDevice,
                           const QString &prompt = QStringLiteral("Rang Jane"))
    {
        std::optional<TextAnswer> answer;
        c.generateText(QStringLiteral("Tidy it."), prompt, route, ModelGuardrails::permissiveContentTransformations,
                       [&](TextAnswer a) { answer = a; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000));
        return answer.value_or(TextAnswer(E::failedWith(QStringLiteral("no answer"))));
    }
};

} // namespace

// The status alone doesn't decide the outcome. Two 429 answers differ in their error body: type
// rate_limit gives rateLimited, code insufficient_quota gives quotaReached. A 200 can still fail,
// through finish_reason content_filter, a refusal beside null content, or content that isn't the
// expected JSON. Good text is returned as written, with its outer spaces and line break, while a
// Markdown fence around the JSON is taken off.
TEST_F(HttpClientTest, EveryAnswerOfTheServerMapsToOneResult)
{
    // Broken JSON, wrong types, invalid UTF-8 and 100,000 nested brackets share this message. The
    // nesting is tried both in the server's JSON and in the model's own words, because the second
    // is a separate JSON text inside the first.
    const QString unreadable = QStringLiteral("The model server's answer couldn't be read.");
    // The size cases reach the limit in different ways. One announces 2,147,483,648 bytes and
    // sends them slowly, so it has to be refused on the announced length to answer within the 20
    // seconds. Another sends 500 * 1024 * 1024 = 524,288,000 bytes without a length, so there the
    // bytes have to be counted as they arrive. The timers are not advanced in this test, which
    // leaves no deadline to end a request instead.
    const struct
    {
        const char *name;
        QJsonObject entry;
        std::variant<QString, NoteAssistantError> expected;
    } cases[] = {
        {"text, untrimmed", entry(200, completion(compact({{"text", "  Tidied.\n"}}))), QStringLiteral("  Tidied.\n")},
        {"fenced answer", entry(200, completion(QStringLiteral("```json\n{\"text\":\"ok\"}\n```"))),
         QStringLiteral("ok")},
        {"busy", entry(429, QJsonObject{{"error", QJsonObject{{"type", "rate_limit"}}}}), E(E::rateLimited)},
        {"quota", entry(429, QJsonObject{{"error", QJsonObject{{"code", "insufficient_quota"}}}}), E(E::quotaReached)},
        {"context", entry(400, QJsonObject{{"error", QJsonObject{{"type", "exceed_context_size_error"}}}}),
         E(E::contextTooLong)},
        {"filtered", entry(200, completion(compact({{"text", ""}}), QStringLiteral("content_filter"))),
         E(E::guardrail)},
        {"refused",
         entry(200, QJsonObject{{"choices", QJsonArray{QJsonObject{
                                                {"message", QJsonObject{{"content", QJsonValue::Null},
                                                                        {"refusal", "I can't help with that."}}},
                                                {"finish_reason", "stop"}}}}}),
         E(E::refusal)},
        {"loading", entry(503, QJsonObject{{"error", QJsonObject{{"message", "Loading model"}}}}),
         E::unavailableBecause(AssistantAvailability::modelNotReady)},
        {"server error", entry(500, QStringLiteral("oops")),
         E::failedWith(QStringLiteral("The model server couldn't complete the request (HTTP 500)."))},
        {"broken JSON", entry(200, QStringLiteral("{\"choices\": [")), E::failedWith(unreadable)},
        {"content not JSON", entry(200, completion(QStringLiteral("Sure! Here you go"))), E::failedWith(unreadable)},
        {"wrong type", entry(200, completion(compact({{"text", 5}}))), E::failedWith(unreadable)},
        {"no choices", entry(200, QJsonObject{{"choices", QJsonArray{}}}), E::failedWith(unreadable)},
        {"dropped", QJsonObject{{"drop", true}},
         E::failedWith(QStringLiteral("The model server ended the connection without a usable answer."))},
        {"not HTTP at all", QJsonObject{{"raw", "\x16\x03\x01 garbage \x7f\r\n\r\n\x01"}},
         E::failedWith(QStringLiteral("The model server ended the connection without a usable answer."))},
        {"100,000-deep JSON", entry(200, QString(100'000, u'[') + QString(100'000, u']')), E::failedWith(unreadable)},
        {"100,000-deep JSON as the model's words",
         entry(200, completion(QString(100'000, u'{') + QString(100'000, u'}'))), E::failedWith(unreadable)},
        {"invalid UTF-8",
         QJsonObject{{"status", 200},
                     {"bodyBase64", QString::fromLatin1(QByteArray(R"({"choices":[{"message":{"content":")"
                                                                   "\xff\xfe\xc3\x28"
                                                                   R"("},"finish_reason":"stop"}]})")
                                                            .toBase64())}},
         E::failedWith(unreadable)},
        {"announces 2 GB and trickles",
         QJsonObject{{"status", 200}, {"trickleMs", 20}, {"announcedLength", 2147483648.0}},
         E::failedWith(QStringLiteral("The model server's answer was too large."))},
        {"500 MB", QJsonObject{{"status", 200}, {"bytes", 500.0 * 1024 * 1024}},
         E::failedWith(QStringLiteral("The model server's answer was too large."))},
        {"500 MB of unknown length", QJsonObject{{"status", 200}, {"bytes", 500.0 * 1024 * 1024}, {"noLength", true}},
         E::failedWith(QStringLiteral("The model server's answer was too large."))},
        {"redirect", QJsonObject{{"status", 302}, {"body", ""}},
         E::failedWith(QStringLiteral("The model server couldn't complete the request (HTTP 302)."))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and client per case keep one case's state out of the next. The client is
        // declared after the stub and so is destroyed before the server it talks to.
        auto stub = serve({c.entry});
        auto model = client();
        const TextAnswer answer = text(*model);
        if (const auto *value = std::get_if<QString>(&c.expected)) {
            ASSERT_TRUE(answer.ok()) << answer.error().description().toStdString();
            EXPECT_EQ(answer.value(), *value);
        } else {
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(answer.error(), std::get<NoteAssistantError>(c.expected))
                << answer.error().description().toStdString();
        }
    }
}

TEST(HttpClientRules, EveryWayARequestEndsWithoutAnAnswerHasItsOwnWords)
{
    using N = QNetworkReply;
    // On this computer a refused connection or an unknown host means the user's server isn't
    // running, which is reported as unavailability. The same errors on the remote route become a
    // network failure. In the other rows the route makes no difference.
    const auto notRunning = E::unavailableBecause(AssistantAvailability::modelServerNotRunning);
    const auto closed = E::failedWith(QStringLiteral("The model server ended the connection without a usable answer."));
    const auto nonsense = E::failedWith(
        QStringLiteral("The model server answered with something that isn't a suggestion."));
    const struct
    {
        N::NetworkError error;
        NoteAssistantError here;
        NoteAssistantError remote;
    } cases[] = {
        {N::ConnectionRefusedError, notRunning, E(E::network)},
        {N::HostNotFoundError, notRunning, E(E::network)},
        {N::RemoteHostClosedError, closed, closed},
        {N::ProtocolFailure, nonsense, nonsense},
        {N::UnknownContentError, nonsense, nonsense},
        {N::TimeoutError, E(E::timedOut), E(E::timedOut)},
        {N::SslHandshakeFailedError,
         E::failedWith(QStringLiteral("The remote model server's identity couldn't be verified.")),
         E::failedWith(QStringLiteral("The remote model server's identity couldn't be verified."))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.error));
        EXPECT_EQ(HttpLanguageModelClient::errorForNetworkFailure(c.error, AssistantRoute::onDevice), c.here);
        EXPECT_EQ(HttpLanguageModelClient::errorForNetworkFailure(c.error, AssistantRoute::privateCloud), c.remote);
    }
}

TEST(HttpClientRules, NestingIsCountedOutsideStringsOnly)
{
    // With a limit of 3, {"a":[1,{"b":2}]} reaches object, array, object = 3 and passes; one more
    // array makes 4 and is too deep. Brackets inside a string count for nothing, and an escaped
    // quote doesn't end the string. Four open brackets that are not closed are already too deep,
    // so the check doesn't rely on the text being valid JSON.
    const struct
    {
        QByteArray json;
        bool deeperThanThree;
    } cases[] = {
        {R"({"a":[1,{"b":2}]})", false},
        {R"({"a":[[{"b":2}]]})", true},
        {R"({"a":"[[[[[[[[[[{{{{{{"})", false},
        {R"({"a":"\"[[[[[[[[[["})", false},
        {R"([[[[)", true},
        {QByteArray(100'000, '['), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json.left(40).toStdString());
        EXPECT_EQ(HttpLanguageModelClient::nestsDeeperThan(c.json, 3), c.deeperThanThree);
    }
}

TEST_F(HttpClientTest, TheRequestIsOneSchemaConstrainedChatCompletion)
{
    auto stub = serve({entry(200, completion(compact({{"text", "ok"}})))});
    config.model = QStringLiteral("local-model");
    auto model = client();
    ASSERT_TRUE(text(*model, AssistantRoute::onDevice, QStringLiteral("Dictated text:\n\"\"\"\num hi\n\"\"\"")).ok());

    const QList<QJsonObject> requests = stub->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(requests[0].value("path").toString(), QStringLiteral("/v1/chat/completions"));
    EXPECT_TRUE(requests[0].value("authorization").toString().isEmpty()) << "no key goes to this computer's server";
    const QJsonObject body = QJsonDocument::fromJson(requests[0].value("body").toString().toUtf8()).object();
    EXPECT_EQ(body.value("model").toString(), QStringLiteral("local-model"));
    EXPECT_DOUBLE_EQ(body.value("temperature").toDouble(), 0.2);
    // The default of true makes a missing field fail: the request has to say false itself.
    EXPECT_FALSE(body.value("stream").toBool(true));
    const QJsonObject format = body.value("response_format").toObject();
    EXPECT_EQ(format.value("type").toString(), QStringLiteral("json_schema"));
    EXPECT_EQ(format.value("json_schema").toObject().value("schema").toObject(), HttpLanguageModelClient::textSchema());
    const QJsonArray messages = body.value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    // The instructions may be followed by more in the first message, but the prompt has to arrive
    // unchanged, quotes and line breaks included.
    EXPECT_TRUE(messages[0].toObject().value("content").toString().startsWith(QStringLiteral("Tidy it.")));
    EXPECT_EQ(messages[1].toObject().value("content").toString(),
              QStringLiteral("Dictated text:\n\"\"\"\num hi\n\"\"\""));
}

TEST_F(HttpClientTest, MetadataAnswersAreCheckedAgainstTheirSchema)
{
    QJsonArray many;
    for (int i = 0; i < 10000; ++i)
        many.append(QStringLiteral("Person %1").arg(i));
    // An optional field may be absent or null and gives nullopt in both cases. A missing summary,
    // a duration given as text or as 1.5, or one name that is a number makes the whole answer
    // unreadable; nothing is rounded, converted or left out to rescue it. Words such as none and
    // unknown pass through untouched, since the suggestion is still raw here.
    const struct
    {
        const char *name;
        QJsonObject content;
        std::optional<RawMetadataSuggestion> expected; // absent: unreadable
    } cases[] = {
        {"placeholders kept as given",
         {{"summary", "Call"}, {"noteType", "none"}, {"attendees", QJsonArray{}}, {"callDirection", "unknown"}},
         RawMetadataSuggestion{QStringLiteral("Call"),
                               QStringLiteral("none"),
                               std::nullopt,
                               {},
                               std::nullopt,
                               QStringLiteral("unknown")}},
        {"every field",
         {{"summary", "Call"},
          {"noteType", "File Note"},
          {"durationMinutes", 12},
          {"attendees", QJsonArray{"Jane"}},
          {"counterparty", "Jane"},
          {"callDirection", "outgoing"}},
         RawMetadataSuggestion{QStringLiteral("Call"),
                               QStringLiteral("File Note"),
                               12,
                               {QStringLiteral("Jane")},
                               QStringLiteral("Jane"),
                               QStringLiteral("outgoing")}},
        {"null optionals",
         {{"summary", "Call"},
          {"noteType", "x"},
          {"durationMinutes", QJsonValue::Null},
          {"attendees", QJsonArray{}},
          {"counterparty", QJsonValue::Null},
          {"callDirection", "unknown"}},
         RawMetadataSuggestion{
             QStringLiteral("Call"), QStringLiteral("x"), std::nullopt, {}, std::nullopt, QStringLiteral("unknown")}},
        {"missing summary",
         {{"noteType", "x"}, {"attendees", QJsonArray{}}, {"callDirection", "unknown"}},
         std::nullopt},
        {"duration as text",
         {{"summary", "Call"},
          {"noteType", "x"},
          {"durationMinutes", "ten"},
          {"attendees", QJsonArray{}},
          {"callDirection", "unknown"}},
         std::nullopt},
        {"fractional duration",
         {{"summary", "Call"},
          {"noteType", "x"},
          {"durationMinutes", 1.5},
          {"attendees", QJsonArray{}},
          {"callDirection", "unknown"}},
         std::nullopt},
        {"a name that is a number",
         {{"summary", "Call"}, {"noteType", "x"}, {"attendees", QJsonArray{"Jane", 7}}, {"callDirection", "unknown"}},
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto raw = HttpLanguageModelClient::metadataOf(c.content);
        ASSERT_EQ(raw.ok(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(raw.value(), *c.expected);
        }
    }

    // 10,000 names travel through the real request and come back as given; the validator bounds them.
    auto stub = serve({entry(
        200, completion(compact(
                 {{"summary", "Meeting"}, {"noteType", "none"}, {"attendees", many}, {"callDirection", "unknown"}})))});
    auto model = client();
    std::optional<MetadataAnswer> answer;
    model->generateMetadata(QStringLiteral("i"), QStringLiteral("p"), AssistantRoute::onDevice,
                            [&](MetadataAnswer a) { answer = a; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000));
    ASSERT_TRUE(answer->ok());
    EXPECT_EQ(answer->value().attendees.size(), 10000);
    const QJsonObject body = QJsonDocument::fromJson(stub->requests().at(0).value("body").toString().toUtf8()).object();
    EXPECT_EQ(body.value("response_format").toObject().value("json_schema").toObject().value("schema").toObject(),
              HttpLanguageModelClient::metadataSchema());
}

TEST_F(HttpClientTest, ADeadlineOrACancelAbortsTheRequest)
{
    auto stub = serve(
        {QJsonObject{{"status", 200}, {"delayMs", 60000}, {"body", completion(compact({{"text", "late"}}))}}});
    auto model = client();

    std::optional<TextAnswer> answer;
    model->generateText(QStringLiteral("i"), QStringLiteral("p"), AssistantRoute::onDevice, ModelGuardrails::standard,
                        [&](TextAnswer a) { answer = a; });
    // The request has to be with the server before time moves, so that the deadline cuts off one
    // that is truly in flight.
    ASSERT_TRUE(waitUntil([&] { return !stub->requests().isEmpty(); }, 10000));
    // One millisecond short of the deadline nothing may have arrived; processEvents gives an early
    // answer the chance to show itself. The next single millisecond completes requestTimeoutMs.
    // The stub holds its reply for 60 seconds of real time, so the timeout can't be confused with
    // it.
    timers.advanceMs(HttpLanguageModelClient::requestTimeoutMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer);
    timers.advanceMs(1);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->error(), E(E::timedOut));

    answer.reset();
    // The handle is kept for cancelling; the first request ran to its deadline with its handle
    // dropped. A cancelled request still calls its completion, with timedOut as the error, so a
    // caller waiting for an answer is not left hanging.
    auto request = model->generateText(QStringLiteral("i"), QStringLiteral("p"), AssistantRoute::onDevice,
                                       ModelGuardrails::standard, [&](TextAnswer a) { answer = a; });
    request->cancel();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->error(), E(E::timedOut));
}

TEST_F(HttpClientTest, AnUnreachableServerIsNotRunningHereAndANetworkFailureThere)
{
    config.serverURL = QStringLiteral("http://127.0.0.1:%1/v1").arg(closedPort());
    config.remoteServerURL = QStringLiteral("https://127.0.0.1:%1/v1").arg(closedPort());
    auto model = client();
    EXPECT_EQ(text(*model, AssistantRoute::onDevice).error(),
              E::unavailableBecause(AssistantAvailability::modelServerNotRunning));
    EXPECT_EQ(text(*model, AssistantRoute::privateCloud).error(), E(E::network));
}

TEST_F(HttpClientTest, NoteTextNeverTravelsInTheClearToAnotherComputer)
{
    // The last row shows that the remote route wants HTTPS even for a loopback address, although
    // isSafeEndpoint accepts plain http there. The refusal has to come from the address check: the
    // error is unavailable and mentions HTTPS, which a failed connection would not give.
    const struct
    {
        QString local, remote;
        AssistantRoute route;
    } cases[] = {
        // Documentation-range addresses: nothing may be sent there at all.
        {QStringLiteral("http://192.0.2.10:8080/v1"), QString(), AssistantRoute::onDevice},
        {QStringLiteral("http://models.example/v1"), QString(), AssistantRoute::onDevice},
        {QStringLiteral("ftp://127.0.0.1/v1"), QString(), AssistantRoute::onDevice},
        {QStringLiteral("http://127.0.0.1:8080/v1"), QStringLiteral("http://192.0.2.10/v1"),
         AssistantRoute::privateCloud},
        {QStringLiteral("http://127.0.0.1:8080/v1"), QStringLiteral("http://127.0.0.1:9/v1"),
         AssistantRoute::privateCloud},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.local.toStdString() + " " + c.remote.toStdString());
        config.serverURL = c.local;
        config.remoteServerURL = c.remote;
        auto model = client();
        const TextAnswer answer = text(*model, c.route);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().kind(), E::unavailable);
        EXPECT_TRUE(answer.error().description().contains(QStringLiteral("HTTPS")));
        // The status is known at once, with no wait for a probe, because the address already rules
        // the server out.
        const auto status = c.route == AssistantRoute::onDevice ? model->onDeviceAvailability()
                                                                : *model->privateCloudAvailability();
        EXPECT_EQ(status.kind(), AssistantAvailability::unavailable);
    }
    const struct
    {
        const char *url;
        bool safe;
    } endpoints[] = {{"http://127.0.0.1:8080/v1", true},
                     {"http://127.1.2.3/v1", true},
                     {"http://localhost:11434/v1", true},
                     {"http://[::1]:8080/v1", true},
                     {"https://models.example/v1", true},
                     {"http://10.0.0.5/v1", false},
                     {"http://localhost.example/v1", false},
                     {"http:///v1", false},
                     {"file:///tmp/x", false}};
    for (const auto &e : endpoints) {
        EXPECT_EQ(HttpLanguageModelClient::isSafeEndpoint(QUrl(QString::fromLatin1(e.url))), e.safe) << e.url;
    }
}

TEST_F(HttpClientTest, AvailabilityComesFromACachedModelsProbe)
{
    // A dropped probe counts as no server running, whereas a dropped completion is reported as an
    // ended connection. A model named in config has to be in the list; with none named, one listed
    // model is enough.
    const struct
    {
        const char *name;
        QJsonObject models;
        QString model;
        AssistantAvailability expected;
    } cases[] = {
        {"served", entry(200, modelsList({"local-model"})), QString(), AssistantAvailability::available},
        {"named model served", entry(200, modelsList({"a", "local-model"})), QStringLiteral("local-model"),
         AssistantAvailability::available},
        {"loading", entry(503, QJsonObject{{"error", "Loading model"}}), QString(),
         AssistantAvailability::modelNotReady},
        {"model missing", entry(200, modelsList({"other"})), QStringLiteral("local-model"),
         AssistantAvailability::unavailableBecause(
             QStringLiteral("The model server doesn't have the model \u201Clocal-model\u201D"))},
        {"empty list", entry(200, modelsList({})), QString(),
         AssistantAvailability::unavailableBecause(QStringLiteral("The model server has no model loaded"))},
        {"not a list", entry(200, QStringLiteral("<html>")), QString(),
         AssistantAvailability::unavailableBecause(QStringLiteral("The assistant isn't available"))},
        {"dropped", QJsonObject{{"drop", true}}, QString(), AssistantAvailability::modelServerNotRunning},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto stub = serve({}, {c.models});
        config.model = c.model;
        auto model = client();
        // Connected before the first question, since that question starts the probe and this
        // signal tells when it has ended. Until then the client can say no more than checking.
        QSignalSpy changed(model.get(), &LanguageModelClient::availabilityMayHaveChanged);
        EXPECT_EQ(model->onDeviceAvailability(), AssistantAvailability::checking());
        ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }, 10000));
        EXPECT_EQ(model->onDeviceAvailability(), c.expected);
        EXPECT_FALSE(model->privateCloudAvailability()) << "no remote server set up";
    }

    // Within its age the answer is reused; after it the server is asked again.
    auto stub = serve({}, {entry(200, modelsList({"m"}))});
    config.model.clear();
    auto model = client();
    model->onDeviceAvailability();
    // The condition itself asks for the availability on each pass, and one more call follows. That
    // the stub has still seen a single request shows that neither a pending probe nor a young
    // answer leads to a second one.
    ASSERT_TRUE(waitUntil([&] { return model->onDeviceAvailability().isAvailable(); }, 10000));
    model->onDeviceAvailability();
    EXPECT_EQ(stub->requests().size(), 1);
    // An age equal to probeMaxAgeMs is already too old, so the next call sends the second request.
    clock.advanceMs(HttpLanguageModelClient::probeMaxAgeMs);
    model->onDeviceAvailability();
    ASSERT_TRUE(waitUntil([&] { return stub->requests().size() == 2; }, 10000));

    // No server at all: not running.
    config.serverURL = QStringLiteral("http://127.0.0.1:%1/v1").arg(closedPort());
    // The same client now meets a closed port, as it takes the address from config through its
    // callback. The clock isn't moved for it.
    QSignalSpy changed(model.get(), &LanguageModelClient::availabilityMayHaveChanged);
    model->onDeviceAvailability();
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }, 10000));
    EXPECT_EQ(model->onDeviceAvailability(), AssistantAvailability(AssistantAvailability::modelServerNotRunning));
}

// A server the user starts after the assistant last asked is found when asked again, however young
// that answer; one question is on its way at a time, and one that gets no answer ends at its deadline.
TEST_F(HttpClientTest, AskingAgainFindsAServerStartedSinceOneQuestionAtATime)
{
    // The port is picked before anything listens on it, so the client can fail first and the stub
    // can start later at the address already configured.
    const int port = StubModelServerProcess::freePort();
    config.serverURL = QStringLiteral("http://127.0.0.1:%1/v1").arg(port);
    auto model = client();
    NoteAssistant assistant(
        *model, [] { return AIComputePolicy(AIComputePolicy::preferOnDevice); }, timers);
    const AssistantAvailability notRunning(AssistantAvailability::modelServerNotRunning);
    ASSERT_TRUE(waitUntil([&] { return assistant.availability() == notRunning; }, 10000));

    // Scripted for two probes: the first is answered at once, the second after 60 seconds, far
    // beyond the waits in this test, so it stays open until its deadline.
    StubModelServerProcess stub(
        QStringLiteral(QUILLANE_STUB_MODEL_SERVER),
        QJsonObject{{QStringLiteral("models"),
                     QJsonArray{entry(200, modelsList({"m"})),
                                QJsonObject{{"status", 200}, {"delayMs", 60000}, {"body", modelsList({"m"})}}}},
                    {QStringLiteral("completions"), QJsonArray{}}},
        QString(), QString(), port);
    ASSERT_TRUE(stub.isRunning());
    // Half the maximum age keeps the not-running answer valid, so refreshAvailability reuses it;
    // checkAvailabilityAgain sets it aside although no more time has passed.
    clock.advanceMs(HttpLanguageModelClient::probeMaxAgeMs / 2);
    assistant.refreshAvailability();
    EXPECT_EQ(assistant.availability(), notRunning) << "a young answer is reused by a plain refresh";
    assistant.checkAvailabilityAgain();
    assistant.checkAvailabilityAgain();
    ASSERT_TRUE(waitUntil([&] { return assistant.availability().isAvailable(); }, 10000));
    EXPECT_EQ(stub.requests().size(), 1) << "the second question waited for the first";

    // The server stops answering: the question in flight is not repeated, and ends at its deadline.
    assistant.checkAvailabilityAgain();
    ASSERT_TRUE(waitUntil([&] { return stub.requests().size() == 2; }, 10000));
    assistant.checkAvailabilityAgain();
    // A condition that is never true turns waitUntil into a pause of 200 ms, which gives a wrongly
    // repeated request time to reach the stub and be counted.
    testsupport::waitUntil([] { return false; }, 200);
    EXPECT_EQ(stub.requests().size(), 2);
    EXPECT_TRUE(assistant.availability().isAvailable()) << "the last answer stands until the next one";
    // The deadline of a probe runs on the fake timers. A server that lets it pass is reported as
    // not running, even though its process is still there.
    timers.advanceMs(HttpLanguageModelClient::probeTimeoutMs);
    ASSERT_TRUE(waitUntil([&] { return assistant.availability() == notRunning; }, 10000));
}

// A model that writes two sentences where one was asked for: the description cut at 80 characters
// ends at the first sentence, without its full stop, in the suggestion and at Save alike.
TEST_F(HttpClientTest, ALongDescriptionFromTheServerIsCutWithoutItsFullStop)
{
    // The first sentence with its full stop has 63 characters, and the last word runs from
    // character 65 to 96. A cut at 80 would fall inside that word, so the text goes back to the
    // end of the sentence and then loses the full stop, leaving 62 characters.
    const QString summary = QStringLiteral(
        "Call with agent re contract amendments and the settlement date. Adjournment-requested-by-counsel");
    const QString cut = QStringLiteral("Call with agent re contract amendments and the settlement date");
    const QJsonObject metadata{
        {"summary", summary}, {"noteType", "none"}, {"attendees", QJsonArray{}}, {"callDirection", "unknown"}};
    // Replies are served in order, so the metadata comes first for suggestMetadata and the text
    // second for quickDescription. Swapped, neither would have the fields its call expects.
    auto stub = serve(
        {entry(200, completion(compact(metadata))), entry(200, completion(compact(QJsonObject{{"text", summary}})))});
    auto model = client();
    NoteAssistant assistant(
        *model, [] { return AIComputePolicy(AIComputePolicy::preferOnDevice); }, timers);
    ASSERT_TRUE(waitUntil([&] { return assistant.availability().isAvailable(); }, 10000));

    std::optional<Result<MetadataSuggestion, NoteAssistantError>> suggested;
    assistant.suggestMetadata(QStringLiteral("Rang the agent"), {NoteType::fileNote()}, std::nullopt, nullptr,
                              [&](auto answer) { suggested = answer; });
    ASSERT_TRUE(waitUntil([&] { return suggested.has_value(); }, 10000));
    ASSERT_TRUE(suggested->ok());
    EXPECT_EQ(suggested->value().description, cut);

    // The outer optional says whether the completion has run, the inner one whether it brought a
    // description. With a single one, a missing description would look like an answer that hasn't
    // come yet.
    std::optional<std::optional<QString>> described;
    assistant.quickDescription(QStringLiteral("Rang the agent"), 4000, nullptr,
                               [&](std::optional<QString> d) { described = d; });
    ASSERT_TRUE(waitUntil([&] { return described.has_value(); }, 10000));
    EXPECT_EQ(described->value_or(QString()), cut);
}

TEST_F(HttpClientTest, PromptsAndAnswersNeverReachTheLog)
{
    // Static because a Qt message handler is a plain function pointer, so the lambda can't capture
    // a local list. Cleared for a run that repeats the test in the same process.
    static QStringList logged;
    logged.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; });
    // Turns on these categories at each level, so lines that may be off by default are checked as
    // well.
    QLoggingCategory::setFilterRules(QStringLiteral("com.quillane.*=true"));
    {
        // The first reply fails and has to leave a log line; the second succeeds. The inner block
        // destroys client and stub while the handler is still installed, so what they log on the
        // way out is collected too.
        auto stub = serve({entry(500, QStringLiteral("SECRET-ANSWER")),
                           entry(200, completion(compact({{"text", "SECRET-ANSWER"}})))});
        auto model = client();
        text(*model, AssistantRoute::onDevice, QStringLiteral("SECRET-PROMPT"));
        text(*model, AssistantRoute::onDevice, QStringLiteral("SECRET-PROMPT"));
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(logged.isEmpty()) << "the failure is logged";
    for (const QString &line : logged) {
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET"))) << line.toStdString();
    }
}

TEST_F(HttpClientTest, TheRemoteServerIsReachedOverVerifiedHttpsWithItsKey)
{
    testsupport::TempDir certs;
    const QString cert = certs.filePath(QStringLiteral("cert.pem"));
    const QString key = certs.filePath(QStringLiteral("key.pem"));
    // Makes a self-signed certificate, so the test needs the openssl program on the path. The
    // address goes into subjectAltName because an IP address is checked against that field. With
    // -nodes the key file has no passphrase, so it can be loaded unattended.
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"),
                                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                 QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                                 QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                 QStringLiteral("subjectAltName=IP:127.0.0.1")}),
              0);
    // Lists a model, so the remote route becomes available, and then answers the completion with
    // 429, which is what sends the assistant back to the local stub.
    testsupport::StubModelServerProcess remote(
        QStringLiteral(QUILLANE_STUB_MODEL_SERVER),
        QJsonObject{{"models", QJsonArray{entry(200, modelsList({"remote-model"}))}},
                    {"completions", QJsonArray{entry(429, QJsonObject{{"error", QJsonObject{{"type", "busy"}}}})}}},
        cert, key);
    ASSERT_TRUE(remote.isRunning());
    auto local = serve({entry(200, completion(compact({{"text", "Tidied here."}})))});
    config.remoteServerURL = remote.baseURL();
    FakeRemoteKeyStore keys(QStringLiteral("sk-test"));

    // A server whose certificate nobody vouches for gets no note text.
    {
        HttpLanguageModelClient model([this] { return config; }, &keys, timers, clock);
        EXPECT_EQ(text(model, AssistantRoute::privateCloud).error(),
                  E::failedWith(QStringLiteral("The remote model server's identity couldn't be verified.")));
    }
    // The TLS handshake comes before any HTTP, so a certificate refused there means that neither a
    // prompt nor the key was sent.
    EXPECT_TRUE(remote.requests().isEmpty());

    // Trusted: the key goes to the remote server only, and a busy remote falls back to this computer.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    // The default configuration is shared by the whole process and picked up by new connections,
    // so it is changed before the second client is made and put back after that client is gone.
    // Starting from the previous one keeps the authorities it already had.
    QSslConfiguration trusting = previous;
    trusting.addCaCertificates(QSslCertificate::fromPath(cert));
    QSslConfiguration::setDefaultConfiguration(trusting);
    {
        HttpLanguageModelClient model([this] { return config; }, &keys, timers, clock);
        NoteAssistant assistant(
            model, [] { return AIComputePolicy(AIComputePolicy::preferPrivateCloud); }, timers);
        // The route turns remote once that server's probe has succeeded. Tidying before that could
        // go straight to this computer and prove nothing about the fallback.
        ASSERT_TRUE(waitUntil([&] { return assistant.currentRoute() == AssistantRoute::privateCloud; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return remote.requests().size() >= 1; }));
        std::optional<TextAnswer> answer;
        // tidy tries the remote server, gets the 429 and asks the local stub, whose text comes
        // back as an ordinary success. privateCloudFailed is then the sign that the remote server
        // was tried and failed.
        assistant.tidy(QStringLiteral("um tidy me"), nullptr, [&](TextAnswer a) { answer = a; });
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000));
        ASSERT_TRUE(answer->ok()) << answer->error().description().toStdString();
        EXPECT_EQ(answer->value(), QStringLiteral("Tidied here."));
        EXPECT_TRUE(assistant.privateCloudFailed());
    }
    QSslConfiguration::setDefaultConfiguration(previous);

    const QList<QJsonObject> remoteRequests = remote.requests();
    ASSERT_FALSE(remoteRequests.isEmpty());
    for (const QJsonObject &r : remoteRequests)
        EXPECT_EQ(r.value("authorization").toString(), QStringLiteral("Bearer sk-test"))
            << r.value("path").toString().toStdString();
    EXPECT_EQ(remoteRequests.last().value("path").toString(), QStringLiteral("/v1/chat/completions"));
    for (const QJsonObject &r : local->requests())
        EXPECT_TRUE(r.value("authorization").toString().isEmpty())
            << "the remote key never goes to this computer's server";
}

TEST_F(HttpClientTest, AKeyFromTheSettingsIsKeptTrimmedAndABlankOneForgetsIt)
{
    FakeRemoteKeyStore keys(QStringLiteral("sk-old"));
    HttpLanguageModelClient model([this] { return config; }, &keys, timers, clock);
    // Surrounding spaces and the line break of a pasted key are removed before it is stored. Blank
    // after trimming means forget: the store is cleared, and the call still reports success.
    // Without a store, setRemoteKey returns false.
    EXPECT_TRUE(model.setRemoteKey(QStringLiteral("  sk-new \n")));
    EXPECT_EQ(keys.readKey(), QStringLiteral("sk-new"));
    EXPECT_TRUE(model.setRemoteKey(QStringLiteral("   ")));
    EXPECT_EQ(keys.readKey(), std::nullopt);

    HttpLanguageModelClient keyless([this] { return config; }, nullptr, timers, clock);
    EXPECT_FALSE(keyless.setRemoteKey(QStringLiteral("sk-new")));
    // The key is read again on a worker; the store must outlive that read.
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(HttpClientTest, TheKeyringIsAskedOnlyOnceARemoteServerIsSetUp)
{
    // Reads happen on a pool thread while the test looks at the counter, hence the atomic.
    struct CountingKeyStore final : RemoteKeyStore
    {
        std::atomic<int> reads{0};
        std::optional<QString> readKey() override
        {
            ++reads;
            return QStringLiteral("sk-test");
        }
        bool writeKey(const QString &) override { return true; }
        bool clearKey() override { return true; }
    } keys;
    config.remoteServerURL.clear();
    HttpLanguageModelClient model([this] { return config; }, &keys, timers, clock);
    EXPECT_EQ(model.privateCloudAvailability(), std::nullopt);
    // Waiting for the pool first gives the zero its meaning: a read still under way would
    // otherwise be missed.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(keys.reads.load(), 0);

    config.remoteServerURL = QStringLiteral("https://models.example.com/v1");
    // The same client sees the new address and replies checking at once, while the key is read on
    // a worker. Waiting for the pool lets that read finish before the count is taken, and it has
    // to be exactly one. The address itself need not answer.
    EXPECT_EQ(model.privateCloudAvailability(), AssistantAvailability::checking());
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(keys.reads.load(), 1);
}
