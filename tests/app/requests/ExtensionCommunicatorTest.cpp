/*
 * Checks that a request left in a shared store reaches the application once while it is fresh, and
 * is dropped when it is stale or unreadable. The fixture writes requests under one pending key;
 * the communicator takes them out on a direct read, when listening starts, or when the
 * notification is posted. Refusals of a folder name travel the same way under a key of their own.
 * The last test replaces the fake store with two AppGroupStore objects on one folder and reads
 * while another thread writes.
 */
#include "RequestTestSupport.h"

#include "app/requests/ExtensionCommunicator.h"
#include "app/requests/FolderNameRefusal.h"
#include "platform/core/AppGroupStore.h"
#include "platform/core/Clock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeDistributedNotificationCenter.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace quillane;
using requesttest::makeRequest;

namespace {

// The communicator is built from the store, center and clock, so it must stay declared after them:
// members are built in this order and destroyed in reverse.
class ExtensionCommunicatorTest : public ::testing::Test
{
protected:
    FakePreferenceStore group;
    FakeDistributedNotificationCenter center;
    FakeClock clock;
    ExtensionCommunicator communicator{&group, center, clock};
    QList<NoteRequest> received;

    // Leaves a request dated ageSeconds before the fake clock's present; a negative age dates it
    // in the future. There is only one key, so a second call replaces a request that has not been
    // read.
    NoteRequest leave(double ageSeconds, std::optional<NewFileType> kind = std::nullopt)
    {
        const NoteRequest r = makeRequest(QStringLiteral("/tmp/Matters/A"), clock.now(), ageSeconds, kind);
        group.setData(NoteRequest::pendingKey(), r.encoded());
        return r;
    }
    void listen()
    {
        communicator.startListening([this](const NoteRequest &r) { received.append(r); });
    }
    bool pending() const { return group.contains(NoteRequest::pendingKey()); }
};

TEST_F(ExtensionCommunicatorTest, ServesUpToThirtySecondsAndRemovesEitherWay)
{
    // The limit is inclusive: 30 seconds is served and 31 is not. The entry goes in both cases, so
    // a stale request is not met again on the next read.
    const NoteRequest fresh = leave(30);
    EXPECT_EQ(communicator.readPendingRequest(clock.now()), fresh);
    EXPECT_FALSE(pending());

    leave(31);
    EXPECT_FALSE(communicator.readPendingRequest(clock.now()));
    EXPECT_FALSE(pending());

    leave(-31); // a clock set back must not keep a request alive
    EXPECT_FALSE(communicator.readPendingRequest(clock.now()));
    EXPECT_FALSE(pending());
}

TEST_F(ExtensionCommunicatorTest, UndecodableRequestIsRemovedAndDropped)
{
    // This is valid JSON, but its requestID, x, is no UUID. It must still be removed, or it would
    // stay pending and fail again on later reads.
    group.setData(NoteRequest::pendingKey(), R"({"folderPath":"/tmp","timestamp":0,"requestID":"x"})");
    EXPECT_FALSE(communicator.readPendingRequest(clock.now()));
    EXPECT_FALSE(pending());
}

TEST_F(ExtensionCommunicatorTest, StartServesWhatWasLeftThenEachNotificationOnce)
{
    const NoteRequest left = leave(5, NewFileType::markdownFile);
    listen();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], left);

    const NoteRequest next = leave(0);
    // The results are checked straight after posting, with no event loop run, so the observer has
    // to be called within post.
    center.post(ExtensionCommunicator::notificationName());
    center.post(ExtensionCommunicator::notificationName()); // the second finds nothing
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[1], next);
}

TEST_F(ExtensionCommunicatorTest, ListeningTwiceKeepsOneObserverAndTheSecondAction)
{
    listen();
    int second = 0;
    communicator.startListening([&](const NoteRequest &) { ++second; });
    // The second call replaces the action rather than adding an observer, so the first listener's
    // list stays empty below.
    EXPECT_EQ(center.observerCount(ExtensionCommunicator::notificationName()), 1);
    leave(0);
    center.post(ExtensionCommunicator::notificationName());
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(received.isEmpty());

    communicator.stopListening();
    EXPECT_EQ(center.observerCount(ExtensionCommunicator::notificationName()), 0);
    // With nobody listening, the notification must not consume the request: it stays pending for a
    // later start.
    leave(0);
    center.post(ExtensionCommunicator::notificationName());
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(pending());
}

