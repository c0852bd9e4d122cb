/*
 * Drives the note assistant against a scripted model client, a settable compute policy and
 * hand-moved timers. The policy and the two statuses of the client decide the route, and the route
 * decides whether a request is sent, to which side, and whether a failed remote one is tried again
 * on this computer. Replies come from the client's script in order and reach the test through
 * callbacks after the call has returned, so tests wait for a slot to fill. The client's recorded
 * calls then show what was really sent.
 */
#include "app/assistant/NoteAssistant.h"

#include "tests/app/assistant/FakeLanguageModelClient.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillane;
using testsupport::waitUntil;

namespace {

using Kind = AssistantAvailability::Kind;

// The framework builds a new fixture for each test, so the script, recorded calls and policy never
// carry over from one test to another. Within a test they do, which is why loops and later steps
// set them again.
class NoteAssistantTest : public ::testing::Test
{
protected:
    FakeLanguageModelClient client;
    AIComputePolicy policy = AIComputePolicy::preferOnDevice;
    // Must stay above timers, which is constructed from it; members are initialised in the order
    // they are declared.
    FakeClock clock;
    FakeTimerFactory timers{clock};

    std::unique_ptr<NoteAssistant> make()
    {
        // The lambda reads the fixture's policy each time it is called, rather than fixing the
        // value that was set when the assistant was made.
        return std::make_unique<NoteAssistant>(
            client, [this] { return policy; }, timers);
    }

    // Takes the slot by reference because the callback fills it while this function waits. An
    // ASSERT can't be used in a function that returns a value, so a wait that runs out is recorded
    // by EXPECT and a "no answer" error is returned in place of reading an empty optional.
    template <typename T>
    static Result<T, NoteAssistantError> await(const std::optional<Result<T, NoteAssistantError>> &slot)
    {
        EXPECT_TRUE(waitUntil([&] { return slot.has_value(); }));
        return slot.value_or(
            Result<T, NoteAssistantError>(NoteAssistantError::failedWith(QStringLiteral("no answer"))));
    }
};

} // namespace

TEST_F(NoteAssistantTest, AvailabilityAndRouteFollowThePolicy)
{
    const AssistantAvailability ready = Kind::available;
    const AssistantAvailability notRunning = Kind::modelServerNotRunning;
    const AssistantAvailability loading = Kind::modelNotReady;
    // Each row gives the policy, the status here, the remote status (nullopt where there is none),
    // then the expected availability and route. When neither side can be used, the status here is
    // the one reported, even if the remote side is preferred: in the last row, loading here and
    // not running there gives loading and no route.
    const struct
    {
        AIComputePolicy policy;
        AssistantAvailability here;
        std::optional<AssistantAvailability> remote;
        AssistantAvailability availability;
        std::optional<AssistantRoute> route;
    } cases[] = {
        {AIComputePolicy::onDeviceOnly, ready, ready, ready, AssistantRoute::onDevice},
        {AIComputePolicy::onDeviceOnly, loading, ready, loading, std::nullopt},
        {AIComputePolicy::preferOnDevice, ready, ready, ready, AssistantRoute::onDevice},
        {AIComputePolicy::preferOnDevice, notRunning, ready, ready, AssistantRoute::privateCloud},
        {AIComputePolicy::preferOnDevice, notRunning, loading, notRunning, std::nullopt},
        {AIComputePolicy::preferOnDevice, notRunning, std::nullopt, notRunning, std::nullopt},
        {AIComputePolicy::preferPrivateCloud, notRunning, ready, ready, AssistantRoute::privateCloud},
        {AIComputePolicy::preferPrivateCloud, ready, ready, ready, AssistantRoute::privateCloud},
        {AIComputePolicy::preferPrivateCloud, ready, std::nullopt, ready, AssistantRoute::onDevice},
        {AIComputePolicy::preferPrivateCloud, ready, loading, ready, AssistantRoute::onDevice},
        {AIComputePolicy::preferPrivateCloud, loading, notRunning, loading, std::nullopt},
    };
    for (const auto &c : cases) {
        policy = c.policy;
        client.onDevice = c.here;
        client.privateCloud = c.remote;
        // Made after the client and policy are set, so each assistant starts from its own row.
        auto assistant = make();
        SCOPED_TRACE(::testing::Message() << int(c.policy) << " " << c.here.text().toStdString());
        EXPECT_EQ(assistant->availability(), c.availability);
        EXPECT_EQ(assistant->currentRoute(), c.route);
    }
}

