#include "RequestTestSupport.h"

#include "app/requests/FolderNotAnswering.h"
#include "app/requests/RequestDeduplicator.h"
#include "app/requests/RequestRouter.h"
#include "app/requests/URLHandler.h"
#include "platform/core/Clock.h"
#include "platform/core/OwnThreadRunner.h"
#include "tests/app/requests/FakeNotePanelFunnel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeFileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

using namespace quillane;

namespace {

class RequestRouterTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    QString folderPath = dir.mkdir("Clients");
    QUrl folder = QUrl::fromLocalFile(QFileInfo(folderPath).canonicalFilePath());
    FakeNotePanelFunnel funnel;
    FakeClock clock;
    RequestDeduplicator dedup{30};
    bool newFileMenu = true;
    QSet<NewFileType> enabledKinds{NewFileType::textFile, NewFileType::richTextFile};
    FakeFileSystem fs;
    RequestRouter router{funnel, dedup, [this](NewFileType k) { return newFileMenu && enabledKinds.contains(k); },
                         clock, fs};

    NoteRequest request(std::optional<NewFileType> kind = std::nullopt, const QString &path = {})
    {
        return requesttest::makeRequest(path.isEmpty() ? folderPath : path, clock.now(), 0, kind);
    }
    QStringList files() const { return QDir(folderPath).entryList(QDir::Files); }
};

TEST_F(RequestRouterTest, OneRequestByTwoRoadsOpensOnePanel)
{
    const NoteRequest r = request();
    router.handleExtensionRequest(r);
    clock.advanceSeconds(2);
    router.handleNewNoteURLRequest(folder, r.requestID);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !funnel.opened.isEmpty(); }));
    testsupport::waitUntil([] { return false; }, 200);
    EXPECT_EQ(funnel.opened.size(), 1);

    // Served again once the window has passed; the wall clock set back changes nothing.
    clock.setNow(clock.now().addSecs(-3600));
    clock.advanceSeconds(28);
    router.handleExtensionRequest(r);
    EXPECT_TRUE(testsupport::waitUntil([&] { return funnel.opened.size() == 2; }));
}

// The helper dates a request when the user asks, then looks at the folder, for as long as a silent
// share takes: one asked before the latest request on any road opens nothing when it comes.
TEST_F(RequestRouterTest, AHelperRequestAskedBeforeTheLatestTurnOpensNothing)
{
    const struct
    {
        const char *name;
        qint64 askedBeforeTurnMs;
        bool opens;
    } cases[] = {
        {"asked a second before", 1000, false},
        {"asked a millisecond before", 1, false},
        {"asked as the turn was taken", 0, true},
        {"asked after", -1000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        funnel.opened.clear();
        funnel.latestTurnAt = clock.now();
        const NoteRequest r = requesttest::makeRequest(folderPath, funnel.latestTurnAt.addMSecs(-c.askedBeforeTurnMs),
                                                       0, std::nullopt);
        router.handleAnnouncedRequest(r);
        if (c.opens) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return !funnel.opened.isEmpty(); }));
        }
        ASSERT_TRUE(testsupport::waitUntil([] { return OwnThreadRunner::shared().busyThreads() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(funnel.opened, c.opens ? QList<QUrl>{folder} : QList<QUrl>{});
        EXPECT_TRUE(funnel.toasts.isEmpty());
    }
}

TEST_F(RequestRouterTest, LinksWithoutIdentifierAreNeverDeduplicated)
{
    router.handleNewNoteURLRequest(folder, std::nullopt);
    router.handleNewNoteURLRequest(folder, std::nullopt);
    EXPECT_EQ(funnel.opened, (QList<QUrl>{folder, folder}));
}

TEST_F(RequestRouterTest, RequestForAMissingFolderOrAFileIsDroppedButRecorded)
{
    const NoteRequest missing = request(std::nullopt, folderPath + "/gone");
    router.handleExtensionRequest(missing);
    testsupport::waitUntil([] { return false; }, 200); // the folder is looked for meanwhile
    dir.mkdir("Clients/gone");
    router.handleExtensionRequest(missing); // the identifier stays recorded
    router.handleExtensionRequest(request(std::nullopt, dir.writeFile("Clients/letter.pdf", "x")));
    testsupport::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(funnel.opened.isEmpty());
    EXPECT_TRUE(funnel.toasts.isEmpty());
}

TEST_F(RequestRouterTest, FolderIsUsedWithItsLinksResolved)
{
    ASSERT_TRUE(QFile::link(folderPath, dir.path() + "/Shortcut"));
    router.handleExtensionRequest(request(std::nullopt, dir.path() + "/Shortcut/"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !funnel.opened.isEmpty(); }));
    EXPECT_EQ(funnel.opened, QList<QUrl>{folder});
}