// A refusal of a folder for its name, left by the helper, is shown once, at the start or on a
// notification, with a request left beside it served as well; one too old, or left with the clock
// set back, is dropped unseen. A listener without a refusal action leaves it.
TEST_F(ExtensionCommunicatorTest, AFolderNameRefusalIsShownOnceWhileFresh)
{
    int refusals = 0;
    const auto listenForRefusals = [&] {
        communicator.startListening([this](const NoteRequest &r) { received.append(r); }, [&] { ++refusals; });
    };
    // An ASSERT in a lambda leaves only the lambda, so a failure here is recorded but the test
    // goes on. An age of 31 moves the date back by 31000 milliseconds, and -31 moves it forward.
    const auto leaveRefusal = [&](double ageSeconds) {
        ASSERT_TRUE(FolderNameRefusal::leave(group, clock.now().addMSecs(qint64(-ageSeconds * 1000))));
    };

    leaveRefusal(5);
    listen();
    EXPECT_TRUE(group.contains(FolderNameRefusal::pendingKey()));

    // Starting again, now with a refusal action, delivers the waiting refusal at once, without a
    // notification.
    listenForRefusals();
    EXPECT_EQ(refusals, 1);
    EXPECT_FALSE(group.contains(FolderNameRefusal::pendingKey()));

    // Thirty seconds is still fresh for a refusal too, and one notification delivers both it and
    // the request beside it.
    leaveRefusal(30);
    const NoteRequest beside = leave(0);
    center.post(ExtensionCommunicator::notificationName());
    center.post(ExtensionCommunicator::notificationName()); // the second finds nothing
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(received, QList<NoteRequest>{beside});

    for (double age : {31.0, -31.0}) {
        leaveRefusal(age);
        center.post(ExtensionCommunicator::notificationName());
        EXPECT_EQ(refusals, 2) << age;
        EXPECT_FALSE(group.contains(FolderNameRefusal::pendingKey())) << age;
    }
}

TEST_F(ExtensionCommunicatorTest, NoAppGroupFindsNothing)
{
    // The request is in the fixture's store, which this communicator was not given; a null store
    // must read as empty.
    ExtensionCommunicator without(nullptr, center, clock);
    leave(0);
    EXPECT_FALSE(without.readPendingRequest(clock.now()));
}

// The helper is another process writing the same app-group file; it overwrites its last request
// whenever it likes. Every request it wrote must then be served, overwritten by the helper itself
// or still pending: none may be removed unread by the application.
TEST(ExtensionCommunicatorAppGroup, NoRequestIsLostToAConcurrentWriter)
{
    testsupport::TempDir dir;
    AppGroupStore appSide(dir.path());
    AppGroupStore helperSide(dir.path());
    FakeDistributedNotificationCenter center;
    ExtensionCommunicator communicator(&appSide, center, Clock::system());

    constexpr int kRequests = 80;
    // The helper thread alone touches these two sets while it runs, and the main thread reads them
    // only after wait, so they need no lock. The done flag is shared during the run and is
    // therefore atomic.
    QSet<QUuid> written;
    QSet<QUuid> overwritten;
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> helper(QThread::create([&] {
        for (int i = 0; i < kRequests; ++i) {
            const NoteRequest r = makeRequest(dir.path(), QDateTime::currentDateTime());
            written.insert(r.requestID);
            // The old entry is looked up and replaced within one update, so what is noted as
            // overwritten is exactly what this write found pending.
            helperSide.update([&](PreferenceMap &values) {
                const auto previous = values.constFind(NoteRequest::pendingKey());
                if (previous != values.constEnd())
                    overwritten.insert(NoteRequest::decode(std::get<QByteArray>(*previous)).value().requestID);
                values.insert(NoteRequest::pendingKey(), r.encoded());
            });
            if (i % 3 == 0)
                QThread::yieldCurrentThread();
        }
        done = true;
    }));
    helper->start();

    QSet<QUuid> served;
    while (!done) {
        if (auto r = communicator.readPendingRequest(QDateTime::currentDateTime()))
            served.insert(r->requestID);
    }
    helper->wait();
    // The last request has no later write to replace it and may have arrived after the loop's
    // final read. Without this read it would be counted as lost.
    if (auto r = communicator.readPendingRequest(QDateTime::currentDateTime()))
        served.insert(r->requestID);

    // Each request must end in exactly one of the two sets. In neither, it was removed unread; in
    // both, it was served but left in the store for the helper to find.
    const QSet<QUuid> lost = written - served - overwritten;
    EXPECT_EQ(lost.size(), 0) << "removed unread";
    EXPECT_EQ((served & overwritten).size(), 0) << "served although the helper still saw it pending";
    EXPECT_FALSE(served.isEmpty());
}

} // namespace
