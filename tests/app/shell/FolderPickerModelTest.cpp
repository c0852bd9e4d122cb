/*
 * Checks the folder picker from two sides: the model by itself, fed with queries and asked for its
 * results and texts, and the window controller, driven by key presses and clicks on real widgets.
 * Nearly all tests build a `Harness`, whose environment stands in for the disk, the clock and the
 * worker thread. A query then travels in steps the test takes itself: `setQuery` leaves a waiting
 * task in `delayed`, `runDelayed` starts the search, and with `holdWork` set the listing waits
 * again until `runWork`. The harness has to outlive the models and controllers built from it,
 * because the environment points back into it.
 */
#include "app/shell/FolderPickerModel.h"
#include "app/shell/FolderPickerWindowController.h"

#include "app/storage/RecentMatterFolders.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

using namespace quillane;
using PT = ParsingPattern::PatternType;

namespace {

// Runs the picker's delays and worker tasks by hand, so the tests decide when a search "waits".
struct Harness
{
    // Holds the remembered folders as well: tests fill it through `RecentMatterFolders::remember`
    // before the model loads them, or read it afterwards to see what a selection stored.
    FakePreferenceStore defaults;
    QString mattersFolder = QStringLiteral("/matters");
    PT pattern = PT::legal;
    QList<MatterSearchResult> candidates;
    bool reachable = true;
    // Counts the calls of `listCandidates`, so a test can tell a reused listing (still 1) from one
    // that never began (0).
    int listings = 0;
    // Tasks handed to `schedule`, oldest first. No time passes here: they run when a test calls
    // `runDelayed`, whatever delay was asked for.
    QList<std::function<void()>> delayed;
    QList<int> delays;
    // Holds the worker's tasks until `runWork`, as a slow listing would.
    bool holdWork = false;
    QList<std::function<void()>> work;
    // Remembered folders on a share that doesn't answer: the looks for them wait in `heldLooks`
    // until the test answers them.
    QStringList silentFolders;
    QList<std::function<void(bool)>> heldLooks;

    // The callbacks capture `this` and read the fields when they are called, not when the
    // environment is built. A test can therefore change `reachable` or `holdWork` under a living
    // model and the next search sees it; `candidates` counts only when the model lists again.
    FolderPickerModel::Environment environment()
    {
        FolderPickerModel::Environment environment;
        environment.mattersFolderPath = [this] { return mattersFolder; };
        environment.patternType = [this] { return pattern; };
        environment.defaults = &defaults;
        // The folder and the pattern are ignored: the same candidates come back whatever is asked
        // for, so the filtering seen in the results is the model's own.
        environment.listCandidates = [this](const QUrl &, PT) {
            ++listings;
            return candidates;
        };
        environment.isReachable = [this](const QUrl &) { return reachable; };
        // Unless work is held, the task has finished before this returns, so the model must cope
        // with a worker that is done at once as well as with one that takes its time.
        environment.runInBackground = [this](std::function<void()> task) {
            if (holdWork)
                work.append(std::move(task));
            else
                task();
        };
        // A silent folder is checked before `holdWork`, so its look never reaches `work` and
        // `runWork` can't answer it. The other folders are really looked for on disk, which is why
        // the tests of recent folders create theirs in a temporary directory.
        environment.lookForFolder = [this](const QUrl &folder, QObject *, std::function<void(bool)> answer) {
            if (silentFolders.contains(folder.toLocalFile())) {
                heldLooks.append(std::move(answer));
                return;
            }
            // `folder` is copied into the look, since a held look runs after the caller's
            // reference may have gone.
            auto look = [folder, answer = std::move(answer)] { answer(QFileInfo(folder.toLocalFile()).isDir()); };
            if (holdWork)
                work.append(std::move(look));
            else
                look();
        };
        // The delay is only noted, for the tests that check how long a search would wait. The
        // context object is ignored, so nothing here drops a task when its model is destroyed: run
        // the tasks while the model lives, or leave them.
        environment.schedule = [this](int delayMs, QObject *, std::function<void()> task) {
            delays.append(delayMs);
            delayed.append(std::move(task));
        };
        return environment;
    }

