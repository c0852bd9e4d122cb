/*
 * Checks the search service that GNOME Shell and KRunner call over D-Bus, and what happens to a
 * result once it is chosen. The fixture puts a real SQLite index behind the service and registers
 * it on the session bus; its callbacks pass searches on to the index readers and note activations
 * in a list. Requests mostly come from child processes or a second connection, so the main thread
 * has to keep its event loop turning while a test waits, or no reply would go out. The later tests
 * put AppDelegate or NoteSearchContinuation behind the choice and log what they would have opened
 * or shown.
 */
#include "app/shell/DesktopSearchService.h"
#include "app/shell/NoteSearchContinuation.h"

#include "app/intents/MatterEntity.h"
#include "app/intents/MatterIndexReader.h"
#include "app/intents/MatterQuery.h"
#include "app/settings/AppSettings.h"
#include "app/settings/MatterContextResolver.h"
#include "app/shell/AppDelegate.h"
#include "app/storage/DraftStore.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"
#include "platform/searchindex/SqliteSearchIndex.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeWorkspace.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillane;

namespace {

// Calls the service as the desktop does, from another process, while this one keeps serving.
QString gdbusCall(const QString &method, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess gdbus;
    // Addressed to this connection's unique name, so the tests need no well-known name and can't
    // reach a running Quillane by mistake.
    QStringList all{"call",          "--session",
                    "--dest",        QDBusConnection::sessionBus().baseService(),
                    "--object-path", DesktopSearchService::objectPath,
                    "--method",      method};
    all += arguments;
    gdbus.start("gdbus", all);
    // QProcess::waitForFinished() would block the main thread, which is the one that has to serve
    // the call, and gdbus would then wait for an answer that couldn't come.
    testsupport::waitUntil([&] { return gdbus.state() == QProcess::NotRunning; }, 10000);
    if (exitCode)
        *exitCode = gdbus.exitCode();
    // Both streams are joined, so when a call fails its error text appears in the failed
    // comparison.
    return QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError()).trimmed();
}

class DesktopSearchServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp() here with the service still null, yet TearDown() runs all the
        // same; hence the check there.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        if (QStandardPaths::findExecutable("gdbus").isEmpty())
            GTEST_SKIP() << "gdbus is not installed";
        notePath = dir.writeFile(
            "013456 - SMITH John - Estate of/2026-01-08 01 Telephone Attendance - Call with agent.pdf", "%PDF-1.7\n");
        // The indexer and the matter reader share this one index, so it has to be made first.
        index = std::make_shared<SqliteSearchIndex>(dir.filePath("index.sqlite"));
        indexer = std::make_unique<SpotlightIndexer>(index);
        matters = std::make_unique<MatterIndexReader>(index);
        indexer->index(QUrl::fromLocalFile(notePath), "Telephone Attendance", QStringLiteral("013456"),
                       QStringLiteral("SMITH John"), "013456 SMITH John", QStringLiteral("Call with agent"),
                       "Rang the agent about the settlement date.", std::nullopt, std::nullopt,
                       QDateTime(QDate(2026, 1, 8), QTime(14, 30)));

        DesktopSearchService::Environment environment;
        // Searches don't return their results: they go to done, which the reader calls when the
        // index has answered.
        environment.search = [this](const QString &text, int limit, DesktopSearchService::Answer<FileNoteEntity> done) {
            indexer->searchLater(text, limit, std::move(done));
        };
        environment.activate = [this](const QString &identifier) { activated.append(identifier); };
        environment.searchMatters = [this](const QString &text, int limit,
                                           DesktopSearchService::Answer<MatterEntity> done) {
            matters->searchLater(text, limit, std::move(done));
        };
        environment.findMatter = [this](const QString &identifier,
                                        std::function<void(const std::optional<MatterEntity> &)> done) {
            matters->matterLater(identifier, std::move(done));
        };
        // Goes through the member at the time of the call, so a test can replace openMatter after
        // the service has been built and registered.
        environment.openMatter = [this](const QUrl &folder) { openMatter(folder); };
        service = std::make_unique<DesktopSearchService>(environment);
        ASSERT_TRUE(service->registerOn(QDBusConnection::sessionBus()));
    }
    void TearDown() override
    {
        // The session bus connection is shared by the whole process, so the path has to be freed
        // before the next test registers its own service on it.
        if (service)
            QDBusConnection::sessionBus().unregisterObject(DesktopSearchService::objectPath);
    }

    // A matter folder in the index, as the application indexes it at start.
    QString indexMatter(const QString &relative)
    {
        // The folder is really made on disk and not only indexed, because a later step resolves,
        // renames or deletes it.
        const QString folder = dir.mkdir(relative);
        // Starts as an error, so a completion that never came counts as a failure just like one
        // that reported an error; success clears it.
        std::optional<QString> failed = QString("not stored");
        index->indexItems(
            {MatterQuery::makeItem(MatterEntity::make(QUrl::fromLocalFile(folder), ParsingPattern::PatternType::legal),
                                   QDateTime::currentDateTime())},
            [&](const std::optional<QString> &error) { failed = error; });
        // The completion comes on the index's thread; a search sees every change before it.
        index->search(MatterQuery::domainIdentifier, "x", 1);
        EXPECT_FALSE(failed) << failed->toStdString();
        return folder;
    }

    testsupport::TempDir dir;
    QString notePath;
    std::shared_ptr<SqliteSearchIndex> index;
    std::unique_ptr<SpotlightIndexer> indexer;
    std::unique_ptr<MatterIndexReader> matters;
    std::function<void(const QUrl &)> openMatter = [](const QUrl &) {};
    // Declared after the index, its readers and openMatter, so it is destroyed before the objects
    // its callbacks reach into.
    std::unique_ptr<DesktopSearchService> service;
    QStringList activated;
};

} // namespace