TEST_F(NoteAssistantTest, StatusesArePublishedEveryRefreshButAvailabilityOnlyOnChange)
{
    auto assistant = make();
    // The spies are attached after construction, so they count only what later refreshes publish.
    QSignalSpy availability(assistant.get(), &NoteAssistant::availabilityChanged);
    QSignalSpy here(assistant.get(), &NoteAssistant::onDeviceStatusChanged);
    QSignalSpy remote(assistant.get(), &NoteAssistant::privateCloudStatusChanged);
    // Nothing has changed since construction, so the overall signal stays at 0 while each side's
    // own status is sent once.
    assistant->refreshAvailability();
    EXPECT_EQ(availability.count(), 0);
    EXPECT_EQ(here.count(), 1);
    EXPECT_EQ(remote.count(), 1);

    client.onDevice = Kind::modelServerNotRunning;
    // The notification alone makes the assistant read the client again; the test doesn't call
    // refreshAvailability() here.
    client.notifyAvailabilityChanged(); // the client's probe learnt something new
    EXPECT_EQ(availability.count(), 1);
    EXPECT_EQ(assistant->availability(), AssistantAvailability(Kind::modelServerNotRunning));
}

TEST_F(NoteAssistantTest, ANewAssistantStartsCheckingUntilTheClientAnswers)
{
    client.onDevice = AssistantAvailability::checking();
    auto assistant = make();
    EXPECT_EQ(assistant->availability().text(), QStringLiteral("Checking\u2026"));
    // Checking counts as not ready, so no request can go out before the first answer.
    EXPECT_FALSE(assistant->currentRoute());
}

TEST_F(NoteAssistantTest, WithoutARouteNothingIsSent)
{
    policy = AIComputePolicy::onDeviceOnly;
    client.onDevice = Kind::modelNotReady;
    // The remote side is ready, yet onDeviceOnly rules it out. A request in client.calls would
    // mean a note had left this computer against the policy.
    client.privateCloud = AssistantAvailability::available;
    auto assistant = make();
    std::optional<TextAnswer> answer;
    assistant->tidy(QStringLiteral("um so yeah"), nullptr, [&](TextAnswer a) { answer = a; });
    EXPECT_FALSE(answer) << "completions never run inside the call";
    const auto result = await(answer);
    EXPECT_EQ(result.error().description(),
              QStringLiteral("The assistant is still getting ready (loading its model)."));
    EXPECT_TRUE(client.calls.empty());
}

TEST_F(NoteAssistantTest, RemoteFailuresFallBackOnceToThisComputer)
{
    using E = NoteAssistantError;
    // The columns are the remote side's error, the status here, whether a second request goes out,
    // and whether the remote side is marked as failed. Trouble with the server leads to both. A
    // guardrail, an overlong text or a refusal concerns the content, so it is passed on and the
    // server keeps its standing. The fifth row separates the two: the server is marked, but with
    // nothing running here there is nowhere to retry.
    const struct
    {
        NoteAssistantError error;
        AssistantAvailability here;
        bool retried;
        bool markedFailed;
    } cases[] = {
        {E::network, Kind::available, true, true},
        {E::rateLimited, Kind::available, true, true},
        {E::quotaReached, Kind::available, true, true},
        {E::failedWith(QStringLiteral("502")), Kind::available, true, true},
        {E::network, Kind::modelServerNotRunning, false, true},
        {E::guardrail, Kind::available, false, false},
        {E::contextTooLong, Kind::available, false, false},
        {E::refusal, Kind::available, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.description().toStdString());
        client.calls.clear();
        client.onDevice = c.here;
        client.privateCloud = AssistantAvailability::available;
        policy = AIComputePolicy::preferPrivateCloud;
        // The first reply goes to the remote request. The second is used only if there is a retry,
        // and assigning the whole script clears any left over from the row before.
        client.script = {{c.error}, {QStringLiteral("Tidied.")}};
        auto assistant = make();
        std::optional<TextAnswer> answer;
        assistant->tidy(QStringLiteral("um the the settlement"), nullptr, [&](TextAnswer a) { answer = a; });
        const auto result = await(answer);

        // Has to be an ASSERT, because calls[1] is read below and would be out of range if the
        // retry were missing.
        ASSERT_EQ(client.calls.size(), c.retried ? 2u : 1u);
        EXPECT_EQ(client.calls[0].route, AssistantRoute::privateCloud);
        if (c.retried) {
            EXPECT_EQ(client.calls[1].route, AssistantRoute::onDevice);
            // The retry must repeat the same prompt and instructions; only the route differs.
            EXPECT_EQ(client.calls[1].prompt, client.calls[0].prompt);
            EXPECT_EQ(client.calls[1].instructions, client.calls[0].instructions);
            EXPECT_EQ(result.value(), QStringLiteral("Tidied."));
        } else {
            EXPECT_EQ(result.error(), c.error);
        }
        EXPECT_EQ(assistant->privateCloudFailed(), c.markedFailed);
        if (c.markedFailed) {
            // The client still reports its remote side as available, so this text comes from the
            // assistant's own mark, which takes precedence.
            EXPECT_EQ(assistant->privateCloudStatus()->text(),
                      QStringLiteral("The remote model server isn't available to Quillane"));
            EXPECT_EQ(assistant->availability(), c.here);
            // With the remote side marked, the route falls to this computer although the policy
            // prefers the other, or to none if this computer isn't ready.
            EXPECT_EQ(assistant->currentRoute(),
                      c.here.isAvailable() ? std::optional(AssistantRoute::onDevice) : std::nullopt);
        }
    }
}