    void runDelayed()
    {
        // Emptying the list first means a task that schedules another adds it to the new list, not
        // to the one being walked. That later task stays until the next call.
        const auto tasks = std::exchange(delayed, {});
        for (const auto &task : tasks)
            task();
        // Delivers what the tasks posted to the event loop, so a test can read the model's results
        // straight after this call.
        QCoreApplication::processEvents();
    }

    // Runs the held tasks once, in the order they came, and leaves `holdWork` as it is: with it
    // still set, work started by these tasks waits for another call.
    void runWork()
    {
        const auto tasks = std::exchange(work, {});
        for (const auto &task : tasks)
            task();
        QCoreApplication::processEvents();
    }
};

// Builds a candidate below `/matters`. The folder needn't exist, as the candidates are never
// looked up on disk. The tests give only the name, so their queries have to match on the folder
// name, with number and client empty.
MatterSearchResult matter(const QString &name, std::optional<QString> number = std::nullopt,
                          std::optional<QString> client = std::nullopt)
{
    return MatterSearchResult{QUrl::fromLocalFile(QStringLiteral("/matters/") + name), number, client, std::nullopt};
}

// Keeps the order of the results, so comparing the names checks the order too.
QStringList names(const QList<MatterSearchResult> &results)
{
    QStringList list;
    for (const auto &result : results)
        list.append(result.url.fileName());
    return list;
}

} // namespace

// A word may match anywhere in a name, and a result needs all of them. For "smith 013", SMITH and
// SMITHERS both contain "smith" and both numbers contain "013", so two folders stay; adding "john"
// leaves one, and "888" leaves none. The query with spaces at its ends and a tab inside shows that
// blanks only separate words.
TEST(FolderPickerModel, FindsFoldersByEveryWordIgnoringCaseAndDiacriticsInAnyOrder)
{
    Harness h;
    h.candidates = {matter("013456 - SMITH John - Estate of"), matter("020001 - JOSÉ Maria - Lease"),
                    matter("013999 - SMITHERS Anne - Conveyance")};
    struct Case
    {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"smith 013", {"013456 - SMITH John - Estate of", "013999 - SMITHERS Anne - Conveyance"}},
        {"013 smith john", {"013456 - SMITH John - Estate of"}},
        {"jose", {"020001 - JOSÉ Maria - Lease"}},
        {"  smith\t999  ", {"013999 - SMITHERS Anne - Conveyance"}},
        {"smith 888", {}},
    };
    for (const Case &c : cases) {
        // A new model for each case, so that no results of the case before are left on screen to
        // be mistaken for this one's.
        FolderPickerModel model(std::nullopt, h.environment());
        model.setQuery(QString::fromUtf8(c.query));
        h.runDelayed();
        EXPECT_EQ(names(model.results()), c.expected) << c.query;
        EXPECT_EQ(model.middle(),
                  c.expected.isEmpty() ? FolderPickerModel::Middle::noResults : FolderPickerModel::Middle::results)
            << c.query;
    }
}

TEST(FolderPickerModel, ShowsAtMostFiftyResultsInListingOrder)
{
    Harness h;
    // All 60 match, numbered 100000 to 100059. With the limit of 50 the last one shown must be
    // 100049; checking both ends catches a list that was sorted otherwise or cut at the front.
    for (int i = 0; i < 60; ++i)
        h.candidates.append(matter(QStringLiteral("%1 - SMITH %2").arg(100000 + i).arg(i)));
    FolderPickerModel model(std::nullopt, h.environment());
    model.setQuery(QStringLiteral("smith"));
    h.runDelayed();
    ASSERT_EQ(model.results().size(), 50);
    EXPECT_EQ(model.results().first().url.fileName(), QStringLiteral("100000 - SMITH 0"));
    EXPECT_EQ(model.results().last().url.fileName(), QStringLiteral("100049 - SMITH 49"));
}

TEST(FolderPickerModel, ListsTheMattersFolderOnceAndWaitsBeforeEachSearch)
{
    Harness h;
    h.candidates = {matter("013456 - SMITH John - Estate of")};
    FolderPickerModel model(std::nullopt, h.environment());

    model.setQuery(QStringLiteral("s"));
    // Nothing has been found yet, so there are no earlier results to keep and the picker shows
    // that it is searching.
    EXPECT_EQ(model.middle(), FolderPickerModel::Middle::searching);
    EXPECT_EQ(h.delays, QList<int>{150});
    h.runDelayed();
    model.setQuery(QStringLiteral("sm"));
    // A later search keeps the earlier results on screen until its own arrive.
    EXPECT_EQ(model.middle(), FolderPickerModel::Middle::results);
    h.runDelayed();
    model.setQuery(QStringLiteral("smi"));
    h.runDelayed();
    // Three searches have run by now, each with its own wait, but the folder was read for the
    // first only; the later ones filter the candidates already held.
    EXPECT_EQ(h.listings, 1);
    EXPECT_EQ(model.results().size(), 1);
}