// Follows the shell's own sequence: search, narrow the search, ask for descriptions, activate.
TEST_F(DesktopSearchServiceTest, GnomeShellFindsDescribesAndActivatesTheSavedNote)
{
    EXPECT_EQ(gdbusCall("org.gnome.Shell.SearchProvider2.GetInitialResultSet", {"['smith']"}),
              "(['" + notePath + "'],)");
    // The list of earlier results is empty, yet the note is found, so the answer must not be
    // limited to what the caller passes in. The @as gives the empty list a type, which gdbus
    // couldn't tell from [] alone.
    EXPECT_EQ(gdbusCall("org.gnome.Shell.SearchProvider2.GetSubsearchResultSet", {"@as []", "['smith', 'agent']"}),
              "(['" + notePath + "'],)");
    EXPECT_EQ(gdbusCall("org.gnome.Shell.SearchProvider2.GetInitialResultSet", {"['jones']"}), "(@as [],)");

    // The search before this one found nothing, so the note is made a current result again before
    // its description is asked for.
    gdbusCall("org.gnome.Shell.SearchProvider2.GetInitialResultSet", {"['smith']"});
    // The second identifier was never a result. It must be left out of the answer without spoiling
    // the description of the first.
    const QString metas = gdbusCall("org.gnome.Shell.SearchProvider2.GetResultMetas",
                                    {"['" + notePath + "', '/etc/passwd']"});
    EXPECT_TRUE(metas.contains("'name': <'013456 SMITH John — Telephone Attendance — Call with agent'>"))
        << metas.toStdString();
    EXPECT_TRUE(metas.contains("'description': <'8 Jan 2026'>")) << metas.toStdString();
    EXPECT_FALSE(metas.contains("passwd")) << metas.toStdString();

    gdbusCall("org.gnome.Shell.SearchProvider2.ActivateResult", {notePath, "['smith']", "0"});
    // The identifier is looked up among the matters first, and that answer comes by callback, so
    // the activation can follow after the D-Bus reply.
    testsupport::waitUntil([&] { return !activated.isEmpty(); });
    EXPECT_EQ(activated, QStringList{notePath});

    // What activation may open: the notes the index holds, nothing else.
    EXPECT_TRUE(indexer->isIndexedNote(QUrl::fromLocalFile(notePath)));
    EXPECT_FALSE(indexer->isIndexedNote(QUrl::fromLocalFile("/etc/passwd")));
}