TEST_F(NoteAssistantTest, ARetryThatFailsToIsTheOperationsFailure)
{
    client.privateCloud = AssistantAvailability::available;
    policy = AIComputePolicy::preferPrivateCloud;
    // The third reply is there to be left unused: one remote request and one retry make two calls.
    // The caller gets the second error, rateLimited, not the network error that started the retry.
    client.script = {{NoteAssistantError::network}, {NoteAssistantError::rateLimited}, {QStringLiteral("never")}};
    auto assistant = make();
    std::optional<TextAnswer> answer;
    assistant->tidy(QStringLiteral("x"), nullptr, [&](TextAnswer a) { answer = a; });
    EXPECT_EQ(await(answer).error(), NoteAssistantError(NoteAssistantError::rateLimited));
    EXPECT_EQ(client.calls.size(), 2u);
}

TEST_F(NoteAssistantTest, ACancelledRemoteRequestIsNeitherRetriedNorHeldAgainstTheServer)
{
    client.privateCloud = AssistantAvailability::available;
    policy = AIComputePolicy::preferPrivateCloud;
    // The true holds the reply back, so the request is still open when cancel() is called.
    client.script = {{QStringLiteral("late"), true}};
    auto assistant = make();
    std::optional<TextAnswer> answer;
    auto task = assistant->tidy(QStringLiteral("x"), nullptr, [&](TextAnswer a) { answer = a; });
    task->cancel();
    // Cancelling still delivers an answer, and it arrives as timedOut. That must not be taken for
    // a server failure, or a user who cancels would lose the remote route.
    EXPECT_EQ(await(answer).error(), NoteAssistantError(NoteAssistantError::timedOut));
    EXPECT_EQ(client.calls.size(), 1u);
    EXPECT_TRUE(client.calls[0].cancelled);
    EXPECT_FALSE(assistant->privateCloudFailed());
    EXPECT_EQ(assistant->currentRoute(), AssistantRoute::privateCloud);
}