TEST(FolderPickerModel, DropsASearchOvertakenByANewerQuery)
{
    Harness h;
    h.candidates = {matter("013456 - SMITH John - Estate of"), matter("020001 - JONES Ann - Lease")};
    FolderPickerModel model(std::nullopt, h.environment());
    model.setQuery(QStringLiteral("smith"));
    // Takes the wait for "smith" out of the harness, so it can fire after "jones" has been
    // answered. This is the order in which a late task could overwrite newer results.
    auto stale = std::exchange(h.delayed, {});
    model.setQuery(QStringLiteral("jones"));
    h.runDelayed();
    for (const auto &task : stale)
        task();
    QCoreApplication::processEvents();
    EXPECT_EQ(names(model.results()), QStringList{"020001 - JONES Ann - Lease"});

    // Hiding the picker cancels a waiting search as well.
    model.setQuery(QStringLiteral("smith"));
    // The results of "jones" are still shown at this point. The cancelled wait runs below all the
    // same, and must leave them alone.
    model.cancelSearch();
    h.runDelayed();
    EXPECT_EQ(names(model.results()), QStringList{"020001 - JONES Ann - Lease"});
}

// A matters folder on a drive or share that is offline says so, instead of "no folders match";
// once it is back the next search lists it.
TEST(FolderPickerModel, AnOfflineMattersFolderSaysItCantBeReached)
{
    Harness h;
    h.candidates = {matter("013456 - SMITH John - Estate of")};
    h.reachable = false;
    FolderPickerModel model(std::nullopt, h.environment());
    model.setQuery(QStringLiteral("smith"));
    h.runDelayed();
    EXPECT_FALSE(model.isMattersFolderReachable());
    EXPECT_EQ(model.middle(), FolderPickerModel::Middle::noResults);
    EXPECT_EQ(model.noResultsText(), QStringLiteral("Quillane can't reach your matters folder (/matters). It may be "
                                                    "disconnected or moved: reconnect it, or choose it again in "
                                                    "Settings › Filing."));
    // Reachability is asked before the folder is listed, so an unreachable one is never read.
    EXPECT_EQ(h.listings, 0);

    // The failure isn't kept: the next search asks again, and only then makes the first listing.
    h.reachable = true;
    model.setQuery(QStringLiteral("smith j"));
    h.runDelayed();
    EXPECT_TRUE(model.isMattersFolderReachable());
    EXPECT_EQ(names(model.results()), QStringList{"013456 - SMITH John - Estate of"});
    model.setQuery(QStringLiteral("jones"));
    h.runDelayed();
    // With the folder back, an empty result has its ordinary meaning again and the text quotes the
    // query.
    EXPECT_EQ(model.noResultsText(), QStringLiteral("No matter folders match “jones”."));
}

// The picker's own worker: a matters folder on a share that stops answering holds the check of it,
// and the search that lists it, for ever. The quit waits for the shared pool, so neither may hold
// one of its threads.
TEST(FolderPickerModel, AMattersFolderThatDoesntAnswerLeavesTheSharedPoolFree)
{
    FakePreferenceStore defaults;
    // Takes the real worker of the standard environment, not the harness's, because the threads it
    // uses are what is being tested. Only the check of the folder is replaced below.
    FolderPickerModel::Environment environment = FolderPickerModel::Environment::standard(
        [] { return QStringLiteral("/matters"); }, [] { return PT::legal; }, defaults);
    // Starts with no permits, so each look blocks in `acquire` until the test releases some. The
    // semaphore and the counter are shared pointers copied into the callback, so a look still
    // running on its own thread when the test ends doesn't use destroyed locals.
    auto shareAnswers = std::make_shared<QSemaphore>();
    auto looked = std::make_shared<std::atomic<int>>(0);
    environment.isReachable = [shareAnswers, looked](const QUrl &) {
        shareAnswers->acquire();
        ++*looked;
        return false;
    };
    FolderPickerModel model(std::nullopt, environment);
    model.checkMattersFolder();
    model.setQuery(QStringLiteral("smith"));
    model.submitFirstResult(); // searches at once
    // `waitForDone` gives false if a pool thread is still busy after 200 ms, as it would be with a
    // blocked look running on it.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "a look-up holds a pool thread";

    // More permits than there are looks, so none of the blocked threads is left waiting.
    shareAnswers->release(10);
    // Two looks are expected, one from `checkMattersFolder` and one from the search. The counter
    // rises before the answer gets back to the model, so the model's own state has to be waited
    // for too.
    ASSERT_TRUE(testsupport::waitUntil([&] { return *looked >= 2 && !model.isMattersFolderReachable(); }));
}