TEST_F(DesktopSearchServiceTest, KRunnerMatchesAndRunsTheSavedNote)
{
    // KRunner sends the query as one string where GNOME Shell sends a list of terms. The expected
    // text is the whole match in the order id, text, icon, type, relevance and properties.
    const QString matches = gdbusCall("org.kde.krunner1.Match", {"smith agent"});
    EXPECT_EQ(matches, "([('" + notePath
                           + "', '013456 SMITH John — Telephone Attendance — Call with agent', 'application-pdf', 70, "
                             "1.0, {'subtext': <'8 Jan 2026'>})],)");
    // An empty list still has to carry its type, here an array of three strings each, or the
    // caller would refuse the reply.
    EXPECT_EQ(gdbusCall("org.kde.krunner1.Actions", {}), "(@a(sss) [],)");
    gdbusCall("org.kde.krunner1.Run", {notePath, ""});
    testsupport::waitUntil([&] { return !activated.isEmpty(); });
    EXPECT_EQ(activated, QStringList{notePath});
}

TEST_F(DesktopSearchServiceTest, WrongArgumentTypesAreRefused)
{
    // dbus-send sends the types as written, without first reading the interface as gdbus does.
    const QString dest = QDBusConnection::sessionBus().baseService();
    const QString path = DesktopSearchService::objectPath;
    // In turn: a number where a list of terms belongs, an activation with its last two arguments
    // missing, a number for an identifier, and a call with no argument at all.
    const QList<QStringList> calls{
        {"org.gnome.Shell.SearchProvider2.GetInitialResultSet", "int32:42"},
        {"org.gnome.Shell.SearchProvider2.ActivateResult", "string:" + notePath},
        {"org.kde.krunner1.Run", "int32:1", "string:x"},
        {"org.kde.krunner1.Match"},
    };
    for (const QStringList &call : calls) {
        QProcess send;
        send.start("dbus-send", QStringList{"--session", "--print-reply", "--dest=" + dest, path} + call);
        testsupport::waitUntil([&] { return send.state() == QProcess::NotRunning; }, 10000);
        const QString answer = QString::fromUtf8(send.readAllStandardError());
        EXPECT_NE(send.exitCode(), 0) << call.join(' ').toStdString();
        // The error's name is checked as well as the exit code, since a service that couldn't be
        // reached would also make dbus-send fail.
        EXPECT_TRUE(answer.contains("InvalidArgs")) << answer.toStdString();
    }
    EXPECT_TRUE(activated.isEmpty());
}

TEST_F(DesktopSearchServiceTest, AnswersNoMoreThanTheDesktopShows)
{
    // With the fixture's own note this makes 13 matches for "smith". The files are never written,
    // because a search reads the index and not the disk.
    for (int i = 0; i < 12; ++i)
        indexer->index(QUrl::fromLocalFile(dir.filePath(QString("other/2026-01-09 %1 File Note.pdf").arg(i + 1))),
                       "File Note", QStringLiteral("013456"), QStringLiteral("SMITH John"), "013456 SMITH John",
                       std::nullopt, "Smith again.", std::nullopt, std::nullopt, QDateTime(QDate(2026, 1, 9), {}));
    const QString gnome = gdbusCall("org.gnome.Shell.SearchProvider2.GetInitialResultSet", {"['smith']"});
    // Each identifier ends in .pdf once, so counting that text counts the results. For KRunner the
    // icon name does the same job, as it occurs once per match.
    EXPECT_EQ(gnome.count(".pdf"), DesktopSearchService::gnomeShellResults) << gnome.toStdString();
    const QString runner = gdbusCall("org.kde.krunner1.Match", {"smith"});
    EXPECT_EQ(runner.count("'application-pdf'"), DesktopSearchService::runnerResults) << runner.toStdString();
}

