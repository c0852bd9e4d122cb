/*
 * Checks how the folder open in the file manager is found and how far it is trusted. One
 * FinderIntegration is fed from fakes for the window system, the file manager's locations, two
 * preference stores and the clock, so a test sets those inputs and reads back a folder that is
 * trusted, suggested or absent. Activating a file manager window is what earns trust, for a
 * limited time. The folder itself comes from the location listed under the window's object path
 * or, when no window answers, from a hint in the group store. The Now calls return their result,
 * while the others answer later through a callback tied to a context object.
 */
#include "app/desktop/FinderIntegration.h"
#include "platform/core/Clock.h"
#include "platform/desktop/FileManagerFolderSource.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"
#include "tests/support/fakes/FakeActiveWindowSource.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeFileManagerFolderSource.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// The object path must equal a key in the fake's locations for the window to have a folder. The
// title can stay empty unless that window has several tabs.
DesktopWindow nautilusWindow(quint32 id, const QString &objectPath, const QString &title = {})
{
    return {id, "org.gnome.Nautilus", "org.gnome.Nautilus", title, objectPath};
}

// Its class is not a file manager's, so activating it ends the file manager's time in front and
// the ten seconds of lingering trust begin to run.
const DesktopWindow kEditor{50, "gedit", "Gedit", "notes.txt", {}};

class FinderIntegrationTest : public ::testing::Test
{
protected:
    FinderIntegrationTest()
    {
        // Folders are handed on with their links resolved; a temporary folder may lie behind one.
        matter = QFileInfo(dir.mkdir("013456 - SMITH John - Estate of")).canonicalFilePath();
        other = QFileInfo(dir.mkdir("Other")).canonicalFilePath();
        // The integration works on pointers to the fixture's own fakes, so a test can change them
        // after construction and the next look-up sees the change.
        deps.windows = &windows;
        deps.folders = &folders;
        deps.appGroup = &group;
        deps.standardDefaults = &defaults;
        deps.clock = &clock;
        // Reads the flag at the time of the call, which lets a test switch the extension on after
        // the integration exists.
        deps.extensionEnabled = [this] { return extensionInstalled; };
        integration = std::make_unique<FinderIntegration>(deps);
    }