TEST(FolderPickerModel, BlankQueryOrNoMattersFolderShowsTheSections)
{
    Harness h;
    h.candidates = {matter("013456 - SMITH John - Estate of")};
    FolderPickerModel model(std::nullopt, h.environment());
    model.setQuery(QStringLiteral("smith"));
    h.runDelayed();
    // Blanks alone count as an empty query. The results go at once, without a wait to be run
    // first.
    model.setQuery(QStringLiteral("   \t"));
    EXPECT_TRUE(model.results().isEmpty());
    EXPECT_EQ(model.middle(), FolderPickerModel::Middle::sections);

    h.mattersFolder.clear();
    FolderPickerModel unset(std::nullopt, h.environment());
    EXPECT_FALSE(unset.hasMattersFolder());
    unset.setQuery(QStringLiteral("smith"));
    // The blank query above left no wait behind either, so an empty list here speaks for both
    // models.
    EXPECT_TRUE(h.delayed.isEmpty());
    EXPECT_EQ(unset.noMattersFolderHint(),
              QStringLiteral("Set your matters folder in Settings › Filing to search it here."));
}

TEST(FolderPickerModel, TextsFollowTheProfilesFolderTerm)
{
    Harness h;
    struct Case
    {
        PT pattern;
        const char *title;
        const char *placeholder;
        const char *recent;
        const char *noResults;
    } cases[] = {
        {PT::legal, "Select Matter Folder", "Search matters by number or name", "Recent Matters",
         "No matter folders match “smith”."},
        {PT::medical, "Select Patient Folder", "Search patients by number or name", "Recent Patients",
         "No patient folders match “smith”."},
        {PT::realEstate, "Select Property Folder", "Search properties by number or name", "Recent Properties",
         "No property folders match “smith”."},
        {PT::simple, "Select Folder Folder", "Search folders by number or name", "Recent Folders",
         "No folder folders match “smith”."},
    };
    for (const Case &c : cases) {
        h.pattern = c.pattern;
        FolderPickerModel model(std::nullopt, h.environment());
        // The text for no results is read without running the search: it depends on the query and
        // the pattern only. The waits left in the harness are never run, which matters because
        // their models are gone by the next turn.
        model.setQuery(QStringLiteral("smith"));
        EXPECT_EQ(model.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(model.searchPlaceholder(), QString::fromUtf8(c.placeholder));
        EXPECT_EQ(model.recentHeading(), QString::fromUtf8(c.recent));
        EXPECT_EQ(model.noResultsText(), QString::fromUtf8(c.noResults));
    }
}

TEST(FolderPickerModel, RecentFoldersThatExistNewestFirstWithoutTheSuggestedOne)
{
    testsupport::TempDir dir;
    Harness h;
    QList<QUrl> remembered;
    // Counts down so that matter1 is remembered last and is therefore the newest. Folders 3 and 6
    // are remembered but never created.
    for (int i = 8; i >= 1; --i) {
        const QString path = dir.filePath(QStringLiteral("matter%1").arg(i));
        if (i != 3 && i != 6)
            dir.mkdir(QStringLiteral("matter%1").arg(i));
        RecentMatterFolders::remember(QUrl::fromLocalFile(path), h.defaults);
    }
    // Newest first: matter1 … matter8; 3 and 6 are gone.
    FolderPickerModel model(QUrl::fromLocalFile(dir.filePath(QStringLiteral("matter2/"))), h.environment());
    // They may be on a share that doesn't answer: they are looked for on the worker, never on the
    // thread that shows the picker.
    h.holdWork = true;
    model.loadRecentFolders();
    EXPECT_TRUE(model.visibleRecentFolders().isEmpty());
    // Only now is the disk read, and the rows appear.
    h.runWork();
    QStringList shown;
    for (const QUrl &folder : model.visibleRecentFolders())
        shown.append(QFileInfo(folder.toLocalFile()).fileName());
    // Of the eight, 3 and 6 don't exist and 2 is the suggested folder, recognised despite the
    // slash at the end of its path. Folder 8 exists but, as the oldest, isn't among those shown.
    EXPECT_EQ(shown, (QStringList{"matter1", "matter4", "matter5", "matter7"}));
}

// A remembered matter on a share that doesn't answer holds back none of those on this computer:
// each shows as its own look answers, in its place, and the silent one once its share answers. The
// picker shown again meanwhile keeps its rows as they are.
TEST(FolderPickerModel, RecentFoldersShowAsTheirOwnLooksAnswer)
{
    testsupport::TempDir dir;
    Harness h;
    const QString onShare = dir.mkdir(QStringLiteral("015555 - BLUE Bob - Lease"));
    const QString amy = dir.mkdir(QStringLiteral("014333 - BROWN Amy - Lease"));
    const QString ann = dir.mkdir(QStringLiteral("014334 - GREEN Ann - Sale"));
    // Newest first: the matter on the share, Amy, Ann.
    for (const QString &path : {ann, amy, onShare})
        RecentMatterFolders::remember(QUrl::fromLocalFile(path), h.defaults);
    // Compared as text with the look's local path, so it must be the very path that was
    // remembered.
    h.silentFolders = {onShare};
    FolderPickerModel model(std::nullopt, h.environment());
    QSignalSpy changes(&model, &FolderPickerModel::recentFoldersChanged);
    auto shown = [&] {
        QStringList names;
        for (const QUrl &folder : model.visibleRecentFolders())
            names.append(QFileInfo(folder.toLocalFile()).fileName());
        return names.join(u'|').toStdString();
    };

    model.loadRecentFolders();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), "014333 - BROWN Amy - Lease|014334 - GREEN Ann - Sale");
    // Taken after the two local folders have shown, so the second load is measured against a
    // settled list.
    const qsizetype changesWhileSilent = changes.size();
    // Looks for all three again. The same two answer in the same way, so no row may vanish in
    // between and no change may be signalled.
    model.loadRecentFolders();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), "014333 - BROWN Amy - Lease|014334 - GREEN Ann - Sale");
    EXPECT_EQ(changes.size(), changesWhileSilent);

    // The share answers.
    ASSERT_EQ(h.heldLooks.size(), 2);
    // Both are answered, the one of the earlier load too. The folder must still appear once, and
    // in first place as the newest although it answered last.
    for (const auto &answer : std::as_const(h.heldLooks))
        answer(true);
    EXPECT_EQ(shown(), "015555 - BLUE Bob - Lease|014333 - BROWN Amy - Lease|014334 - GREEN Ann - Sale");
}