TEST_F(NoteAssistantTest, SuggestMetadataValidatesTheAnswer)
{
    auto assistant = make();
    const QList<NoteType> types{NoteType::fileNote(), NoteType::telephoneAttendance()};

    std::optional<Result<MetadataSuggestion, NoteAssistantError>> answer;
    // A note of nothing but white space is refused before the client is asked.
    assistant->suggestMetadata(QStringLiteral(" \n "), types, std::nullopt, nullptr, [&](auto a) { answer = a; });
    EXPECT_EQ(await(answer).error(), NoteAssistantError(NoteAssistantError::nothingToWorkWith));
    EXPECT_TRUE(client.calls.empty());

    RawMetadataSuggestion raw{QStringLiteral("Telephone call with Jane re settlement."),
                              QStringLiteral("telephone attendance"),
                              12,
                              {QStringLiteral("Jane")},
                              QStringLiteral("Jane"),
                              QStringLiteral("outgoing")};
    client.script = {{raw}};
    // Without the reset, await() would find the earlier answer still in the slot and return it at
    // once.
    answer.reset();
    assistant->suggestMetadata(QStringLiteral("  Rang Jane re settlement\n"), types, std::nullopt, nullptr,
                               [&](auto a) { answer = a; });
    const MetadataSuggestion s = await(answer).value();
    // The full stop at the end of the raw description is taken off, and below, the type and
    // direction given as text become an id from the offered types and an enum value.
    EXPECT_EQ(s.description, QStringLiteral("Telephone call with Jane re settlement"));
    EXPECT_EQ(s.noteTypeID, NoteType::telephoneAttendance().id());
    EXPECT_EQ(s.callDirection, CallDirection::outgoing);
    EXPECT_EQ(client.calls[0].instructions, NoteAssistant::suggestInstructions());
    // The note is trimmed before it goes between the triple quotes: its two leading spaces and its
    // line break are gone.
    EXPECT_TRUE(client.calls[0].prompt.endsWith(QStringLiteral("\"\"\"\nRang Jane re settlement\n\"\"\"")));
    EXPECT_FALSE(client.calls[0].guardrails);

    // Only a duration and names survive: nothing useful.
    client.script = {{RawMetadataSuggestion{QStringLiteral("N/A."),
                                            QStringLiteral("Nothing"),
                                            30,
                                            {QStringLiteral("Bob")},
                                            std::nullopt,
                                            QStringLiteral("incoming")}}};
    // "N/A." cleans to nothing, "Nothing" matches neither offered type, and the direction doesn't
    // rescue the answer.
    answer.reset();
    assistant->suggestMetadata(QStringLiteral("Bob"), types, std::nullopt, nullptr, [&](auto a) { answer = a; });
    EXPECT_EQ(await(answer).error(), NoteAssistantError(NoteAssistantError::emptyResult));
}

TEST_F(NoteAssistantTest, ExpandChecksItsInputAndItsAnswer)
{
    auto assistant = make();
    std::optional<TextAnswer> answer;
    // One character over the limit of 6000. The error carries the limit, and the text is refused,
    // not cut, so nothing is sent.
    assistant->expand(QString(6001, QLatin1Char('a')), QStringLiteral("File Note"), std::nullopt, nullptr,
                      [&](TextAnswer a) { answer = a; });
    EXPECT_EQ(await(answer).error(), NoteAssistantError::textTooLongOver(6000));
    EXPECT_TRUE(client.calls.empty());

    // One reply for each of the next two calls; the second is blank once trimmed and so ends as
    // emptyResult.
    client.script = {{QStringLiteral("  I rang Jane.\n")}, {QStringLiteral(" \n")}};
    answer.reset();
    assistant->expand(QStringLiteral(" - rang Jane "), QStringLiteral("File Note"), std::nullopt, nullptr,
                      [&](TextAnswer a) { answer = a; });
    EXPECT_EQ(await(answer).value(), QStringLiteral("I rang Jane."));
    EXPECT_EQ(client.calls[0].guardrails, ModelGuardrails::permissiveContentTransformations);
    // The spaces around the input are dropped, but its dash is kept as part of the text.
    EXPECT_TRUE(client.calls[0].prompt.contains(QStringLiteral("\n- rang Jane\n")));

    answer.reset();
    assistant->expand(QStringLiteral("- rang Jane"), QStringLiteral("File Note"), std::nullopt, nullptr,
                      [&](TextAnswer a) { answer = a; });
    EXPECT_EQ(await(answer).error(), NoteAssistantError(NoteAssistantError::emptyResult));
}

TEST_F(NoteAssistantTest, AnswersForAClosedReceiverAreDropped)
{
    auto assistant = make();
    client.script = {{QStringLiteral("Tidied.")}};
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    assistant->tidy(QStringLiteral("x"), receiver.get(), [&](TextAnswer) { called = true; });
    // The receiver goes before the event loop has run, so the reply is still on its way when its
    // owner disappears.
    receiver.reset();
    // The condition is never true, so this simply runs the event loop for a while and gives a
    // stray callback the chance to show itself. The result is ignored on purpose.
    waitUntil([&] { return false; }, 50);
    EXPECT_FALSE(called);
}

