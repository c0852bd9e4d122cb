#include "platform/core/OwnThreadRunner.h"
#include "platform/core/RunInBackground.h"

#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

using namespace quillane;

namespace {

// Threads that start only when the test says, one after the other on the test's own thread, or
// that the system refuses.
struct HeldThreads
{
    std::vector<std::function<void()>> waiting;
    bool refuse = false;
    // Runs before a refusal: what came meanwhile.
    std::function<void()> beforeRefusing;

    OwnThreadRunner::ThreadStarter starter()
    {
        return [this](std::function<void()> task) {
            if (refuse) {
                if (beforeRefusing)
                    std::exchange(beforeRefusing, nullptr)();
                return false;
            }
            waiting.push_back(std::move(task));
            return true;
        };
    }
    // The look of the thread started `index`th ends, with whatever waited for its key.
    void end(size_t index)
    {
        auto task = std::exchange(waiting.at(index), nullptr);
        task();
    }
};

const OwnThreadRunner::Key folderA{QStringLiteral("next note number"), QStringLiteral("/share/A")};
const OwnThreadRunner::Key folderB{QStringLiteral("next note number"), QStringLiteral("/share/B")};
const OwnThreadRunner::Key otherPurposeA{QStringLiteral("folder link"), QStringLiteral("/share/A")};
constexpr int refused = -1;

class OwnThreadRunnerTest : public ::testing::Test
{
protected:
    // Asks for a look that answers `value`, recording that it ran and what came back.
    void ask(const OwnThreadRunner::Key &key, int value)
    {
        runOnOwnThread(
            key,
            [this, value] {
                looked.push_back(value);
                return value;
            },
            &context, [this](int answer) { answers.push_back(answer); }, refused, runner);
    }
    std::vector<int> delivered()
    {
        QCoreApplication::sendPostedEvents();
        return answers;
    }