    // Writes the hint as two entries, the path and a wall-clock time in seconds, dated back by
    // ageSeconds. An age of 300 means published five minutes ago; a negative age puts the time in
    // the future.
    void publishHint(const QString &path, double ageSeconds)
    {
        group.setString(FinderIntegration::kCurrentFinderDirectoryKey, path);
        // Dividing by 1000.0 keeps the fraction of a second, without which ages of 299.9 and 300
        // could not be told apart reliably.
        group.setReal(FinderIntegration::kCurrentFinderDirectoryTimestampKey,
                      double(clock.now().toMSecsSinceEpoch()) / 1000.0 - ageSeconds);
    }
    // The spaces in the matter folder's name become %20 here, so a location has to be decoded
    // before it equals the expected folder.
    QString uri(const QString &path) const { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

    testsupport::TempDir dir;
    QString matter;
    QString other;
    FakeActiveWindowSource windows;
    FakeFileManagerFolderSource folders;
    FakePreferenceStore group;
    FakePreferenceStore defaults;
    FakeClock clock;
    bool extensionInstalled = false;
    FinderIntegration::Dependencies deps;
    // Declared last so that it is destroyed first, while the fakes it points to still exist.
    std::unique_ptr<FinderIntegration> integration;
};

TEST_F(FinderIntegrationTest, WindowFolderIsTrustedWhileInFrontAndForTenSecondsAfterOnTheMonotonicClock)
{
    folders.setLocations(FileManagerFolderSource::WindowLocations{{"/org/gnome/Nautilus/window/1", {uri(matter)}}});
    const DesktopWindow fm = nautilusWindow(7, "/org/gnome/Nautilus/window/1");
    const auto expected = QUrl::fromLocalFile(matter);

    // Never in front since start: only suggested.
    windows.setWindows({fm});
    // Being listed as a window is not enough: only an activation earns trust.
    EXPECT_EQ(integration->currentTargetNow(false), FinderTarget::fromWindow(FinderFolderLookup::suggested(expected)));

    windows.activate(fm);
    EXPECT_EQ(integration->currentTargetNow(false), FinderTarget::fromWindow(FinderFolderLookup::trusted(expected)));

    windows.activate(kEditor);
    clock.advanceMs(9'900);
    EXPECT_TRUE(integration->isFinderRecentlyActive(clock.monotonicMs()));
    EXPECT_EQ(integration->currentFinderFolderNow(false), FinderFolderLookup::trusted(expected));
    // 9,900 + 100 makes exactly 10,000 ms, and the limit itself is already too late. The folder is
    // not lost, only downgraded to a suggestion.
    clock.advanceMs(100);
    EXPECT_FALSE(integration->isFinderRecentlyActive(clock.monotonicMs()));
    EXPECT_EQ(integration->currentFinderFolderNow(false), FinderFolderLookup::suggested(expected));
}

TEST_F(FinderIntegrationTest, SettingTheWallClockBackDoesNotRenewTrust)
{
    folders.setLocations(FileManagerFolderSource::WindowLocations{{"/w/1", {uri(matter)}}});
    windows.activate(nautilusWindow(7, "/w/1"));
    windows.activate(kEditor);
    clock.advanceSeconds(60);
    // By the wall clock the file manager now left the front 60 - 3600 = -3540 seconds ago, which
    // would pass any "less than ten seconds" test.
    clock.setNow(clock.now().addSecs(-3600));
    EXPECT_EQ(integration->currentFinderFolderNow(false)->kind, FinderFolderLookup::Kind::suggested);
}

// The first file manager window from the front settles the result, even when it yields no folder:
// the search doesn't go on to a window further back.
TEST_F(FinderIntegrationTest, TheFrontFileManagerWindowDecides)
{
    folders.setLocations(FileManagerFolderSource::WindowLocations{
        {"/w/1", {uri(other)}},
        {"/w/2", {uri(other), uri(matter)}}, // two tabs: the title names the one in front
        {"/w/3", {"trash:///"}},
    });
    const QUrl matterUrl = QUrl::fromLocalFile(matter);
    struct Case
    {
        QList<DesktopWindow> frontToBack;
        std::optional<QUrl> folder;
    };
    // The editor in the first case is passed over because it is no file manager. The third and
    // fourth cases have a usable window behind the front one and still expect nothing.
    const Case cases[] = {
        {{kEditor, nautilusWindow(2, "/w/2", "013456 - SMITH John - Estate of"), nautilusWindow(1, "/w/1")}, matterUrl},
        {{nautilusWindow(1, "/w/1"), nautilusWindow(2, "/w/2", "013456 - SMITH John - Estate of")},
         QUrl::fromLocalFile(other)},
        {{nautilusWindow(2, "/w/2", "Some other title"), nautilusWindow(1, "/w/1")}, {}}, // can't tell: no guess
        {{nautilusWindow(3, "/w/3"), nautilusWindow(1, "/w/1")}, {}},                     // trash is no folder
        {{DesktopWindow{9, "nemo", "Nemo", "x", "/w/1"}}, QUrl::fromLocalFile(other)},
    };
    for (const Case &c : cases) {
        windows.setWindows(c.frontToBack);
        EXPECT_EQ(integration->frontWindowFolder(), c.folder) << c.frontToBack.first().objectPath.toStdString();
    }
}

// No windows are reported here, so nothing says which location is in front. A single location
// leaves no doubt; with two, neither is picked.
TEST_F(FinderIntegrationTest, WithoutWindowMatchesOnlyASingleWindowCounts)
{
    folders.setLocations(FileManagerFolderSource::WindowLocations{{"/w/1", {uri(matter)}}});
    EXPECT_EQ(integration->frontWindowFolder(), QUrl::fromLocalFile(matter));
    folders.setLocations(FileManagerFolderSource::WindowLocations{{"/w/1", {uri(matter)}}, {"/w/2", {uri(other)}}});
    EXPECT_EQ(integration->frontWindowFolder(), std::nullopt);
}

TEST_F(FinderIntegrationTest, HelperHintIsUsedWhenNoWindowAnswersUntilItIsFiveMinutesOld)
{
    // No file manager publishes its windows: the automation status is unavailable.
    struct Case
    {
        QString path;
        double age;
        bool found;
        QString folder = {}; // what is used when it differs from the path written
    };
    const QString link = dir.filePath("MatterLink");
    ASSERT_TRUE(QFile::link(matter, link));
    // The age limit is exclusive: 299.9 passes and 300 doesn't. A time 50 seconds ahead is
    // accepted. A plain file, a missing folder and a relative path are refused even when fresh,
    // and the last two cases come back as the resolved folder.
    const Case cases[] = {{matter, 120, true},
                          {matter, 299.9, true},
                          {matter, 300, false},
                          {matter, -50, true},
                          {dir.writeFile("file.txt", "x"), 10, false},
                          {dir.filePath("gone"), 10, false},
                          {"relative/path", 10, false},
                          {other + "/../013456 - SMITH John - Estate of", 10, true, matter},
                          {link, 10, true, matter}};
    for (const Case &c : cases) {
        // Overwrites both entries, so no case sees the hint of the one before.
        publishHint(c.path, c.age);
        const auto lookup = integration->currentFinderFolderNow(true);
        EXPECT_EQ(lookup.has_value(), c.found) << c.path.toStdString() << " " << c.age;
        if (lookup) {
            const QString folder = c.folder.isEmpty() ? c.path : c.folder;
            // No file manager window has been activated in this test, so even a fresh hint is no
            // more than a suggestion.
            EXPECT_EQ(*lookup, FinderFolderLookup::suggested(QUrl::fromLocalFile(folder))) << c.path.toStdString();
        }
    }
    EXPECT_EQ(integration->automationStatus(), FinderAutomationStatus::unavailable);
    // The look-ups were allowed to ask, but with no file manager answering the flag stays unset.
    EXPECT_FALSE(defaults.boolean(FinderIntegration::kDidRequestAutomationKey));
}

// The two halves of the answer have different sources: the fake has no locations, so the folder
// comes from the hint, while the trust comes from the active window.
TEST_F(FinderIntegrationTest, HintFollowsTheSameTrustRule)
{
    publishHint(matter, 5);
    windows.activate(nautilusWindow(7, "/w/1"));
    EXPECT_EQ(integration->currentTargetNow(true),
              FinderTarget::fromWindow(FinderFolderLookup::trusted(QUrl::fromLocalFile(matter))));
}

TEST_F(FinderIntegrationTest, StatusAndTheOneTimeAskFlag)
{
    EXPECT_EQ(integration->automationStatus(), FinderAutomationStatus::notDetermined);
    // An empty list is still an answer, unlike the fake's initial state, so the status becomes
    // granted.
    folders.setLocations(FileManagerFolderSource::WindowLocations{});
    integration->currentTargetNow(false);
    EXPECT_EQ(integration->automationStatus(), FinderAutomationStatus::granted);
    EXPECT_FALSE(defaults.boolean(FinderIntegration::kDidRequestAutomationKey));
    // The argument makes the difference: the same look-up with false left the flag unset.
    integration->currentTargetNow(true);
    EXPECT_TRUE(defaults.boolean(FinderIntegration::kDidRequestAutomationKey));
}

TEST_F(FinderIntegrationTest, SelectionIsNeverReadWhenTheFileManagerIsNotInFront)
{
    folders.setLocations(FileManagerFolderSource::WindowLocations{});
    windows.activate(kEditor);
    EXPECT_EQ(integration->finderSelectionNow(true), std::nullopt);
    // The front window is checked before the file manager is asked anything, so even a call that
    // may ask leaves no query and no flag behind.
    EXPECT_EQ(folders.queryCount(), 0);
    EXPECT_FALSE(defaults.boolean(FinderIntegration::kDidRequestAutomationKey));
}

TEST_F(FinderIntegrationTest, AsynchronousAnswersReachALiveContextOnly)
{
    publishHint(matter, 1);
    extensionInstalled = true;
    std::optional<FinderTarget> target;
    bool enabled = false;
    std::optional<FinderAutomationStatus> status;
    QObject context;
    integration->currentTarget(true, &context, [&](std::optional<FinderTarget> t) { target = t; });
    integration->checkExtensionEnabled(&context, [&](bool on) { enabled = on; });
    integration->refreshAutomationStatus(&context, [&](FinderAutomationStatus s) { status = s; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return target && enabled && status; }));
    EXPECT_EQ(target->window.folder, QUrl::fromLocalFile(matter));
    EXPECT_EQ(*status, FinderAutomationStatus::unavailable);

    bool called = false;
    {
        QObject shortLived;
        integration->currentTarget(true, &shortLived, [&](std::optional<FinderTarget>) { called = true; });
        // The look-up finishes while its context is alive, but its answer needs the event loop.
        // The context is gone by the time events are processed, so the callback must be dropped.
        integration->waitForLookups();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// The shortcut shows the folder picker at once: the window system names it active before the
// look-up has run, and before the application has heard of the change.
TEST_F(FinderIntegrationTest, TheFileManagerInFrontWhenAskedIsTrustedThoughAWindowCameInFrontSince)
{
    folders.setLocations(FileManagerFolderSource::WindowLocations{{"/w/1", {uri(matter)}}});
    windows.activate(nautilusWindow(7, "/w/1"));
    // Keeps the look-up from finishing until release, so the front window can change between the
    // question and the answer.
    folders.hold();
    QObject context;
    std::optional<FinderTarget> target;
    integration->currentTarget(false, &context, [&](std::optional<FinderTarget> t) { target = t; });
    {
        // With the signals blocked the integration isn't told that the editor came to the front,
        // though the window source already reports it.
        const QSignalBlocker unheard(windows);
        windows.activate(kEditor);
    }
    folders.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return target.has_value(); }));
    EXPECT_EQ(*target, FinderTarget::fromWindow(FinderFolderLookup::trusted(QUrl::fromLocalFile(matter))));
}

