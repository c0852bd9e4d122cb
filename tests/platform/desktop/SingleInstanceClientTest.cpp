/*
 * Runs a client against a service claimed in the same process and compares what the service's
 * handlers record with what each client call returns. Client calls go to a worker thread while the
 * test thread waits, and the record is read once the call's result is back. The first test covers
 * accepted, rejected and refused requests; the second covers waiting for a name that is absent at
 * first and then claimed.
 */
#include "platform/desktop/SingleInstanceClient.h"
#include "platform/desktop/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

using namespace quillane;
using namespace std::chrono_literals;

namespace {

// The service on this process's bus connection, answered while the test waits; the client's calls
// block, so they run on a thread of their own.
template <typename T>
T whileServing(std::function<T()> work)
{
    std::future<T> done = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(testsupport::waitUntil([&] { return done.wait_for(0s) == std::future_status::ready; }, 15000));
    // A missed time limit only records a failure, so this still blocks until the work ends.
    return done.get();
}

struct Served
{
    // The handlers write here through a captured pointer, so a Served is declared before the
    // service that holds them and is destroyed after it.
    std::vector<std::string> calls;
    std::optional<QString> itemsError;

    SingleInstanceService::Handlers handlers()
    {
        SingleInstanceService::Handlers h;
        h.handleURL = [this](const QString &url) { calls.push_back("url " + url.toStdString()); };
        h.reopen = [this] { calls.push_back("reopen"); };
        h.newNoteForItems = [this](const QStringList &paths) {
            // The call is recorded before the answer is chosen, so a refused request leaves an
            // entry too.
            calls.push_back("items " + paths.join('|').toStdString());
            return itemsError;
        };
        return h;
    }
};

TEST(SingleInstanceClientTest, EachCallReachesTheRunningServiceOrBringsBackItsError)
{
    Served served;
    SingleInstanceService service;
    service.setHandlers(served.handlers());
    ASSERT_TRUE(service.claim());

    const SingleInstanceClient client;
    ASSERT_TRUE(client.busAvailable());
    EXPECT_TRUE(client.instanceIsRunning());
    using Call = std::function<Result<void, std::string>()>;
    struct Case
    {
        Call call;
        std::string served;
        std::string error; // empty: taken
    };
    // The prefix adds 11 characters to a run already at the limit, so the URL is 11 over.
    const std::string longURL = "quillane://" + std::string(SingleInstanceService::kMaxTextLength, 'x');
    const Case cases[] = {
        {[&] { return client.handleURL("quillane://new?matter=013456 é"); }, "url quillane://new?matter=013456 é", ""},
        {[&] { return client.reopen(); }, "reopen", ""},
        {[&] {
             // One plain path and one file URI: the first keeps its space, and %C3%A9 in the
             // second arrives as é.
             return client.newNoteForItems({"/m/a b", "file:///m/%C3%A9"});
         },
         "items /m/a b|/m/é", ""},
        {[&] { return client.handleURL(longURL); }, "", "URL too long"},
        {[&] { return client.handleURL("quillane://bad\xFF"); }, "", "The request is not valid UTF-8"},
    };
    for (const Case &c : cases) {
        served.calls.clear();
        const Result<void, std::string> result = whileServing<Result<void, std::string>>(c.call);
        EXPECT_EQ(result.ok(), c.error.empty()) << c.served;
        if (!result.ok()) {
            EXPECT_EQ(result.error(), c.error);
        }
        // An empty served text means that no handler may have run, so the expected list has no
        // entries rather than one empty string.
        EXPECT_EQ(served.calls, c.served.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.served});
    }

    // A refusal by the application comes back as its text.
    served.itemsError = QStringLiteral("No folder selected");
    // The handler reads itemsError when it is called, so setting it after setHandlers still takes
    // effect.
    const auto refused = whileServing<Result<void, std::string>>([&] { return client.newNoteForItems({"/nowhere"}); });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "No folder selected");
}

TEST(SingleInstanceClientTest, WaitsForAnInstanceThatIsStillStartingAndNotForOneThatIsAbsent)
{
    const std::string name = "com.quillane.QuillaneStarting";
    const SingleInstanceClient client(name, 1s);
    ASSERT_TRUE(client.busAvailable());
    EXPECT_FALSE(client.instanceIsRunning());

    // Nobody takes the name: the wait ends with its timeout, and a call finds nobody to answer it
    // (the bus must not start anyone for it).
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.waitForInstance(200ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 200ms);
    const Result<void, std::string> unanswered = client.reopen();
    ASSERT_FALSE(unanswered.ok());
    EXPECT_FALSE(unanswered.error().empty());

    // The instance takes its name while the launch waits (or before it looks): the wait sees it.
    std::future<bool> waited = std::async(std::launch::async, [&] { return client.waitForInstance(10s); });
    Served served;
    SingleInstanceService service(QDBusConnection::sessionBus(), QString::fromStdString(name));
    service.setHandlers(served.handlers());
    ASSERT_TRUE(service.claim());
    ASSERT_TRUE(testsupport::waitUntil([&] { return waited.wait_for(0s) == std::future_status::ready; }, 15000));
    EXPECT_TRUE(waited.get());
    const auto reopened = whileServing<Result<void, std::string>>([&] { return client.reopen(); });
    EXPECT_TRUE(reopened.ok());
    // Exactly one entry: neither the wait nor the earlier unanswered reopen reached the handlers.
    EXPECT_EQ(served.calls, std::vector<std::string>{"reopen"});
}

} // namespace