    HeldThreads threads;
    OwnThreadRunner runner{2, threads.starter()};
    QObject context;
    std::vector<int> looked;
    std::vector<int> answers;
};

// While a share holds a look, the requests for the same folder and purpose start no thread: the
// newest waits, replacing the one before it, and runs on the same thread once the held look ends.
TEST_F(OwnThreadRunnerTest, oneLookPerFolderAndPurposeWithTheNewestWaiting)
{
    ask(folderA, 1);
    ask(folderA, 2);
    ask(folderA, 3);
    ask(otherPurposeA, 4);
    ASSERT_EQ(threads.waiting.size(), 2u) << "a second look of the same folder and purpose got a thread";
    EXPECT_EQ(runner.busyThreads(), 2);

    threads.end(0);
    EXPECT_EQ(looked, (std::vector<int>{1, 3}));
    EXPECT_EQ(delivered(), (std::vector<int>{1, 3})) << "the replaced request was answered";
    EXPECT_EQ(runner.busyThreads(), 1);

    // The folder is free again: the next look of it gets a thread of its own.
    ask(folderA, 5);
    ASSERT_EQ(threads.waiting.size(), 3u);
    threads.end(2);
    threads.end(1);
    EXPECT_EQ(delivered(), (std::vector<int>{1, 3, 5, 4}));
    EXPECT_EQ(runner.busyThreads(), 0);
}

// Past the cap, a look is refused at once, with the answer of a folder that can't be reached,
// instead of waiting behind looks a share may hold for ever; a thread freed takes new looks again.
TEST_F(OwnThreadRunnerTest, aLookPastTheCapIsRefusedAtOnce)
{
    ask(folderA, 1);
    ask(folderB, 2);
    ask(otherPurposeA, 3);
    ask({}, 4);
    EXPECT_EQ(threads.waiting.size(), 2u);
    EXPECT_TRUE(looked.empty());
    EXPECT_EQ(delivered(), (std::vector<int>{refused, refused}));

    threads.end(0);
    ask({}, 5);
    ASSERT_EQ(threads.waiting.size(), 3u);
    threads.end(2);
    EXPECT_EQ(delivered(), (std::vector<int>{refused, refused, 1, 5}));
}

// A share that holds every look fills its own room only: a folder on another disk still gets a
// thread, and all rooms together stay under the overall cap.
TEST_F(OwnThreadRunnerTest, aSilentShareTakesNoOtherRoomsThreads)
{
    OwnThreadRunner rooms{3, 2, threads.starter(), [](const QString &folder) { return folder.section('/', 1, 1); }};
    std::vector<int> got;
    const auto askIn = [&](const QString &folder, int value) {
        runOnOwnThread(
            {QStringLiteral("folder link"), folder}, [value] { return value; }, &context,
            [&](int answer) { got.push_back(answer); }, refused, rooms);
    };
    for (int i = 1; i <= 5; ++i)
        askIn(QStringLiteral("/share/matter %1").arg(i), i);
    EXPECT_EQ(rooms.busyThreadsIn(QStringLiteral("share")), 2);
    askIn(QStringLiteral("/home/local matter"), 6);
    ASSERT_EQ(threads.waiting.size(), 3u) << "the share's held looks took the local folder's room";
    threads.end(2);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(got, (std::vector<int>{refused, refused, refused, 6}));

    // Past the overall cap, every room is refused, its own first look too.
    askIn(QStringLiteral("/home/local matter"), 7);
    askIn(QStringLiteral("/media/usb matter"), 8);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(got, (std::vector<int>{refused, refused, refused, 6, refused}));
    EXPECT_EQ(rooms.busyThreads(), 3);

    threads.end(0);
    threads.end(1);
    threads.end(3);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(got, (std::vector<int>{refused, refused, refused, 6, refused, 1, 2, 7}));
    EXPECT_EQ(rooms.busyThreads(), 0);
    EXPECT_EQ(rooms.busyThreadsIn(QStringLiteral("share")), 0);
}

// A thread the system won't start (a task limit reached) is an answer like any other, never an
// abort; so is the request that came to wait for it meanwhile; and the folder is free again.
TEST_F(OwnThreadRunnerTest, aThreadThatCannotStartIsARefusal)
{
    threads.refuse = true;
    threads.beforeRefusing = [this] { ask(folderA, 2); };
    ask(folderA, 1);
    ask({}, 3);
    EXPECT_TRUE(looked.empty());
    EXPECT_EQ(delivered(), (std::vector<int>{refused, refused, refused}));
    EXPECT_EQ(runner.busyThreads(), 0);

    threads.refuse = false;
    ask(folderA, 4);
    ASSERT_EQ(threads.waiting.size(), 1u);
    threads.end(0);
    EXPECT_EQ(delivered(), (std::vector<int>{refused, refused, refused, 4}));
}

// On the program's own threads: the answer comes back on the context's thread, and none comes for
// a context that died while its look ran.
TEST(OwnThreadRunner, answersOnTheContextsThreadWhileItLives)
{
    OwnThreadRunner &runner = OwnThreadRunner::shared();
    std::atomic<QThread *> lookedOn = nullptr;
    QThread *answeredOn = nullptr;
    QObject context;
    runOnOwnThread(
        {QStringLiteral("test look"), QStringLiteral("/here")},
        [&] {
            lookedOn = QThread::currentThread();
            return 7;
        },
        &context, [&](int) { answeredOn = QThread::currentThread(); }, refused, runner);
    ASSERT_TRUE(testsupport::waitUntil([&] { return answeredOn != nullptr; }));
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_NE(lookedOn.load(), QThread::currentThread());

    auto dying = std::make_unique<QObject>();
    QSemaphore started;
    QSemaphore release;
    bool called = false;
    runOnOwnThread(
        {QStringLiteral("test look"), QStringLiteral("/there")},
        [&] {
            started.release();
            release.acquire();
            return 1;
        },
        dying.get(), [&](int) { called = true; }, refused, runner);
    started.acquire();
    dying.reset();
    release.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return runner.busyThreads() == 0; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
}

// The program's runner on a real share that stops answering: the looks it holds, more than a
// room may keep, leave a folder on this computer its thread and its answer, whether they name the
// share's folders or links to them in a folder on this computer.
TEST(OwnThreadRunner, aShareThatHoldsItsLooksLeavesTheLocalDiskItsThreads)
{
    for (const bool throughLinks : {false, true}) {
        SCOPED_TRACE(throughLinks ? "links on this computer to the share's folders" : "the share's folders");
        auto share = std::make_unique<testsupport::UnansweringShare>();
        if (!share->skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(share->skipReason());
        OwnThreadRunner &runner = OwnThreadRunner::shared();
        testsupport::TempDir local;
        const QString matters = local.mkdir(QStringLiteral("Matters"));
        const int held = OwnThreadRunner::sharedMaxThreadsPerRoom + 8;
        QStringList folders;
        for (int i = 0; i < held; ++i) {
            const QString name = QStringLiteral("matter %1").arg(i);
            QDir(share->server()).mkpath(name);
            folders << share->mountPoint() + u'/' + name;
            if (throughLinks) {
                ASSERT_TRUE(QFile::link(folders.last(), matters + u'/' + name));
                folders.last() = matters + u'/' + name;
            }
        }
        share->stopAnswering();
        QObject context;
        int answeredFromShare = 0;
        for (const QString &folder : std::as_const(folders)) {
            runOnOwnThread(
                {QStringLiteral("folder link"), folder}, [folder] { return QFileInfo(folder).isDir() ? 1 : 0; },
                &context, [&](int) { ++answeredFromShare; }, refused, runner);
        }
        EXPECT_LE(runner.busyThreads(), OwnThreadRunner::sharedMaxThreadsPerRoom);

        const QString matter = local.mkdir(QStringLiteral("Matters/014333 - BROWN Amy - Lease"));
        std::optional<int> answer;
        runOnOwnThread(
            {QStringLiteral("folder link"), matter}, [matter] { return QFileInfo(matter).isDir() ? 1 : 0; }, &context,
            [&](int value) { answer = value; }, refused, runner);
        ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, 1) << "the local folder's look was refused while the share held its own";

        share.reset();
        EXPECT_TRUE(testsupport::waitUntil([&] { return runner.busyThreads() == 0; }));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(answeredFromShare, held);
    }
}

} // namespace
