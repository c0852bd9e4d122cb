/*
 * Assembles the live environment once and keeps the two hooks that the shell may replace at run
 * time. The environment stores functions rather than the hooks' values: its finderTarget and
 * presenter functions read the shared hook record under its mutex at each call. An environment
 * made before the shell registers, or a copy of one, therefore still sees later changes.
 */
#include "app/intents/IntentEnvironment.h"

#include "app/settings/AppSettings.h"
#include "app/storage/BookmarkStore.h"
#include "app/storage/FileNoteManager.h"
#include "app/storage/RecentMatterFolders.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"
#include "platform/desktop/Workspace.h"

#include <QMutex>
#include <QMutexLocker>

namespace quillane {

namespace {

struct LiveHooks
{
    QMutex lock;
    NotePanelPresenting *presenter = nullptr;
    std::function<std::optional<FinderTarget>()> finderTarget;
};

LiveHooks &hooks()
{
    // Made on first use, so a setter may run before live() and what it stores is kept.
    static LiveHooks h;
    return h;
}

} // namespace

const IntentEnvironment &IntentEnvironment::live()
{
    static const IntentEnvironment environment = [] {
        IntentEnvironment e;
        AppSettings &settings = AppSettings::shared();
        e.settings = &settings;
        e.recentNotes = &RecentNotesManager::shared();
        PreferenceStore *defaults = &settings.defaults();
        e.recentFolders = [defaults] { return RecentMatterFolders::load(*defaults); };
        e.recordRecentFolder = [defaults](const QUrl &folder) { RecentMatterFolders::remember(folder, *defaults); };
        e.makeFileNoteManager = [] {
            return std::make_unique<FileNoteManager>(BookmarkStore::shared(), RecentNotesManager::shared(),
                                                     SpotlightIndexer::shared());
        };
        e.removeSpotlightIndex = [](const QUrl &file) { SpotlightIndexer::shared().remove(file); };
        e.finderTarget = []() -> std::optional<FinderTarget> {
            // The lookup is copied under the lock and called after its release: it blocks, and
            // holding the mutex meanwhile would stall the presenter function and both setters.
            // With no lookup registered the answer is std::nullopt.
            std::function<std::optional<FinderTarget>()> lookup;
            {
                QMutexLocker locker(&hooks().lock);
                lookup = hooks().finderTarget;
            }
            return lookup ? lookup() : std::nullopt;
        };
        e.presenter = [] {
            QMutexLocker locker(&hooks().lock);
            return hooks().presenter;
        };
        e.bringsAppForward = true;
        e.openFile = [](const QUrl &file) { return Workspace::system().open(file); };
        e.revealFile = [](const QUrl &file) { Workspace::system().reveal(file); };
        e.matterIndex = SpotlightIndexer::sharedIndex();
        return e;
    }();
    return environment;
}

void IntentEnvironment::setLivePresenter(NotePanelPresenting *presenter)
{
    QMutexLocker locker(&hooks().lock);
    hooks().presenter = presenter;
}

void IntentEnvironment::setLiveFinderTarget(std::function<std::optional<FinderTarget>()> lookup)
{
    QMutexLocker locker(&hooks().lock);
    hooks().finderTarget = std::move(lookup);
}

} // namespace quillane