TEST(FolderPickerModel, SelectingRemembersTheFolderAndReportsIt)
{
    Harness h;
    h.candidates = {matter("013456 - SMITH John - Estate of")};
    FolderPickerModel model(std::nullopt, h.environment());
    QList<QUrl> chosen;
    QObject::connect(&model, &FolderPickerModel::selected, [&](const QUrl &url) { chosen.append(url); });

    // No query, no results and no suggested folder: there is nothing to take, so nothing is
    // reported.
    model.submitFirstResult();
    EXPECT_TRUE(chosen.isEmpty());

    model.setQuery(QStringLiteral("013"));
    h.runDelayed();
    model.submitFirstResult();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first(), h.candidates.first().url);
    // `value(0)` gives an empty URL if nothing was remembered, so the comparison fails instead of
    // reading past the end of the list.
    EXPECT_EQ(RecentMatterFolders::load(h.defaults).value(0).toLocalFile(), h.candidates.first().url.toLocalFile());
}

// Return takes the first result of the query as it stands when Return is pressed, however soon it
// follows the last letter: never a result of an earlier query, and never nothing when the query has
// a match. Only the list waits for a pause in the typing.
TEST(FolderPickerModel, ReturnActsOnTheQueryAsItStandsWhenPressed)
{
    const MatterSearchResult smith = matter("013456 - SMITH John - Estate of");
    const MatterSearchResult acme = matter("020001 - ACME Pty Ltd - Lease");
    using Step = std::function<void(Harness &, FolderPickerModel &)>;
    const auto type = [](const char *query) {
        return [query](Harness &, FolderPickerModel &model) { model.setQuery(QString::fromUtf8(query)); };
    };
    const auto typeAndWait = [](const char *query) {
        return [query](Harness &h, FolderPickerModel &model) {
            model.setQuery(QString::fromUtf8(query));
            h.runDelayed();
        };
    };
    // The steps of `beforeReturn` run first, then Return is pressed once, then `afterReturn` if
    // there is one. `expected` lists the folders reported over the whole run, so a second report
    // fails a case just as a missing one does.
    struct Case
    {
        const char *name;
        QList<Step> beforeReturn;
        Step afterReturn;
        QStringList expected;
    } cases[] = {
        {"no earlier query", {type("acme")}, nullptr, {acme.url.fileName()}},
        {"an earlier query's results on screen", {typeAndWait("smith"), type("acme")}, nullptr, {acme.url.fileName()}},
        {"its listing still running",
         {[](Harness &h, FolderPickerModel &) { h.holdWork = true; }, typeAndWait("acme")},
         [](Harness &h, FolderPickerModel &) { h.runWork(); },
         {acme.url.fileName()}},
        {"a second Return before the first is answered",
         {[](Harness &h, FolderPickerModel &) { h.holdWork = true; }, type("acme")},
         [](Harness &h, FolderPickerModel &model) {
             model.submitFirstResult();
             h.runWork();
         },
         {acme.url.fileName()}},
        {"its results on screen", {typeAndWait("acme")}, nullptr, {acme.url.fileName()}},
        {"typing goes on after Return", {type("acme")}, type("acme smith"), {acme.url.fileName()}},
        {"no match for the query", {typeAndWait("smith"), type("jones")}, nullptr, {}},
        {"the picker closes before the listing ends",
         {[](Harness &h, FolderPickerModel &) { h.holdWork = true; }, type("acme")},
         [](Harness &h, FolderPickerModel &model) {
             model.cancelSearch();
             h.runWork();
         },
         {}},
    };
    // "typing goes on after Return" works because no folder holds both "acme" and "smith": had the
    // later query been used, nothing would be chosen. In the case where the picker closes,
    // `cancelSearch` has to withdraw the Return along with the search, or the listing that ends
    // afterwards would still choose a folder.
    for (const Case &c : cases) {
        Harness h;
        h.candidates = {smith, acme};
        FolderPickerModel model(std::nullopt, h.environment());
        QStringList chosen;
        QObject::connect(&model, &FolderPickerModel::selected, [&](const QUrl &url) { chosen.append(url.fileName()); });
        for (const Step &step : c.beforeReturn)
            step(h, model);
        model.submitFirstResult();
        if (c.afterReturn)
            c.afterReturn(h, model);
        // Lets everything still pending finish, from posted events to held work and waits, so that
        // a late or repeated report is seen before the check.
        QCoreApplication::processEvents();
        h.runWork();
        h.runDelayed();
        EXPECT_EQ(chosen, c.expected) << c.name;
        // The search that Return starts must not go through `schedule` with a delay of its own;
        // the waits noted may only be those of the typing.
        for (int delay : h.delays)
            EXPECT_EQ(delay, FolderPickerModel::searchDelayMs) << c.name;
    }
}

