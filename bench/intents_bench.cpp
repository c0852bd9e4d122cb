// The intents' speed as a script sees it: a matter search over 5,000 matter folders, a note saved
// straight into its folder, a "recent" call on the bus, and a whole `quillanectl recent`.
#include "bench/OwnBusBenchmarkMain.h"

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentNoteService.h"
#include "app/intents/IntentsService.h"
#include "app/settings/AppSettings.h"
#include "app/storage/BookmarkStore.h"
#include "app/storage/FileNoteManager.h"
#include "app/storage/RecentMatterFolders.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeSearchIndex.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace quillane;

namespace {

// The matter numbers go up in sevens, from 100000 to 134993 (100000 + 4999 * 7).
constexpr int matterCount = 5000;
// There are as many clients as types, both picked with i % 5, so each client always meets the same
// type: every SMITH John folder is an "Estate of", 1,000 of the 5,000. A sixth entry in either
// list would mix the pairs and change how many names hold both words of BM_SearchMatters.
const QStringList clients = {QStringLiteral("SMITH John"), QStringLiteral("NGUYEN Thi"), QStringLiteral("O'BRIEN Kate"),
                             QStringLiteral("M\u00DCLLER J\u00F6rg"), QStringLiteral("PAPADOPOULOS Nick")};
const QStringList types = {QStringLiteral("Estate of"), QStringLiteral("Conveyancing"), QStringLiteral("Family Law"),
                           QStringLiteral("Lease"), QStringLiteral("Commercial Dispute")};

// The services of the application over a matters folder of 5,000 matters, made once.
struct World
{
    // The order of the members matters: settings, recent and bookmarks are built over store, and
    // settings over group too, so both stores must come before them.
    QTemporaryDir root;
    FakePreferenceStore store;
    FakePreferenceStore group;
    AppSettings settings{store, &group};
    RecentNotesManager recent{store};
    BookmarkStore bookmarks{store};
    // A fake index stands behind the indexer, so the note benchmark does not measure a real search
    // index.
    SpotlightIndexer indexer{std::make_shared<FakeSearchIndex>()};
    QString smith;

    World()
    {
        const QString matters = root.path() + QStringLiteral("/Matters");
        QDir().mkpath(matters);
        for (int i = 0; i < matterCount; ++i)
            QDir(matters).mkdir(QStringLiteral("%1 - %2 - %3")
                                    .arg(100000 + i * 7)
                                    .arg(clients[i % clients.size()])
                                    .arg(types[i % types.size()]));
        // Must spell the name the loop gives for i = 0. With another name mkpath would not fail
        // but would add one more matter folder.
        smith = matters + QStringLiteral("/100000 - SMITH John - Estate of");
        QDir().mkpath(smith + QStringLiteral("/Correspondence"));
        settings.setGrantedMattersFolderPath(matters);
    }

    // Hands out pointers to this World's members and callbacks that capture it, so the World must
    // outlive whatever uses the environment; world() keeps it in a static. What would touch a
    // desktop is a stub: no Finder target, no panel presenter, and opening a file only reports
    // success.
    IntentEnvironment environment()
    {
        IntentEnvironment e;
        e.settings = &settings;
        e.recentNotes = &recent;
        e.recentFolders = [this] { return RecentMatterFolders::load(store); };
        e.recordRecentFolder = [this](const QUrl &f) { RecentMatterFolders::remember(f, store); };
        e.makeFileNoteManager = [this] { return std::make_unique<FileNoteManager>(bookmarks, recent, indexer); };
        e.removeSpotlightIndex = [this](const QUrl &f) { indexer.remove(f); };
        e.finderTarget = [] { return std::optional<FinderTarget>(); };
        e.presenter = [] { return static_cast<NotePanelPresenting *>(nullptr); };
        e.openFile = [](const QUrl &) { return true; };
        e.revealFile = [](const QUrl &) {};
        return e;
    }
};

World &world()
{
    static World w;
    return w;
}

void BM_SearchMatters(benchmark::State &state)
{
    World &w = world();
    const QUrl root = QUrl::fromLocalFile(w.root.path() + QStringLiteral("/Matters"));
    for (auto _ : state) {
        const auto found = IntentNoteService::searchMatters(QStringLiteral("smith estate"), root, {},
                                                            ParsingPattern::PatternType::legal, 50);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchMatters)->Unit(benchmark::kMillisecond);

void BM_CreateNoteDirect(benchmark::State &state)
{
    World &w = world();
    const IntentEnvironment environment = w.environment();
    const QString folder = w.smith + QStringLiteral("/Correspondence");
    for (auto _ : state) {
        const auto created = IntentNoteService::createNote({QUrl::fromLocalFile(w.smith), std::nullopt,
                                                            QStringLiteral("Rang Jane about the estate accounts."),
                                                            QStringLiteral("Call with agent"), QStringLiteral("12")},
                                                           environment);
        if (!created)
            state.SkipWithError("the note was not saved");
        // The saved files are cleared away with the clock stopped, so that the notes do not pile
        // up in the Correspondence folder from round to round and the deleting is not timed.
        state.PauseTiming();
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + u'/' + name);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateNoteDirect)->Unit(benchmark::kMillisecond);

// The service in this process on the bus; the calls come from a connection of their own.
struct Served
{
    // Calling world() here finishes that static before the one in served(), and statics are
    // destroyed in reverse order, so the service goes before the World its environment points
    // into.
    IntentsService service{world().environment()};
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-caller"));
    bool ok = false;

    Served()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The checks stop at the first failure, and the service is registered on the connection
        // before the name is claimed, so a caller that finds the name finds the service. ok stays
        // false if another process already owns the name.
        ok = bus.isConnected() && service.registerOn(bus)
             && bus.registerService(QStringLiteral("com.quillane.Quillane"));
    }
};

Served &served()
{
    static Served s;
    return s;
}

void BM_RecentCall(benchmark::State &state)
{
    Served &s = served();
    if (!s.ok) {
        state.SkipWithError("no session bus");
        return;
    }
    const QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("com.quillane.Quillane"), QString::fromLatin1(IntentsService::kObjectPath),
        QString::fromLatin1(IntentsService::kInterface), QStringLiteral("GetRecentFileNotes"));
    for (auto _ : state) {
        // Sent without blocking, because the service answers from this thread's event loop, which
        // the loop below keeps turning until the reply is in.
        QDBusPendingCall pending = s.caller.asyncCall(message);
        while (!pending.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (pending.isError())
            state.SkipWithError("the call failed");
    }
}
BENCHMARK(BM_RecentCall)->Unit(benchmark::kMillisecond);

void BM_CtlRecent(benchmark::State &state)
{
    Served &s = served();
    if (!s.ok) {
        state.SkipWithError("no session bus");
        return;
    }
    for (auto _ : state) {
        QProcess ctl;
        ctl.start(QStringLiteral(QUILLANECTL_PATH), {QStringLiteral("recent")});
        // The child's call is answered by the service in this process, so the event loop has to
        // turn while it runs; a blocking waitForFinished() would leave quillanectl without its
        // answer. The time covers starting the program, its call and its exit.
        while (ctl.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (ctl.exitCode() != 0)
            state.SkipWithError("quillanectl failed");
    }
}
BENCHMARK(BM_CtlRecent)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksOnOwnBus(argc, argv);
}
