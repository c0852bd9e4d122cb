#pragma once

#include "app/desktop/FinderTarget.h"
#include "platform/desktop/ActiveWindowSource.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <optional>

namespace quillane {

class Clock;
class FileManagerFolderSource;
class PreferenceStore;

// Finds the folder the user means when a note is started without one. Sources, in order: the items
// selected in the file manager (no Linux file manager publishes them, so this source is always
// empty), the folder of the front file-manager window (from the file manager's D-Bus list of its
// windows, matched to the X11 window), and the folder hint the file-manager helper last left in the
// app group. Tracks when the file manager stopped being the active window, on the monotonic clock,
// so a window folder is trusted only while the file manager is in front or was left < 10 s ago.
class FinderIntegration : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kAppGroupIdentifier = "group.com.quillane";
    static constexpr const char *kCurrentFinderDirectoryKey = "currentFinderDirectory";
    static constexpr const char *kCurrentFinderDirectoryTimestampKey = "currentFinderDirectoryTimestamp";
    static constexpr const char *kDidRequestAutomationKey = "didRequestFinderAutomation";
    static constexpr qint64 kRecentlyActiveMs = 10'000;
    static constexpr double kHintMaxAgeSeconds = 300.0;
    // Look-ups held by a share that doesn't answer keep their threads; later ones take others.
    static constexpr int kMaxLookupsAtOnce = 16;

    struct ActivityState
    {
        bool finderIsActive = false;
        // Monotonic milliseconds of the moment another window became active while the file manager's
        // was; absent until that first happens.
        std::optional<qint64> finderLastDeactivatedMs;
        FinderAutomationStatus automationStatus = FinderAutomationStatus::notDetermined;
    };

    struct Dependencies
    {
        ActiveWindowSource *windows = nullptr;       // required
        FileManagerFolderSource *folders = nullptr;  // required
        PreferenceStore *appGroup = nullptr;         // absent: the helper's hint is never read
        PreferenceStore *standardDefaults = nullptr; // required
        const Clock *clock = nullptr;                // required
        // Whether our file-manager actions are installed (the "extension enabled" question).
        std::function<bool()> extensionEnabled;
    };

    explicit FinderIntegration(const Dependencies &deps, QObject *parent = nullptr);
    ~FinderIntegration() override;

    // Made on first use with the X11 window source, the session bus, the app group and the system clock.
    static FinderIntegration &shared();

    // Whether a window belongs to a file manager we know (Nautilus, Nemo, Thunar, Dolphin).
    static bool isFileManagerWindow(const DesktopWindow &window);
    // The folder a file-manager window shows, out of the locations it publishes: its one tab, or
    // the tab whose folder name is the window's title; absent for no local folder or an ambiguous one.
    static std::optional<QUrl> folderOfWindow(const DesktopWindow &window, const QStringList &locationUris);

    // Asynchronous lookups: the work runs on the lookup queue, side by side with the lookups still
    // running, and the completion on the thread of `context`, and only while `context` lives. Whether
    // the file manager is in front is judged at the call.
    void currentTarget(bool allowPrompt, QObject *context, std::function<void(std::optional<FinderTarget>)> completion);

    // The same lookups, blocking; they run on the lookup queue's thread.
    std::optional<FinderTarget> currentTargetNow(bool allowPrompt);
    std::optional<QList<QUrl>> finderSelectionNow(bool allowPrompt);
    std::optional<FinderFolderLookup> currentFinderFolderNow(bool allowPrompt);

    bool isFinderFrontmost() const;
    // `nowMs` is a reading of the monotonic clock.
    bool isFinderRecentlyActive(qint64 nowMs) const;
    ActivityState state() const;
    FinderAutomationStatus automationStatus() const { return state().automationStatus; }

    FinderAutomationStatus checkAutomationPermission(bool askUserIfNeeded);
    bool automationAllowed(bool allowPrompt);
    // Completions run on the thread of `context` (the main thread), only while it lives.
    void refreshAutomationStatus(QObject *context, std::function<void(FinderAutomationStatus)> completion);
    void checkExtensionEnabled(QObject *context, std::function<void(bool)> completion);

    std::optional<QUrl> folderPublishedByExtension() const;
    std::optional<QUrl> frontWindowFolder() const;
    std::optional<QList<QUrl>> selectedItems() const;

    // The window system reports that another window became active.
    void applicationDidActivate(const DesktopWindow &window);

    // Blocks until every queued lookup has finished (for shutdown and tests).
    void waitForLookups();

private:
    // Whether the file manager was in front, and the monotonic time, when a look-up was asked for.
    struct Asked
    {
        bool finderInFront = false;
        qint64 atMs = 0;
    };
    Asked askedNow() const;
    bool wasRecentlyActive(const Asked &asked) const;
    std::optional<FinderTarget> targetAsAsked(bool allowPrompt, const Asked &asked);
    std::optional<QList<QUrl>> selectionAsAsked(bool allowPrompt, const Asked &asked);
    std::optional<FinderFolderLookup> folderAsAsked(bool allowPrompt, const Asked &asked);

    template <typename T>
    void runOnQueue(QThreadPool &queue, QObject *context, std::function<T()> work, std::function<void(T)> completion);

    Dependencies m_deps;
    mutable QMutex m_lock;
    ActivityState m_state;
    QThreadPool m_lookupQueue;
    QThreadPool m_utilityQueue; // status refreshes
};

} // namespace quillane