TEST(FolderPickerWindowController, EveryWayOfEndingCallsTheCompletionOnce)
{
    Harness h;
    h.candidates = {matter("013456 - SMITH John - Estate of")};
    const QUrl suggested = QUrl::fromLocalFile(QStringLiteral("/matters/013456 - SMITH John - Estate of"));
    std::optional<QUrl> chooserAnswer;
    // Stands in for the folder dialog, and checks that it is opened with the right message and at
    // the suggested folder. It reads `chooserAnswer` when called; `nullopt` means the user
    // cancelled.
    auto chooser = [&](QWidget *, const QString &message, const QUrl &start) {
        EXPECT_EQ(message, QStringLiteral("Select a matter folder"));
        EXPECT_EQ(start, suggested);
        return chooserAnswer;
    };

    struct Case
    {
        const char *way;
        std::function<void(FolderPickerWindowController &)> act;
        std::optional<QUrl> expected;
    } cases[] = {
        {"cancel button", [](auto &c) { c.view()->cancelButton()->click(); }, std::nullopt},
        {"escape", [](auto &c) { QTest::keyClick(c.window(), Qt::Key_Escape); }, std::nullopt},
        {"close button", [](auto &c) { c.window()->close(); }, std::nullopt},
        {"file manager row", [](auto &c) { c.view()->fileManagerRow()->click(); }, suggested},
        {"return with empty query", [](auto &c) { QTest::keyClick(c.view()->searchField(), Qt::Key_Return); },
         suggested},
        {"chooser cancelled, then cancel",
         [&](auto &c) {
             // Cancelling the chooser only goes back to the picker, which stays open. The Cancel
             // button after it is what ends it, with the single call of the completion.
             chooserAnswer.reset();
             c.view()->chooseButton()->click();
             EXPECT_TRUE(c.isVisible());
             c.view()->cancelButton()->click();
         },
         std::nullopt},
    };
    for (const Case &c : cases) {
        FolderPickerWindowController controller(h.environment(), chooser);
        // Counted apart from the answer, because `nullopt` is both the starting value of
        // `received` and the answer of a cancelled picker: a completion that was never called
        // would look like a cancel.
        int calls = 0;
        std::optional<QUrl> received;
        controller.show(suggested, [&](std::optional<QUrl> folder) {
            ++calls;
            received = folder;
        });
        EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Select Matter Folder"));
        QCoreApplication::processEvents();
        c.act(controller);
        // Nothing after the end calls it again.
        controller.finish(std::nullopt);
        EXPECT_EQ(calls, 1) << c.way;
        EXPECT_EQ(received, c.expected) << c.way;
        EXPECT_FALSE(controller.isVisible()) << c.way;
    }
}