TEST_F(NoteAssistantTest, QuickDescriptionRacesItsDeadline)
{
    auto assistant = make();
    const auto describe = [&](const QString &note) {
        // The slot is shared with the callback, so it stays alive however late the callback runs.
        // The outer optional says whether the callback has run, the inner one whether there is a
        // description.
        auto result = std::make_shared<std::optional<std::optional<QString>>>();
        assistant->quickDescription(note, 4000, nullptr, [result](std::optional<QString> d) { *result = d; });
        return result;
    };

    client.script = {{QStringLiteral("\u201CTelephone call with client re settlement date.\u201D")}};
    auto r = describe(QStringLiteral("Rang client"));
    ASSERT_TRUE(waitUntil([&] { return r->has_value(); }));
    // The curly quotes around the reply and its closing full stop are both removed.
    EXPECT_EQ(**r, QStringLiteral("Telephone call with client re settlement date"));
    EXPECT_EQ(timers.pendingCount(), 0) << "a finished race leaves no timer behind";

    // A model that fails: nothing, at once.
    client.script = {{NoteAssistantError::failedWith(QStringLiteral("boom"))}};
    r = describe(QStringLiteral("Rang client"));
    ASSERT_TRUE(waitUntil([&] { return r->has_value(); }));
    // A failure isn't reported as an error here: the callback gets the same empty result as for a
    // blank note.
    EXPECT_EQ(**r, std::nullopt);

    // A model slower than the deadline: nothing when the deadline passes, and the request cancelled.
    client.calls.clear();
    client.script = {{QStringLiteral("Too late"), true}};
    r = describe(QStringLiteral("Rang client"));
    // Lets queued work run first, so the empty slot below means the request is really waiting, not
    // that its callback hasn't had its turn.
    QCoreApplication::processEvents();
    EXPECT_FALSE(r->has_value());
    // One millisecond short of 4000 must change nothing, and the next one must end the race. The
    // fake timers move only when told, so the edge is exact and no real time is spent.
    timers.advanceMs(3999);
    EXPECT_FALSE(r->has_value());
    timers.advanceMs(1);
    // No wait is needed: the callback runs while the timers are being advanced.
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(**r, std::nullopt);
    // calls was cleared above, so index 0 is this request and not one from an earlier step.
    EXPECT_TRUE(client.calls.at(0).cancelled);

    // An empty note and an answer that cleans to nothing give nothing.
    r = describe(QStringLiteral("  \n"));
    ASSERT_TRUE(waitUntil([&] { return r->has_value(); }));
    EXPECT_EQ(**r, std::nullopt);
    // The asterisks are stripped before the check, which leaves "n/a", and that counts as no
    // description.
    client.script = {{QStringLiteral("**n/a**")}};
    r = describe(QStringLiteral("Rang client"));
    ASSERT_TRUE(waitUntil([&] { return r->has_value(); }));
    EXPECT_EQ(**r, std::nullopt);
}

TEST_F(NoteAssistantTest, QuickDescriptionWhileUnavailableSendsNothing)
{
    client.onDevice = AssistantAvailability::checking();
    auto assistant = make();
    std::optional<std::optional<QString>> r;
    assistant->quickDescription(QStringLiteral("Rang client"), 4000, nullptr, [&](std::optional<QString> d) { r = d; });
    ASSERT_TRUE(waitUntil([&] { return r.has_value(); }));
    // It gives up at once with no description and doesn't wait for the check to finish, even
    // though the deadline is never reached.
    EXPECT_EQ(*r, std::nullopt);
    EXPECT_TRUE(client.calls.empty());
}

TEST_F(NoteAssistantTest, ADeadlineOnTheRemoteRouteLeavesTheRouteAlone)
{
    client.privateCloud = AssistantAvailability::available;
    policy = AIComputePolicy::preferPrivateCloud;
    client.script = {{QStringLiteral("late"), true}};
    auto assistant = make();
    std::optional<std::optional<QString>> r;
    assistant->quickDescription(QStringLiteral("Rang client"), 4000, nullptr, [&](std::optional<QString> d) { r = d; });
    timers.advanceMs(4000);
    ASSERT_TRUE(r.has_value());
    // Gives a retry time to appear before the calls are counted; a count taken straight after the
    // deadline could miss one.
    waitUntil([] { return false; }, 20);
    EXPECT_EQ(client.calls.size(), 1u);
    // The deadline is the caller's own limit, so running past it says nothing against the server,
    // and later requests can still go there.
    EXPECT_FALSE(assistant->privateCloudFailed());
}