// Requests far beyond what a desktop sends, from another connection, all at once: each is
// answered, and meanwhile the main thread's event loop keeps turning.
TEST_F(DesktopSearchServiceTest, HostileRequestsAreAnsweredWhileTheMainThreadKeepsTurning)
{
    // 10,000 different words: "smith" and word1 to word9999. Only the first sixteen are read,
    // smith and word1 to word15, and since the note holds no word1 the expected answer is empty.
    QStringList manyTerms{"smith"};
    for (int i = 1; i < 10000; ++i)
        manyTerms << QString("word%1").arg(i);
    // 4,194,304 / 6 gives 699,050 repeats. They all reduce to the single word "smith", so the note
    // is found.
    const QString fourMegabytesOfSmith = QString("smith ").repeated(4 * 1024 * 1024 / 6);
    // Too long to be searched whole: it is cut to its first 256 letters, and no note holds such a
    // word.
    const QString fourMegabyteWord(4 * 1024 * 1024, QChar('a'));
    const QString found = "['" + notePath + "']";

    struct Case
    {
        QString member;
        QVariant argument;
        QString expected; // the identifiers answered, or the matches' ids for KRunner
    } cases[] = {
        {"GetInitialResultSet", manyTerms, "[]"},
        {"GetInitialResultSet", QStringList(10000, "smith"), found},
        {"GetInitialResultSet", QStringList{fourMegabytesOfSmith}, found},
        {"GetInitialResultSet", QStringList{fourMegabyteWord}, "[]"},
        {"Match", fourMegabytesOfSmith, found},
        {"Match", manyTerms.join(' '), "[]"},
    };

    // A connection of its own makes the requests travel over the bus, as another program's would.
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop-search-caller");
    ASSERT_TRUE(caller.isConnected());
    QList<QDBusPendingCall> pending;
    for (const Case &c : cases) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QDBusConnection::sessionBus().baseService(), DesktopSearchService::objectPath,
            c.member == "Match" ? "org.kde.krunner1" : "org.gnome.Shell.SearchProvider2", c.member);
        call << c.argument;
        // Nothing is waited for inside this loop, so the requests are all on their way together.
        // The replies are matched to their cases by position later on.
        pending.append(caller.asyncCall(call, 120000));
    }

    // The longest time between two turns of the event loop while the answers are on their way.
    QElapsedTimer sinceLastTurn;
    qint64 longestGap = 0;
    QTimer turns;
    // restart() gives the time since the previous turn and starts counting anew. With a tick every
    // 5 ms, a main thread held for 1,200 ms shows up as a gap of about that length and fails the
    // limit below.
    QObject::connect(&turns, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceLastTurn.restart()); });
    sinceLastTurn.start();
    turns.start(5);
    const bool answered = testsupport::waitUntil(
        [&] { return std::all_of(pending.begin(), pending.end(), [](const auto &p) { return p.isFinished(); }); },
        120000);
    turns.stop();
    // Done before the assertions, so a failing one can't leave the connection's name registered
    // for the rest of the process.
    QDBusConnection::disconnectFromBus("desktop-search-caller");

    ASSERT_TRUE(answered);
    // Generous for a loaded machine: a request that waited for the index took many seconds.
    EXPECT_LT(longestGap, 1000);
    for (int i = 0; i < std::ssize(cases); ++i) {
        const QDBusMessage reply = pending[i].reply();
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << cases[i].member.toStdString();
        QStringList ids;
        if (cases[i].member == "Match") {
            // A list of structures has no ready-made Qt type here, so QtDBus hands it over
            // undecoded. The fields have to be read in exactly the order they were sent, though
            // only the id is kept.
            const QDBusArgument matches = reply.arguments().at(0).value<QDBusArgument>();
            matches.beginArray();
            while (!matches.atEnd()) {
                QString id, text, icon;
                int type = 0;
                double relevance = 0;
                QVariantMap properties;
                matches.beginStructure();
                matches >> id >> text >> icon >> type >> relevance >> properties;
                matches.endStructure();
                ids << id;
            }
            matches.endArray();
        } else {
            ids = reply.arguments().at(0).toStringList();
        }
        // Builds the same spelling as the expected text: ['a', 'b'] for two identifiers and [] for
        // none.
        EXPECT_EQ("[" + (ids.isEmpty() ? QString() : "'" + ids.join("', '") + "'") + "]", cases[i].expected) << i;
    }
}

// The note panel as the delegate sees it; only its making is of interest here.
class FakePanel final : public NotePanelHandle
{
public:
    bool isVisible() const override { return true; }
    void bringToFront() override {}
    std::optional<QUrl> saveFolder() const override { return std::nullopt; }
    std::optional<QUuid> editingNoteID() const override { return std::nullopt; }
    void flushDraft() override {}
};