TEST(FolderPickerWindowController, ReturnInTheSearchFieldTakesTheFirstResult)
{
    Harness h;
    h.candidates = {matter("013456 - SMITH John - Estate of"), matter("013457 - SMITH Jane - Lease")};
    FolderPickerWindowController controller(h.environment());
    std::optional<QUrl> received;
    controller.show(std::nullopt, [&](std::optional<QUrl> folder) { received = folder; });
    // The letters arrive one at a time, so the query passes through "s", "sm" and so on.
    // `runDelayed` runs whatever waits they left, and the results must be those of the whole word.
    QTest::keyClicks(controller.view()->searchField(), QStringLiteral("smith"));
    h.runDelayed();
    QTest::keyClick(controller.view()->searchField(), Qt::Key_Return);
    // Checked without running the event loop again: with the results already on screen, Return
    // ends the picker at once.
    EXPECT_EQ(received, h.candidates.first().url);
}

TEST(FolderPickerWindowController, ReturnRightAfterTypingTakesThatQuerysFirstResult)
{
    const MatterSearchResult smith = matter("013456 - SMITH John - Estate of");
    const MatterSearchResult acme = matter("020001 - ACME Pty Ltd - Lease");
    // Once from an empty field, and once with the results of "smith" on screen, which Return must
    // not take.
    for (const char *earlier : {"", "smith"}) {
        Harness h;
        h.candidates = {smith, acme};
        FolderPickerWindowController controller(h.environment());
        std::optional<QUrl> received;
        controller.show(std::nullopt, [&](std::optional<QUrl> folder) { received = folder; });
        QLineEdit *field = controller.view()->searchField();
        if (*earlier) {
            QTest::keyClicks(field, QString::fromUtf8(earlier));
            h.runDelayed();
            ASSERT_EQ(names(controller.model()->results()), QStringList{smith.url.fileName()});
            // Selects the old text so that typing replaces it; otherwise the query would become
            // "smithacme".
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        }
        QTest::keyClicks(field, QStringLiteral("acme"));
        QTest::keyClick(field, Qt::Key_Return);
        // No `runDelayed` here: Return has to start the search itself, and its answer may come
        // through the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(received, acme.url) << "earlier query: " << earlier;
    }
}

namespace {

// Finds a label below `view` by its exact text, passing over hidden ones, since a label can hold
// the message without the user seeing it. Gives null if there is none; the view keeps ownership.
QLabel *labelSaying(const QWidget &view, const QString &text)
{
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label->text() == text && label->isVisible())
            return label;
    return nullptr;
}

} // namespace