// The file manager shows a folder on a share whose server stopped answering: looking at it never
// ends, and the next shortcut, with the file manager on a local folder, must still get its answer.
TEST_F(FinderIntegrationTest, ALookUpHeldByAShareDoesntHoldTheNextOne)
{
    auto share = std::make_unique<testsupport::UnansweringShare>();
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    // Created on the server's side while it still answers; the window's location then names the
    // same folder through the mount point.
    QDir(share->server()).mkpath(QStringLiteral("Quiet"));
    const QString quiet = share->mountPoint() + QStringLiteral("/Quiet");
    folders.setLocations(FileManagerFolderSource::WindowLocations{{"/w/1", {uri(quiet)}}, {"/w/2", {uri(matter)}}});
    windows.activate(nautilusWindow(1, "/w/1"));
    share->stopAnswering();
    QObject context;
    int quietAnswers = 0;
    integration->currentTarget(false, &context, [&](std::optional<FinderTarget>) { ++quietAnswers; });
    // Proves that the first look-up really is stuck. If it had answered, the rest of the test
    // would show nothing about two look-ups at once.
    EXPECT_FALSE(testsupport::waitUntil([&] { return quietAnswers > 0; }, 300));

    windows.activate(nautilusWindow(2, "/w/2"));
    std::optional<FinderTarget> target;
    integration->currentTarget(false, &context, [&](std::optional<FinderTarget> t) { target = t; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return target.has_value(); }))
        << "the look-up waited behind the one the share holds";
    EXPECT_EQ(target->window.folder, QUrl::fromLocalFile(matter));

    share.reset(); // the server goes away: the held look-up fails and answers
    // The held look-up must answer exactly once, though its result no longer matters.
    EXPECT_TRUE(testsupport::waitUntil([&] { return quietAnswers == 1; }));
}

TEST(FinderWindowRules, FileManagersAreKnownByTheirWindowClass)
{
    EXPECT_TRUE(FinderIntegration::isFileManagerWindow({1, "org.gnome.Nautilus", "org.gnome.Nautilus", {}, {}}));
    EXPECT_TRUE(FinderIntegration::isFileManagerWindow({1, "nemo", "Nemo", {}, {}}));
    EXPECT_TRUE(FinderIntegration::isFileManagerWindow({1, "thunar", "Thunar", {}, {}}));
    EXPECT_TRUE(FinderIntegration::isFileManagerWindow({1, "dolphin", "dolphin", {}, {}}));
    EXPECT_FALSE(FinderIntegration::isFileManagerWindow({1, "gedit", "Gedit", {}, {}}));
    // The same class as the nemo window accepted above, so the id of 0 alone is what rules it out.
    EXPECT_FALSE(FinderIntegration::isFileManagerWindow({0, "nemo", "Nemo", {}, {}}));
}

} // namespace