// First checks how matters appear in both desktops' answers, then puts a real AppDelegate behind
// openMatter and chooses matters whose folders have gone or are still there.
TEST_F(DesktopSearchServiceTest, MattersAreOfferedBesideNotesAndOpenThePanelOnlyWhileTheirFolderResolves)
{
    const QString smith = indexMatter("013456 - SMITH John - Estate of");
    const QString lease = indexMatter("Matters/020001 - NGUYEN Thi - Lease");
    const QString renamed = indexMatter("Matters/020002 - NGUYEN Thi - Estate of");
    const QString deleted = indexMatter("Matters/020003 - NGUYEN Thi - Conveyancing");

    // Both the matter and the note match, and the matter has to come first.
    EXPECT_EQ(gdbusCall("org.gnome.Shell.SearchProvider2.GetInitialResultSet", {"['smith']"}),
              "(['" + smith + "', '" + notePath + "'],)");
    // All terms must match, and the beginning of a word is enough: "lea" finds Lease and rules out
    // the other two NGUYEN matters.
    EXPECT_EQ(gdbusCall("org.gnome.Shell.SearchProvider2.GetInitialResultSet", {"['nguyen', 'lea']"}),
              "(['" + lease + "'],)");
    const QString metas = gdbusCall("org.gnome.Shell.SearchProvider2.GetResultMetas", {"['" + lease + "']"});
    EXPECT_TRUE(metas.contains("'name': <'020001 NGUYEN Thi — Lease'>")) << metas.toStdString();
    // The description is the name of the folder that holds the matter, which helps to tell similar
    // matters apart.
    EXPECT_TRUE(metas.contains("'description': <'Matters'>")) << metas.toStdString();
    EXPECT_TRUE(metas.contains("'gicon': <'folder'>")) << metas.toStdString();
    EXPECT_EQ(gdbusCall("org.kde.krunner1.Match", {"nguyen conveyancing"}),
              "([('" + deleted
                  + "', '020003 NGUYEN Thi — Conveyancing', 'folder', 70, 1.0, {'subtext': <'Matters'>})],)");

    // Choosing a matter takes the funnel of every new note, over a real resolution of its folder.
    FakePreferenceStore defaults;
    AppSettings settings(defaults, nullptr);
    RecentNotesManager recent(defaults);
    DraftStore drafts;
    FakeWorkspace workspace;
    FakeClock clock;
    // Toasts and panels go into one list, so a case that produced both, or the same one twice,
    // would fail the comparison.
    QStringList funnel;
    AppDelegate::Environment environment;
    environment.settings = &settings;
    environment.recentNotes = &recent;
    environment.drafts = &drafts;
    environment.indexer = indexer.get();
    environment.workspace = &workspace;
    environment.clock = &clock;
    environment.activate = [] {};
    environment.showToast = [&](const QString &message, const std::optional<QString> &, bool,
                                const QList<NotificationAction> &,
                                const std::optional<QRect> &) { funnel << "toast " + message; };
    // The real resolution, which answers from another thread. The outcome therefore arrives after
    // the D-Bus call has returned and has to be waited for.
    environment.resolveFolder = &AppDelegate::resolveOnOwnThread;
    environment.makeNotePanel = [&](const MatterContext &context, const std::optional<RecentNote> &,
                                    const NotePanelPrefill &, AppDelegate::SaveCompletion, bool) {
        funnel << "panel " + context.matterRootURL.toLocalFile();
        return std::make_unique<FakePanel>();
    };
    AppDelegate delegate(environment);
    // Takes the place of the fixture's empty function; the service is already registered and picks
    // it up at the next call.
    openMatter = [&](const QUrl &folder) { delegate.openNotePanelForFolder(folder); };

    // Changed only now, after indexing, so the index still offers both old paths. The look-up
    // there succeeds and it is the check on disk that must fail.
    QDir().rename(renamed, renamed + " (closed)");
    QDir(deleted).removeRecursively();
    const QString gone = "toast Quillane couldn't find that folder, so it can't tell which matter the note is for. "
                         "It may have been moved, renamed or disconnected — choose the folder again.";
    struct Case
    {
        QString method;
        QStringList arguments;
        QString expected;
    } cases[] = {
        {"org.gnome.Shell.SearchProvider2.ActivateResult", {renamed, "['nguyen']", "0"}, gone},
        {"org.kde.krunner1.Run", {deleted, ""}, gone},
        {"org.gnome.Shell.SearchProvider2.ActivateResult", {lease, "['nguyen']", "0"}, "panel " + lease},
    };
    for (const Case &c : cases) {
        // Cleared before the call and not after it, so the wait below can end only on something
        // logged since.
        funnel.clear();
        gdbusCall(c.method, c.arguments);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !funnel.isEmpty(); })) << c.arguments[0].toStdString();
        EXPECT_EQ(funnel, QStringList{c.expected});
    }
    // What is not an indexed matter goes on as a note, which is checked there.
    EXPECT_TRUE(activated.isEmpty());
    // This folder exists but was never indexed as a matter, so the service must hand it to
    // activate and not to openMatter.
    gdbusCall("org.kde.krunner1.Run", {dir.path(), ""});
    testsupport::waitUntil([&] { return !activated.isEmpty(); });
    EXPECT_EQ(activated, QStringList{dir.path()});
}