// A matters folder that is offline is said as soon as the picker opens, and said whole.
TEST(FolderPickerWindowController, AnUnreachableMattersFolderIsSaidInFullOnOpening)
{
    Harness h;
    h.reachable = false;
    // Long enough that the message has to wrap, so a label given the height of too few lines shows
    // up.
    h.mattersFolder = QStringLiteral("/media/counsel/Chambers share on the office server/Clients and Matters");
    FolderPickerWindowController controller(h.environment());
    controller.show(std::nullopt, [](std::optional<QUrl>) {});
    QCoreApplication::processEvents();
    const QString message = controller.model()->noResultsText();
    // Makes sure the folder has already been found unreachable, with no query typed. Otherwise the
    // checks below would look for some other text.
    ASSERT_TRUE(message.startsWith(QStringLiteral("Quillane can't reach your matters folder")))
        << message.toStdString();

    // A failed `ASSERT_TRUE` leaves only this lambda, not the test, so the later check still runs
    // and `when` tells the two apart.
    const auto expectWhole = [&](const char *when) {
        QCoreApplication::processEvents();
        QLabel *label = labelSaying(*controller.view(), message);
        ASSERT_TRUE(label) << when;
        EXPECT_TRUE(label->wordWrap()) << when;
        // `heightForWidth` is the height the wrapped text needs at the label's present width; a
        // lower label would cut off its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << when;
        EXPECT_TRUE(testsupport::wholeInWindow(*label)) << when;
    };
    expectWhole("on opening");
    QTest::keyClicks(controller.view()->searchField(), QStringLiteral("smith"));
    h.runDelayed();
    expectWhole("after a search");
    EXPECT_EQ(h.listings, 0);
}

// The results list is as tall as its rows, up to 220 pixels, whatever the picker showed before the
// query: never squeezed to a few rows by a window that was smaller.
TEST(FolderPickerWindowController, TheResultsListKeepsItsHeightForAQuery)
{
    testsupport::TempDir dir;
    QList<MatterSearchResult> many;
    for (int i = 0; i < 12; ++i)
        many.append(matter(QStringLiteral("%1 - SMITH %2 - Estate of").arg(100000 + i).arg(i)));
    struct Case
    {
        const char *name;
        int recentFolders;
        int matches;
    } cases[] = {
        {"no recent folders, 12 matches", 0, 12},
        {"5 recent folders, 12 matches", 5, 12},
        {"no recent folders, 3 matches", 0, 3},
        {"5 recent folders, 3 matches", 5, 3},
    };
    // Window height by number of matches. The cases come in pairs, with no recent folders and with
    // five: the first stores its height and the second must reach the same one, so what was shown
    // before the query can't affect the size.
    QMap<int, int> heightForMatches;
    for (const Case &c : cases) {
        Harness h;
        h.candidates = many.mid(0, c.matches);
        for (int i = 0; i < c.recentFolders; ++i)
            RecentMatterFolders::remember(QUrl::fromLocalFile(dir.mkdir(QStringLiteral("recent%1").arg(i))),
                                          h.defaults);
        FolderPickerWindowController controller(h.environment());
        controller.show(std::nullopt, [](std::optional<QUrl>) {});
        QCoreApplication::processEvents();
        QTest::keyClicks(controller.view()->searchField(), QStringLiteral("smith"));
        h.runDelayed();
        QCoreApplication::processEvents();
        auto *list = controller.view()->findChild<QScrollArea *>();
        ASSERT_TRUE(list) << c.name;
        const int rows = list->widget()->sizeHint().height();
        // The frame takes its width at the top and at the bottom, hence twice. With a frame of 1
        // pixel, rows of 90 need a list of 92, while rows of 300 would need 302 and stop at 220,
        // where the list scrolls.
        EXPECT_EQ(list->height(), std::min(220, rows + 2 * list->frameWidth())) << c.name;
        EXPECT_TRUE(testsupport::wholeInWindow(*list)) << c.name;
        if (heightForMatches.contains(c.matches)) {
            EXPECT_EQ(controller.window()->height(), heightForMatches[c.matches]) << c.name;
        }
        heightForMatches[c.matches] = controller.window()->height();
    }
}