TEST_F(RequestRouterTest, NewFileRequests)
{
    router.handleExtensionRequest(request(NewFileType::richTextFile));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !funnel.revealed.isEmpty(); }));
    EXPECT_EQ(funnel.revealed, QList<QUrl>{QUrl::fromLocalFile(folder.toLocalFile() + "/Untitled.rtf")});
    EXPECT_TRUE(funnel.opened.isEmpty());

    // A kind turned off since the helper last looked, or the whole menu off: nothing at all.
    router.handleExtensionRequest(request(NewFileType::markdownFile));
    newFileMenu = false;
    router.handleExtensionRequest(request(NewFileType::textFile));
    testsupport::waitUntil([] { return false; }, 200);
    EXPECT_EQ(files(), QStringList{"Untitled.rtf"});
    EXPECT_EQ(funnel.revealed.size(), 1);
    EXPECT_TRUE(funnel.toasts.isEmpty());
}

TEST_F(RequestRouterTest, FailedNewFileShowsTheErrorAndWhatToCheck)
{
    fs.failAlways(FileOp::WriteFile, FileError::posix(EROFS));
    router.createNewFile(NewFileType::textFile, folder);
    ASSERT_EQ(funnel.toasts.size(), 1);
    EXPECT_EQ(funnel.toasts[0].first, "Couldn't create a file in Clients. " + FileError::posix(EROFS).description);
    EXPECT_EQ(funnel.toasts[0].second, "Check that the folder is still there and that you can write to it.");

    fs.clearFaults();
    router.createNewFile(NewFileType::textFile, QUrl::fromLocalFile(folderPath + "/gone"));
    ASSERT_EQ(funnel.toasts.size(), 2);
    EXPECT_EQ(funnel.toasts[1].first, "Couldn't create the file: gone no longer exists.");
    EXPECT_TRUE(funnel.revealed.isEmpty());
}

TEST_F(RequestRouterTest, ServiceEntryOpensTheFolderOfTheFirstItemLater)
{
    const QString file = dir.writeFile("Clients/letter.pdf", "x");
    EXPECT_FALSE(router.createFileNoteFromService({QUrl("https://example.com/x"), QUrl::fromLocalFile(file)}));
    EXPECT_TRUE(funnel.opened.isEmpty()); // not while the caller waits
    ASSERT_TRUE(testsupport::waitUntil([&] { return !funnel.opened.isEmpty(); }));
    EXPECT_EQ(funnel.opened, QList<QUrl>{folder});

    EXPECT_FALSE(router.createFileNoteFromService({QUrl::fromLocalFile(folderPath)}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return funnel.opened.size() == 2; }));
    EXPECT_EQ(funnel.opened[1], folder);
}

// A name that is not there goes to the funnel as it is, which says it can't find it: taken for the
// folder above, it would start a note in the matters folder or wherever a launch ran.
TEST_F(RequestRouterTest, ServiceEntryNeverTakesAMissingItemForItsParent)
{
    const QUrl missing = QUrl::fromLocalFile(folderPath + "/-");
    EXPECT_FALSE(router.createFileNoteFromService({missing, folder}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !funnel.opened.isEmpty(); }));
    EXPECT_EQ(funnel.opened, QList<QUrl>{missing});
}

