#include "app/desktop/FinderIntegration.h"

#include "app/desktop/DesktopIntegration.h"
#include "app/requests/FolderURL.h"
#include "app/settings/AppSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/PreferenceStore.h"
#include "platform/desktop/FileManagerFolderSource.h"
#include "platform/desktop/X11ActiveWindowSource.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QRunnable>

namespace quillane {

namespace {

// WM_CLASS names of the file managers we integrate with, compared without case.
const QStringList &fileManagerClasses()
{
    static const QStringList names{QStringLiteral("org.gnome.nautilus"),
                                   QStringLiteral("nautilus"),
                                   QStringLiteral("nemo"),
                                   QStringLiteral("thunar"),
                                   QStringLiteral("dolphin"),
                                   QStringLiteral("org.kde.dolphin")};
    return names;
}

// Both sources are written by other programs: only an existing folder is taken, as the path it
// really has (".." and links resolved), so a note is never filed under a path that merely passes
// through the folder it names.
std::optional<QUrl> existingFolder(const QString &path)
{
    const std::optional<QString> canonical = FolderURL::canonicalExistingFolder(path);
    if (!canonical)
        return std::nullopt;
    return QUrl::fromLocalFile(*canonical);
}

} // namespace

FinderIntegration::FinderIntegration(const Dependencies &deps, QObject *parent) : QObject(parent), m_deps(deps)
{
    // A look-up checks a folder that may be on a share that stops answering, and never ends then:
    // one at a time, every later look-up would wait behind it for good.
    m_lookupQueue.setMaxThreadCount(kMaxLookupsAtOnce);
    m_lookupQueue.setObjectName(QStringLiteral("com.quillane.finder-lookups"));
    m_utilityQueue.setMaxThreadCount(1);
    {
        QMutexLocker lock(&m_lock);
        m_state.finderIsActive = isFileManagerWindow(m_deps.windows->activeWindow());
    }
    connect(m_deps.windows, &ActiveWindowSource::activeWindowChanged, this, &FinderIntegration::applicationDidActivate);
}

FinderIntegration::~FinderIntegration()
{
    waitForLookups();
}

FinderIntegration &FinderIntegration::shared()
{
    static FinderIntegration *instance = [] {
        AppSettings &settings = AppSettings::shared();
        Dependencies deps;
        deps.windows = new X11ActiveWindowSource;
        deps.folders = new FileManager1FolderSource;
        deps.appGroup = settings.sharedDefaults();
        deps.standardDefaults = &settings.defaults();
        deps.clock = &Clock::system();
        deps.extensionEnabled = [] { return DesktopIntegration::forUser().fileManagerActionsInstalled(); };
        return new FinderIntegration(deps);
    }();
    return *instance;
}

bool FinderIntegration::isFileManagerWindow(const DesktopWindow &window)
{
    if (!window.isValid())
        return false;
    return fileManagerClasses().contains(window.className.toLower())
           || fileManagerClasses().contains(window.instanceName.toLower());
}

std::optional<QUrl> FinderIntegration::folderOfWindow(const DesktopWindow &window, const QStringList &locationUris)
{
    QList<QUrl> folders;
    for (const QString &uri : locationUris) {
        const QUrl url(uri);
        // Trash, search results and network places are no folder a note can be filed in.
        if (url.isValid() && url.isLocalFile())
            folders.append(url);
    }
    if (folders.size() == 1)
        return folders.first();
    // With several tabs the window's title names the folder of the tab in front.
    std::optional<QUrl> match;
    for (const QUrl &folder : std::as_const(folders)) {
        const QString name = QFileInfo(FolderURL::standardizedPath(folder)).fileName();
        if (!name.isEmpty() && name == window.title) {
            if (match)
                return std::nullopt;
            match = folder;
        }
    }
    return match;
}

// --- Activity ---------------------------------------------------------------------------------------

void FinderIntegration::applicationDidActivate(const DesktopWindow &window)
{
    const bool isFinder = isFileManagerWindow(window);
    QMutexLocker lock(&m_lock);
    if (!isFinder && m_state.finderIsActive)
        m_state.finderLastDeactivatedMs = m_deps.clock->monotonicMs();
    m_state.finderIsActive = isFinder;
}

bool FinderIntegration::isFinderFrontmost() const
{
    return isFileManagerWindow(m_deps.windows->activeWindow());
}

bool FinderIntegration::isFinderRecentlyActive(qint64 nowMs) const
{
    return wasRecentlyActive({isFinderFrontmost(), nowMs});
}

FinderIntegration::Asked FinderIntegration::askedNow() const
{
    return {isFinderFrontmost(), m_deps.clock->monotonicMs()};
}

bool FinderIntegration::wasRecentlyActive(const Asked &asked) const
{
    if (asked.finderInFront)
        return true;
    std::optional<qint64> left;
    {
        QMutexLocker lock(&m_lock);
        left = m_state.finderLastDeactivatedMs;
    }
    if (!left)
        return false;
    // A monotonic clock never runs back, so a negative age can only be a misuse: not recent.
    const qint64 age = asked.atMs - *left;
    return age >= 0 && age < kRecentlyActiveMs;
}

FinderIntegration::ActivityState FinderIntegration::state() const
{
    QMutexLocker lock(&m_lock);
    return m_state;
}

// --- Permission -------------------------------------------------------------------------------------

FinderAutomationStatus FinderIntegration::checkAutomationPermission(bool askUserIfNeeded)
{
    // Nothing on Linux asks the user: the file manager either publishes its windows or it doesn't.
    Q_UNUSED(askUserIfNeeded);
    const FinderAutomationStatus status = m_deps.folders->openWindowLocations().has_value()
                                              ? FinderAutomationStatus::granted
                                              : FinderAutomationStatus::unavailable;
    QMutexLocker lock(&m_lock);
    m_state.automationStatus = status;
    return status;
}

bool FinderIntegration::automationAllowed(bool allowPrompt)
{
    const QString key = QString::fromLatin1(kDidRequestAutomationKey);
    const bool alreadyAsked = m_deps.standardDefaults->boolean(key);
    const bool ask = allowPrompt && !alreadyAsked;
    const FinderAutomationStatus status = checkAutomationPermission(ask);
    if (ask && status != FinderAutomationStatus::unavailable)
        m_deps.standardDefaults->setBool(key, true);
    return status == FinderAutomationStatus::granted;
}

// --- Sources ----------------------------------------------------------------------------------------

std::optional<QList<QUrl>> FinderIntegration::selectedItems() const
{
    // No file manager on Linux tells other programs what is selected in it.
    return std::nullopt;
}

std::optional<QUrl> FinderIntegration::frontWindowFolder() const
{
    const auto locations = m_deps.folders->openWindowLocations();
    if (!locations || locations->isEmpty())
        return std::nullopt;

    std::optional<QUrl> folder;
    bool matchedWindow = false;
    for (const DesktopWindow &window : m_deps.windows->windowsFrontToBack()) {
        if (!isFileManagerWindow(window) || window.objectPath.isEmpty())
            continue;
        const auto it = locations->constFind(window.objectPath);
        if (it == locations->cend())
            continue;
        // The front file-manager window decides, even when its folder can't be told; a window
        // behind it is not what the user looks at.
        folder = folderOfWindow(window, *it);
        matchedWindow = true;
        break;
    }
    if (!matchedWindow && locations->size() == 1)
        folder = folderOfWindow(DesktopWindow{}, locations->first());
    if (!folder)
        return std::nullopt;
    return existingFolder(FolderURL::standardizedPath(*folder));
}

std::optional<QUrl> FinderIntegration::folderPublishedByExtension() const
{
    PreferenceStore *group = m_deps.appGroup;
    if (!group)
        return std::nullopt;
    const auto path = group->string(QString::fromLatin1(kCurrentFinderDirectoryKey));
    if (!path)
        return std::nullopt;
    const double timestamp = group->real(QString::fromLatin1(kCurrentFinderDirectoryTimestampKey));
    const double now = double(m_deps.clock->now().toMSecsSinceEpoch()) / 1000.0;
    if (now - timestamp >= kHintMaxAgeSeconds)
        return std::nullopt;
    return existingFolder(*path);
}

// --- Lookups ----------------------------------------------------------------------------------------

std::optional<QList<QUrl>> FinderIntegration::finderSelectionNow(bool allowPrompt)
{
    return selectionAsAsked(allowPrompt, askedNow());
}

std::optional<QList<QUrl>> FinderIntegration::selectionAsAsked(bool allowPrompt, const Asked &asked)
{
    if (!asked.finderInFront)
        return std::nullopt;
    if (!automationAllowed(allowPrompt))
        return std::nullopt;
    return selectedItems();
}

std::optional<FinderFolderLookup> FinderIntegration::currentFinderFolderNow(bool allowPrompt)
{
    return folderAsAsked(allowPrompt, askedNow());
}

std::optional<FinderFolderLookup> FinderIntegration::folderAsAsked(bool allowPrompt, const Asked &asked)
{
    std::optional<QUrl> folder;
    if (automationAllowed(allowPrompt))
        folder = frontWindowFolder();
    if (!folder)
        folder = folderPublishedByExtension();
    if (!folder)
        return std::nullopt;
    return wasRecentlyActive(asked) ? FinderFolderLookup::trusted(*folder) : FinderFolderLookup::suggested(*folder);
}

std::optional<FinderTarget> FinderIntegration::currentTargetNow(bool allowPrompt)
{
    return targetAsAsked(allowPrompt, askedNow());
}

std::optional<FinderTarget> FinderIntegration::targetAsAsked(bool allowPrompt, const Asked &asked)
{
    if (const auto items = selectionAsAsked(allowPrompt, asked); items && !items->isEmpty())
        return FinderTarget::fromSelection(items->first());
    if (const auto lookup = folderAsAsked(allowPrompt, asked))
        return FinderTarget::fromWindow(*lookup);
    return std::nullopt;
}

template <typename T>
void FinderIntegration::runOnQueue(QThreadPool &queue, QObject *context, std::function<T()> work,
                                   std::function<void(T)> completion)
{
    // The completion comes back through this object, on the main thread, and runs only if the
    // caller's context is still there by then.
    QPointer<QObject> guard(context);
    queue.start([this, guard, work = std::move(work), completion = std::move(completion)] {
        T result = work();
        QMetaObject::invokeMethod(
            this,
            [guard, completion, result] {
                if (guard && completion)
                    completion(result);
            },
            Qt::QueuedConnection);
    });
}

void FinderIntegration::currentTarget(bool allowPrompt, QObject *context,
                                      std::function<void(std::optional<FinderTarget>)> completion)
{
    // The file manager is judged as it was when the user asked: by the time the look-up runs, the
    // window the request opened (the folder picker) may have come in front of it.
    const Asked asked = askedNow();
    runOnQueue<std::optional<FinderTarget>>(
        m_lookupQueue, context, [this, allowPrompt, asked] { return targetAsAsked(allowPrompt, asked); },
        std::move(completion));
}

void FinderIntegration::refreshAutomationStatus(QObject *context,
                                                std::function<void(FinderAutomationStatus)> completion)
{
    runOnQueue<FinderAutomationStatus>(
        m_utilityQueue, context, [this] { return checkAutomationPermission(false); }, std::move(completion));
}

void FinderIntegration::checkExtensionEnabled(QObject *context, std::function<void(bool)> completion)
{
    runOnQueue<bool>(
        m_utilityQueue, context, [this] { return m_deps.extensionEnabled ? m_deps.extensionEnabled() : false; },
        std::move(completion));
}

void FinderIntegration::waitForLookups()
{
    m_lookupQueue.waitForDone();
    m_utilityQueue.waitForDone();
}

} // namespace quillane