// A result whose note lies on a share that stopped answering: opening it from the desktop's search
// must neither freeze the application nor hold a thread the quit waits for.
TEST(NoteSearchContinuation, AResultOnAShareThatDoesntAnswerLeavesTheMainThreadAndTheQuitFree)
{
    // Held by pointer so that the server can be taken away in the middle of the test.
    auto share = std::make_unique<testsupport::UnansweringShare>();
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    // Made on the server's side and before it stops answering; afterwards nothing could be reached
    // through the mount. The note itself is never created.
    QDir(share->server()).mkpath(QStringLiteral("SMITH John/Correspondence"));
    const QString note = share->mountPoint() + QStringLiteral("/SMITH John/Correspondence/01 File Note.pdf");
    share->stopAnswering();
    QStringList log;
    NoteSearchContinuation::Environment environment;
    environment.openFile = [&](const QUrl &url) {
        log << "open " + url.toLocalFile();
        return true;
    };
    environment.revealFile = [&](const QUrl &url) { log << "reveal " + url.toLocalFile(); };
    environment.revealFolder = [&](const QUrl &url) { log << "folder " + url.toLocalFile(); };
    environment.showFailureToast = [&](const QString &message) { log << "toast " + message; };
    QObject context;
    // Should the share be waited for after all, it gives way after a while instead of holding the
    // test for good.
    const qint64 held = share->msHeldBy([&] {
        // The look-up in the index is replaced by one that says yes at once, which leaves the file
        // check on the share as the only thing that could hold the main thread.
        NoteSearchContinuation::continueSearchResultLater(
            note, environment, [](const QString &, std::function<void(bool)> done) { done(true); }, &context);
        // The index has answered already: whatever the main thread is handed next runs now.
        QCoreApplication::processEvents();
    });
    EXPECT_LT(held, 1000) << "the main thread waited for the share";
    // Qt waits for the global pool's threads when the application ends. A file check stuck in that
    // pool would keep it busy and make this return false after 200 ms.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "the look-up holds a thread the quit waits for";
    // The share hasn't answered yet, so nothing may have been opened and no failure may have been
    // reported.
    EXPECT_TRUE(log.isEmpty());

    // The server goes away: the file can't be found.
    share.reset();
    // With the server gone the pending check can finish at last, and its outcome comes back
    // through the event loop.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !log.isEmpty(); }));
    EXPECT_EQ(log, QStringList{"toast Can't find this note's file — it may have been renamed or moved."});
}

// Covers the limits that keep huge requests cheap: at most 16 words, at most 256 UTF-16 units in a
// word, and each word once whatever its case. The first spelling met is the one kept, so Smith,
// smith and SMITH give "Smith".
TEST(DesktopSearchWords, OnlyTheFirstWordsAreReadEachOnceAndCut)
{
    const QString longWord = QString(300, QChar('x'));
    // 255 letters and an emoji of two UTF-16 units make 257. A plain cut at 256 would leave half
    // of the emoji, so the word has to end after 255.
    const QString emoji = QString(255, QChar('y')) + QString::fromUtf8("\xF0\x9F\x98\x80");
    // w0 to w16, one more than is read; w16 has to be dropped.
    QStringList seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen << QString("w%1").arg(i);

    struct Case
    {
        // Terms are split at spaces before they are counted: the last case is a single term of 18
        // letters and yields the first 16. Terms of punctuation alone, such as "--" and "!", give
        // no word and don't count.
        QStringList terms;
        QStringList expected;
    } cases[] = {
        {{"Smith", "smith", "SMITH", "jones"}, {"Smith", "jones"}},
        {{"  smith   jones ", "", "--", "!"}, {"smith", "jones"}},
        {{longWord}, {QString(256, QChar('x'))}},
        // Cut before an emoji's second half, never through it.
        {{emoji}, {QString(255, QChar('y'))}},
        {seventeen, seventeen.mid(0, 16)},
        {{"a b c d e f g h i j k l m n o p q r"}, QString("a b c d e f g h i j k l m n o p").split(' ')},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DesktopSearchService::searchWords(c.terms), c.expected) << c.terms.join('|').left(80).toStdString();
        // KRunner's single string has to give the same words as GNOME Shell's list, so each case
        // is also run with its terms joined by spaces.
        EXPECT_EQ(DesktopSearchService::searchWords(c.terms.join(' ')), c.expected)
            << c.terms.join('|').left(80).toStdString();
    }
}

