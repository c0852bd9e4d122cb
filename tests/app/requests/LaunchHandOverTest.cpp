#include "app/requests/LaunchHandOver.h"
#include "platform/desktop/InstanceLockFile.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/SingleInstanceClient.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <future>
#include <memory>

using namespace quillane;
using namespace std::chrono_literals;

namespace {

// What a hand-over gave back and printed, run on a thread of its own while this one serves the bus.
struct HandedOver
{
    std::optional<int> code;
    std::string printed;
};

// The service in this process logs what it is handed; only what the launch printed is kept.
HandedOver whileServing(const std::function<std::optional<int>()> &handOver)
{
    testing::internal::CaptureStderr();
    std::future<std::optional<int>> done = std::async(std::launch::async, handOver);
    EXPECT_TRUE(testsupport::waitUntil([&] { return done.wait_for(0s) == std::future_status::ready; }, 15000));
    const std::optional<int> code = done.get();
    const std::string printed = testing::internal::GetCapturedStderr();
    HandedOver handed{code, {}};
    for (std::size_t start = 0; start < printed.size();) {
        const std::size_t end = std::min(printed.find('\n', start), printed.size() - 1) + 1;
        const std::string line = printed.substr(start, end - start);
        if (!line.starts_with("com.quillane.SingleInstance: "))
            handed.printed += line;
        start = end;
    }
    return handed;
}

TEST(LaunchHandOverTest, EachKindOfRequestGoesToItsCallAndARefusalIsSaid)
{
    std::vector<std::string> calls;
    std::optional<QString> refusal;
    SingleInstanceService::Handlers handlers;
    handlers.handleURL = [&](const QString &url) { calls.push_back("HandleURL " + url.toStdString()); };
    handlers.reopen = [&] { calls.push_back("Reopen"); };
    handlers.newNoteForItems = [&](const QStringList &paths) {
        calls.push_back("NewNoteForItems " + paths.join('|').toStdString());
        return refusal;
    };
    SingleInstanceService service;
    service.setHandlers(handlers);
    ASSERT_TRUE(service.claim());
    const SingleInstanceClient client;

    struct Case
    {
        LaunchRequest request;
        std::string call;
    };
    const Case cases[] = {
        {{LaunchRequest::Kind::url, "quillane://new", {}}, "HandleURL quillane://new"},
        {{LaunchRequest::Kind::items, {}, {"/m/a", "/m/b"}}, "NewNoteForItems /m/a|/m/b"},
        {{}, "Reopen"},
    };
    for (const Case &c : cases) {
        calls.clear();
        const HandedOver handed = whileServing([&] { return LaunchHandOver::handOver(c.request, client); });
        EXPECT_EQ(handed.code, 0) << c.call;
        EXPECT_EQ(handed.printed, "") << c.call;
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
    }

    refusal = QStringLiteral("No folder selected");
    const HandedOver refused = whileServing([&] { return LaunchHandOver::forward(cases[1].request, client); });
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.printed,
              "com.quillane.Quillane: Quillane is running but did not take the request: No folder selected\n");
}

// A launch refused for its folder's name says so where it was run, and the instance shows it on
// screen, told only that there was such a refusal. A name that isn't UTF-8 is said in the launch
// alone, as before. An instance from before that call still leaves the launch its words.
TEST(LaunchHandOverTest, ARefusedFolderNameIsSaidAndShownByTheInstance)
{
    int shown = 0;
    SingleInstanceService::Handlers handlers;
    handlers.folderNameRefused = [&] { ++shown; };
    SingleInstanceService service;
    service.setHandlers(handlers);
    ASSERT_TRUE(service.claim());
    const SingleInstanceClient client;

    LaunchRequest refused{LaunchRequest::Kind::refused, {}, {}, LaunchRequest::Refusal::controlCharacter};
    HandedOver handed = whileServing([&] { return LaunchHandOver::handOver(refused, client); });
    EXPECT_EQ(handed.code, 1);
    EXPECT_EQ(handed.printed, std::string("quillane: ") + LaunchRequest::kControlCharacterMessage + "\n");
    EXPECT_EQ(shown, 1);

    refused.refusal = LaunchRequest::Refusal::notText;
    handed = whileServing([&] { return LaunchHandOver::handOver(refused, client); });
    EXPECT_EQ(handed.code, 1);
    EXPECT_EQ(handed.printed, std::string("quillane: ") + LaunchRequest::kRefusedItemMessage + "\n");
    EXPECT_EQ(shown, 1);

    // A connection of its own owns another name, with an object that offers none of today's calls:
    // the older instance.
    const QString olderName = QStringLiteral("com.quillane.QuillaneOlder");
    QDBusConnection olderBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, olderName);
    QObject older;
    ASSERT_TRUE(olderBus.registerObject(SingleInstanceService::kObjectPath, &older));
    ASSERT_TRUE(olderBus.registerService(olderName));
    const SingleInstanceClient olderClient(olderName.toStdString());
    refused.refusal = LaunchRequest::Refusal::controlCharacter;
    handed = whileServing([&] { return LaunchHandOver::handOver(refused, olderClient); });
    EXPECT_EQ(handed.code, 1);
    EXPECT_EQ(handed.printed, std::string("quillane: ") + LaunchRequest::kControlCharacterMessage + "\n");
    EXPECT_EQ(shown, 1);
    QDBusConnection::disconnectFromBus(olderName);
}

TEST(LaunchHandOverTest, AnInstanceThatNeverAnswersIsSaidAfterTheWait)
{
    const SingleInstanceClient client("com.quillane.QuillaneNeverThere");
    const HandedOver handed = whileServing([&] { return LaunchHandOver::handOver({}, client, 100ms); });
    EXPECT_EQ(handed.code, 1);
    EXPECT_EQ(handed.printed, "quillane: Quillane is already running but does not answer on the session bus.\n");
}

// A launch that meets an instance on its way out (its name gone, its lock not yet) becomes the next
// instance once that process ends, instead of failing after the wait.
TEST(LaunchHandOverTest, AnInstanceThatEndsWhileTheLaunchWaitsLeavesItTheLock)
{
    const testsupport::TempDir dir;
    const std::string path = dir.filePath(QStringLiteral("instance.lock")).toStdString();
    auto quitting = std::make_unique<InstanceLockFile>(path);
    ASSERT_EQ(quitting->tryAcquire(), InstanceLockFile::State::acquired);
    InstanceLockFile next(path);
    ASSERT_EQ(next.tryAcquire(), InstanceLockFile::State::heldElsewhere);

    const SingleInstanceClient client("com.quillane.QuillaneNeverThere");
    int asked = 0;
    const HandedOver handed = whileServing([&] {
        return LaunchHandOver::handOver({}, client, 10s, [&] {
            if (++asked == 3)
                quitting.reset(); // the quitting instance ends while the launch waits
            return next.tryAcquire() == InstanceLockFile::State::acquired;
        });
    });
    EXPECT_FALSE(handed.code.has_value());
    EXPECT_EQ(handed.printed, "");
    EXPECT_EQ(asked, 3);
}

} // namespace