TEST_F(RequestRouterTest, ServiceEntryWithoutAFileSaysSo)
{
    const QList<QList<QUrl>> inputs = {
        {}, {QUrl("https://example.com/")}, {QUrl("mailto:ann@example.com")}, {QUrl::fromLocalFile("relative/path")}};
    for (const auto &items : inputs)
        EXPECT_EQ(router.createFileNoteFromService(items), std::optional<QString>("No folder selected"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(funnel.opened.isEmpty());
}

// Links, file-manager requests and service entries whose folder is slow to answer, twenty of each
// kind: once it answers, the latest of them opens its panel, unless a later request came meanwhile on
// a road that reaches the funnel straight (the picker, the tray, the intents); one so overtaken opens
// nothing.
TEST_F(RequestRouterTest, AHeldRequestOvertakenOnAnyRoadOpensNothing)
{
    const QString held = QFileInfo(dir.mkdir("Held")).canonicalFilePath();
    URLHandler links(
        nullptr, [&] { return dir.path(); }, [] { return ParsingPattern::PatternType::legal; }, clock, fs);
    links.configure(router);
    struct Road
    {
        const char *name;
        std::function<void()> ask;
    };
    const Road roads[] = {
        {"a link",
         [&] {
             links.handle(QStringLiteral("quillane://new-note?path=")
                          + QString::fromUtf8(QUrl::toPercentEncoding(held, "/")));
         }},
        {"a file-manager request", [&] { router.handleExtensionRequest(request(std::nullopt, held)); }},
        {"the service entry", [&] { EXPECT_FALSE(router.createFileNoteFromService({QUrl::fromLocalFile(held)})); }},
    };
    for (const Road &road : roads) {
        for (const bool overtaken : {true, false}) {
            SCOPED_TRACE(std::string(road.name) + (overtaken ? ", a later request came" : ", still the latest"));
            std::promise<void> answer;
            const std::shared_future<void> answered = answer.get_future().share();
            fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
                if (call.path.startsWith(held))
                    answered.wait();
            });
            for (int i = 0; i < 20; ++i)
                road.ask();
            if (overtaken)
                funnel.openNotePanelForFolder(folder);
            funnel.opened.clear();
            answer.set_value();
            if (overtaken)
                EXPECT_FALSE(testsupport::waitUntil([&] { return !funnel.opened.isEmpty(); }, 500));
            else
                EXPECT_TRUE(testsupport::waitUntil([&] { return !funnel.opened.isEmpty(); }));
            ASSERT_TRUE(testsupport::waitUntil([] { return OwnThreadRunner::shared().busyThreads() == 0; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(funnel.opened, overtaken ? QList<QUrl>{} : QList<QUrl>{QUrl::fromLocalFile(held)});
            EXPECT_TRUE(funnel.toasts.isEmpty());
            fs.setBeforeCall({});
        }
    }
}

// A file-manager request for a folder on a share that stops answering, and a service entry for an
// item there: looking at them never ends, and must hold neither the main thread nor a thread the
// quit waits for, nor the next request.
TEST_F(RequestRouterTest, RequestsOnAShareThatDoesntAnswerHoldNothing)
{
    auto share = std::make_unique<testsupport::UnansweringShare>();
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    QDir(share->server()).mkpath(QStringLiteral("Quiet"));
    const QString quiet = share->mountPoint() + QStringLiteral("/Quiet");
    share->stopAnswering();
    // Should the share be waited for after all, it gives way after a while instead of holding the
    // test for good.
    const qint64 held = share->msHeldBy([&] {
        router.handleExtensionRequest(request(std::nullopt, quiet));
        EXPECT_FALSE(router.createFileNoteFromService({QUrl::fromLocalFile(quiet)}));
    });
    EXPECT_LT(held, 1000) << "the main thread waited for the share";
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "a look-up holds a thread the quit waits for";

    router.handleExtensionRequest(request());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !funnel.opened.isEmpty(); }))
        << "the request waited behind the ones the share holds";
    EXPECT_EQ(funnel.opened, QList<QUrl>{folder});
    share.reset();
}

// A share that holds more looks than its room keeps, on every road a request of another program
// takes: a local folder's request is still answered at once, and a request the share's full room
// turns away says that Quillane waits for a folder that isn't answering, not that it is gone.
TEST_F(RequestRouterTest, AShareHoldingEveryLookLeavesLocalFoldersTheirRoomOnEveryRoad)
{
    auto share = std::make_unique<testsupport::UnansweringShare>();
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    const int held = OwnThreadRunner::sharedMaxThreadsPerRoom + 8;
    for (int i = 0; i <= held; ++i)
        QDir(share->server()).mkpath(QStringLiteral("Matter %1").arg(i));
    const auto onShare = [&](int i) { return share->mountPoint() + QStringLiteral("/Matter %1").arg(i); };
    const auto link = [](const QString &path) {
        return QStringLiteral("quillane://new-note?path=") + QString::fromUtf8(QUrl::toPercentEncoding(path, "/"));
    };
    URLHandler links(
        nullptr, [&] { return dir.path(); }, [] { return ParsingPattern::PatternType::legal; }, clock, fs);
    links.configure(router);
    share->stopAnswering();

    struct Road
    {
        const char *name;
        std::function<void(const QString &folder)> ask;
    };
    const Road roads[] = {
        {"a link", [&](const QString &folder) { links.handle(link(folder)); }},
        {"a file-manager request",
         [&](const QString &folder) { router.handleExtensionRequest(request(std::nullopt, folder)); }},
        {"the service entry",
         [&](const QString &folder) { router.createFileNoteFromService({QUrl::fromLocalFile(folder)}); }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        for (int i = 0; i < held; ++i)
            road.ask(onShare(i));
        funnel.opened.clear();
        road.ask(folderPath);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !funnel.opened.isEmpty(); }, 1000))
            << "the local folder waited behind the share, or was turned away";
        EXPECT_EQ(funnel.opened, QList<QUrl>{folder});
        EXPECT_TRUE(funnel.toasts.isEmpty());

        road.ask(onShare(held));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !funnel.toasts.isEmpty(); }, 1000));
        EXPECT_EQ(funnel.toasts.value(0),
                  (QPair<QString, QString>{FolderNotAnswering::message(), FolderNotAnswering::detail()}));
        funnel.toasts.clear();
    }
    share.reset();
}

} // namespace
