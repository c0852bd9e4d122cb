#pragma once

#include "app/desktop/FinderTarget.h"
#include "app/intents/NotePanelPresenting.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class AppSettings;
class FileNoteManager;
class RecentNotesManager;
class SearchIndex;

// Every service an intent may touch, as a reference or a function, so that the intent service and
// the queries depend on this record alone and tests hand in stand-ins. Copies share the services.
struct IntentEnvironment
{
    AppSettings *settings = nullptr; // main thread only
    RecentNotesManager *recentNotes = nullptr;
    // The recent matter folders, newest first; any thread.
    std::function<QList<QUrl>()> recentFolders;
    // Remembers a matter folder as recently used; any thread.
    std::function<void(const QUrl &)> recordRecentFolder;
    // A note saver for one save; main thread only.
    std::function<std::unique_ptr<FileNoteManager>()> makeFileNoteManager;
    // Removes a note file's item from the search index; any thread.
    std::function<void(const QUrl &)> removeSpotlightIndex;
    // What the file manager shows; blocks, so never on the main thread.
    std::function<std::optional<FinderTarget>()> finderTarget;
    // Who opens the note panel, or nothing while there is no one; main thread only.
    std::function<NotePanelPresenting *()> presenter;
    // Whether an intent that shows the panel first raises the application.
    bool bringsAppForward = true;
    // Opens a file with the desktop's application for it; false when none could.
    std::function<bool(const QUrl &)> openFile;
    // Shows a file selected in a file-manager window.
    std::function<void(const QUrl &)> revealFile;
    // The index that matters are made findable in (notes have theirs through the note saver).
    std::shared_ptr<SearchIndex> matterIndex;

    // Who opens the note panel now: nothing when no one does or no presenter was handed in. Main
    // thread only.
    NotePanelPresenting *currentPresenter() const { return presenter ? presenter() : nullptr; }

    // The application's environment over its shared services, made on first use.
    static const IntentEnvironment &live();

    // The shell hands in who shows the panel when it is made, and nothing when it goes away.
    static void setLivePresenter(NotePanelPresenting *presenter);
    // The shell hands in its file-manager lookup (blocking; called off the main thread).
    static void setLiveFinderTarget(std::function<std::optional<FinderTarget>()> lookup);
};

} // namespace quillane