// Runs each kind of identifier through the continuation and checks both its answer and the exact
// steps it took, in order.
TEST(NoteSearchContinuation, OpensOnlyIndexedRegularNoteFiles)
{
    testsupport::TempDir dir;
    const QString note = dir.writeFile("matter/2026-01-08 01 File Note.pdf", "%PDF");
    const QString markdown = dir.writeFile("matter/2026-01-08 02 File Note.md", "# Note");
    const QString script = dir.writeFile("matter/run.sh", "#!/bin/sh");
    // A folder and, below, a symbolic link that both carry a note's extension: the name alone
    // mustn't be enough to have them opened.
    dir.mkdir("matter/folder.pdf");
    QFile::link(note, dir.filePath("matter/link.pdf"));
    // Its folder exists, thanks to the files written above, but the file doesn't. For the next
    // path the folder is missing as well, which leads to a different outcome.
    const QString goneInFolder = dir.filePath("matter/2026-01-08 03 File Note.pdf");
    const QString goneWithFolder = dir.filePath("other/2026-01-08 01 File Note.pdf");

    // The script, the folder and the link are listed as indexed on purpose, so their refusal has
    // to come from what they are and not from the index.
    QStringList indexed{
        note,         markdown,      script, dir.filePath("matter/folder.pdf"), dir.filePath("matter/link.pdf"),
        goneInFolder, goneWithFolder};
    QStringList log;
    // Captured by reference in openFile, so the last part of the test can make opening fail
    // without building another environment.
    bool openSucceeds = true;
    NoteSearchContinuation::Environment environment;
    environment.isIndexedNote = [&](const QString &path) { return indexed.contains(path); };
    environment.openFile = [&](const QUrl &url) {
        log << "open " + url.toLocalFile();
        return openSucceeds;
    };
    environment.revealFile = [&](const QUrl &url) { log << "reveal " + url.toLocalFile(); };
    environment.revealFolder = [&](const QUrl &url) { log << "folder " + url.toLocalFile(); };
    environment.showFailureToast = [&](const QString &message) { log << "toast " + message; };

    struct Case
    {
        QString identifier;
        // False means that the identifier was refused, and the log must then stay empty: nothing
        // opened and no message shown. A missing note counts as handled, because the user is told
        // about it.
        bool handled;
        QStringList expected;
    } cases[] = {
        {note, true, {"open " + note}},
        {markdown, true, {"open " + markdown}},
        {"relative/path.pdf", false, {}},
        {"/etc/passwd", false, {}},
        {"/tmp/not-indexed.pdf", false, {}},
        {script, false, {}},
        {dir.filePath("matter/folder.pdf"), false, {}},
        {dir.filePath("matter/link.pdf"), false, {}},
        {goneInFolder,
         true,
         {"folder " + dir.filePath("matter"),
          "toast This note's file has been moved or deleted. Showing the folder it was saved in."}},
        {goneWithFolder, true, {"toast Can't find this note's file — it may have been renamed or moved."}},
    };
    for (const Case &c : cases) {
        log.clear();
        EXPECT_EQ(NoteSearchContinuation::continueSearchResult(c.identifier, environment), c.handled)
            << c.identifier.toStdString();
        // The order counts too: for a note missing from an existing folder, the folder is shown
        // before the message that speaks of it.
        EXPECT_EQ(log, c.expected) << c.identifier.toStdString();
    }

    // When the file is there but no program opens it, the continuation falls back to showing it in
    // its folder, and the result still counts as handled.
    openSucceeds = false;
    log.clear();
    EXPECT_TRUE(NoteSearchContinuation::continueSearchResult(note, environment));
    EXPECT_EQ(log, (QStringList{"open " + note, "reveal " + note}));
}
