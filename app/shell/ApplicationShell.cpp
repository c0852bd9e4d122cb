#include "app/shell/ApplicationShell.h"

#include "app/desktop/FinderIntegration.h"
#include "app/desktop/KeyboardShortcutManager.h"
#include "app/desktop/UpdateManager.h"
#include "app/intents/IntentEnvironment.h"
#include "app/intents/MatterIndexReader.h"
#include "app/intents/MatterQuery.h"
#include "app/panel/NoteCreationWindowController.h"
#include "app/panel/RunningSaves.h"
#include "app/requests/ExtensionCommunicator.h"
#include "app/requests/RequestDeduplicator.h"
#include "app/requests/RequestRouter.h"
#include "app/requests/URLHandler.h"
#include "app/settings/AppSettings.h"
#include "app/settings/MatterContextResolver.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DesktopSearchService.h"
#include "app/shell/NoteSearchContinuation.h"
#include "app/shell/ShellSettingsEffects.h"
#include "app/shell/StatusItem.h"
#include "app/shell/StatusMenu.h"
#include "app/shell/WindowControllerPanelHandle.h"
#include "app/storage/BookmarkStore.h"
#include "app/storage/DraftStore.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"
#include "app/toast/NotificationWindowController.h"
#include "app/widgets/ReturnPressesFocusedButton.h"
#include "platform/core/Clock.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Logging.h"
#include "platform/core/OwnThreadRunner.h"
#include "platform/desktop/Workspace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <utility>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcShell, "com.quillane.Quillane", QtInfoMsg)

AppSettings &settings()
{
    return AppSettings::shared();
}

void activateWindows()
{
    // Qt activates a window, not an application: the newest visible window comes forward.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && !window->isMinimized() && window->windowType() != Qt::ToolTip) {
            window->raise();
            window->activateWindow();
        }
    }
}

} // namespace

ApplicationShell::ApplicationShell(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    AppDelegate::Environment environment;
    environment.settings = &settings();
    environment.recentNotes = &RecentNotesManager::shared();
    environment.drafts = &DraftStore::shared();
    environment.indexer = &SpotlightIndexer::shared();
    environment.workspace = &Workspace::system();
    environment.clock = &Clock::system();
    environment.showToast = [](const QString &message, const std::optional<QString> &detail, bool success,
                               const QList<NotificationAction> &actions, const std::optional<QRect> &anchor) {
        NotificationWindowController::shared().show(message, detail, success, actions, anchor);
    };
    environment.resolveFolder = &AppDelegate::resolveOnOwnThread;
    environment.currentFinderTarget = [](bool allowPrompt, QObject *context,
                                         std::function<void(std::optional<FinderTarget>)> completion) {
        FinderIntegration::shared().currentTarget(allowPrompt, context, std::move(completion));
    };
    environment.pickerEnvironment = FolderPickerModel::Environment::standard(
        [] { return settings().grantedMattersFolderPath(); },
        [] { return settings().industryProfile().parsingPattern.patternType; }, settings().defaults());
    environment.folderChooser = FolderPickerView::standardFolderChooser();
    environment.activate = activateWindows;
    environment.quit = [this] { quit(); };
    NotePanelFactory factory = m_options.panelFactory;
    environment.makeNotePanel = [factory](const MatterContext &context, const std::optional<RecentNote> &note,
                                          const NotePanelPrefill &prefill, AppDelegate::SaveCompletion completion,
                                          bool takeKeyboard) {
        NoteCreationWindowController::Services services;
        services.panelFactory = factory;
        auto controller = std::make_unique<NoteCreationWindowController>(services);
        controller->show(context, note, prefill, std::move(completion), takeKeyboard);
        return std::make_unique<WindowControllerPanelHandle>(std::move(controller));
    };
    m_delegate = std::make_unique<AppDelegate>(std::move(environment));
    connect(m_delegate.get(), &AppDelegate::settingsWindowRequested, this, &ApplicationShell::settingsWindowRequested);

    // Links and the file-manager channel share one de-duplicator, so a request that arrives by both
    // is served once.
    m_deduplicator = std::make_unique<RequestDeduplicator>(30.0);
    m_router = std::make_unique<RequestRouter>(
        *m_delegate, *m_deduplicator,
        [](NewFileType kind) { return settings().enableNewFileMenu() && settings().enabledFileTypes().contains(kind); },
        Clock::system(), FileSystem::real());

    URLHandler::shared().configure(*m_router);
}

ApplicationShell::~ApplicationShell() = default;

void ApplicationShell::launch()
{
    // In every window of the application, from the tray menu's to the welcome guide's.
    new ReturnPressesFocusedButton(this);

    // 1. The tray and its menu.
    m_menu = std::make_unique<StatusMenu>();
    m_menu->setSettingsAvailable(
        isSignalConnected(QMetaMethod::fromSignal(&ApplicationShell::settingsWindowRequested)));
    m_menu->setWelcomeGuideAvailable(
        isSignalConnected(QMetaMethod::fromSignal(&ApplicationShell::welcomeGuideRequested)));
    connect(m_menu.get(), &StatusMenu::aboutToOpen, this, &ApplicationShell::rebuildStatusMenu);
    connectStatusMenu();
    m_statusItem = std::make_unique<StatusItem>(*m_menu,
                                                m_options.trayAvailable.value_or(StatusItem::systemTrayAvailable()));

    // 2. The file-manager channel, taking a request or a refusal left while the application was not
    // running.
    ExtensionCommunicator::shared().startListening(
        [this](const NoteRequest &request) { m_router->handleAnnouncedRequest(request); },
        [this] { m_router->handleFolderNameRefused(); });

    // The drafts of saves that the last run left while their notes moved into place (it ended,
    // or died, with a share holding them) are settled by what stands in those folders now, on a
    // thread of their own that nothing waits for: the share may still not answer.
    if (!OwnThreadRunner::startDetachedThread([] { DraftStore::shared().settleUnfinishedSaves(); }))
        qCWarning(lcShell, "No thread to settle the drafts of unfinished saves; they wait for the next start");

    // 3. The update badge.
    UpdateManager &updates = UpdateManager::shared();
    updates.setOnUpdateAvailabilityChanged(
        [item = m_statusItem.get()](bool available) { item->setUpdateAvailable(available); });
    m_statusItem->setUpdateAvailable(updates.updateAvailable());

    // 4. The global shortcut does what "New File Note" does.
    QPointer<AppDelegate> delegate(m_delegate.get());
    KeyboardShortcutManager::shared().configure([delegate] {
        if (delegate)
            delegate->newNoteFromFinder();
    });

    // 5. The taskbar presence and the search index follow their settings from now on.
    m_effects = std::make_unique<ShellSettingsEffects>(*m_statusItem, SpotlightIndexer::shared(),
                                                       RecentNotesManager::shared(), settings());
    settings().setTaskbarPresenceController(m_effects.get());
    settings().setSearchIndexMaintainer(m_effects.get());
    SpotlightIndexer::onSharedIndexStartedAfresh([shell = QPointer<ApplicationShell>(this)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shell] {
                if (shell)
                    shell->refillSearchIndex();
            },
            Qt::QueuedConnection);
    });
    m_statusItem->setShowsInTaskbar(settings().showDockIcon());

    // 6. The desktop's own search reaches saved notes and the indexed matters.
    DesktopSearchService::Environment search;
    search.search = [](const QString &text, int limit, DesktopSearchService::Answer<FileNoteEntity> done) {
        SpotlightIndexer::shared().searchLater(text, limit, std::move(done));
    };
    search.activate = [this, delegate](const QString &identifier) {
        if (!delegate)
            return;
        NoteSearchContinuation::Environment opening;
        opening.openFile = [](const QUrl &file) { return Workspace::system().open(file); };
        opening.revealFile = [](const QUrl &file) { Workspace::system().reveal(file); };
        opening.revealFolder = [](const QUrl &folder) { Workspace::system().open(folder); };
        opening.showFailureToast = [](const QString &message) {
            NotificationWindowController::shared().show(message, std::nullopt, false, {}, std::nullopt);
        };
        NoteSearchContinuation::continueSearchResultLater(
            identifier, opening,
            [](const QString &path, std::function<void(bool)> done) {
                SpotlightIndexer::shared().isIndexedNoteLater(QUrl::fromLocalFile(path), std::move(done));
            },
            this);
    };
    auto matters = std::make_shared<MatterIndexReader>(IntentEnvironment::live().matterIndex);
    search.searchMatters = [matters](const QString &text, int limit, DesktopSearchService::Answer<MatterEntity> done) {
        matters->searchLater(text, limit, std::move(done));
    };
    search.findMatter = [matters](const QString &identifier,
                                  std::function<void(const std::optional<MatterEntity> &)> done) {
        matters->matterLater(identifier, std::move(done));
    };
    search.openMatter = [delegate](const QUrl &folder) {
        if (delegate)
            delegate->openNotePanelForFolder(folder);
    };
    search.launchSearch = [delegate](const QStringList &) {
        if (delegate)
            delegate->showFolderPicker(std::nullopt, {});
    };
    m_search = std::make_unique<DesktopSearchService>(search);
    m_search->registerOn(QDBusConnection::sessionBus());

    // 7. The welcome guide at the first launch.
    if (!settings().hasCompletedOnboarding())
        emit welcomeGuideRequested();
}

void ApplicationShell::connectStatusMenu()
{
    StatusMenu *menu = m_menu.get();
    AppDelegate *delegate = m_delegate.get();
    connect(menu, &StatusMenu::newFileNoteRequested, delegate, &AppDelegate::newFileNote);
    connect(menu, &StatusMenu::openRecentNoteFileRequested, delegate, &AppDelegate::openRecentNoteFile);
    connect(menu, &StatusMenu::editRecentNoteRequested, delegate, &AppDelegate::openRecentNote);
    connect(menu, &StatusMenu::revealRecentNoteRequested, delegate, &AppDelegate::revealRecentNote);
    connect(menu, &StatusMenu::newNoteInRecentMatterRequested, delegate, &AppDelegate::newNoteInRecentMatter);
    connect(menu, &StatusMenu::clearRecentNotesRequested, delegate, &AppDelegate::clearRecentNotes);
    connect(menu, &StatusMenu::openDraftRequested, delegate, &AppDelegate::openDraft);
    connect(menu, &StatusMenu::settingsRequested, this, &ApplicationShell::settingsWindowRequested);
    connect(menu, &StatusMenu::welcomeGuideRequested, this, &ApplicationShell::welcomeGuideRequested);
    connect(menu, &StatusMenu::aboutRequested, this, [] {
        activateWindows();
        QMessageBox::about(nullptr, tr("About Quillane"),
                           tr("<b>Quillane</b> %1<br>File notes for client folders.")
                               .arg(QCoreApplication::applicationVersion().toHtmlEscaped()));
    });
    connect(menu, &StatusMenu::updateCheckRequested, this, [] { UpdateManager::shared().checkForUpdates(); });
    connect(menu, &StatusMenu::feedbackRequested, delegate, &AppDelegate::sendFeedback);
    connect(menu, &StatusMenu::quitRequested, delegate, &AppDelegate::quit);
}

// A damaged or foreign index file was set aside: the new one is filled from the notes and matters on disk,
// as when indexing is turned on and at every start.
void ApplicationShell::refillSearchIndex()
{
    if (settings().spotlightIndexingEnabled()) {
        const auto present = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
        m_effects->reindexRecentNotes(present(settings().authorName()), present(settings().firmName()));
    }
    MatterQuery::reindexAllOnOwnThread(IntentEnvironment::live());
}

void ApplicationShell::rebuildStatusMenu()
{
    StatusMenu::Contents contents;
    contents.recentNotes = RecentNotesManager::shared().load();
    contents.resolverConfiguration = MatterContextResolver::Configuration(settings());
    contents.drafts = DraftStore::shared().allDrafts();
    contents.timeFormat = settings().timeFormat();
    contents.patternType = settings().industryProfile().parsingPattern.patternType;
    contents.now = Clock::system().now();
    contents.newNoteShortcut = StatusMenu::newNoteKeySequence(settings().keyboardShortcutKey(),
                                                              settings().keyboardShortcutModifiers(),
                                                              KeyboardShortcutManager::shared().status());
    m_menu->rebuild(contents);

    // Ask the file manager what it shows without waiting for it; the answer names the folder under
    // "New File Note" and is used by that item for the next 10 seconds.
    QPointer<StatusMenu> menu(m_menu.get());
    QPointer<AppDelegate> delegate(m_delegate.get());
    m_delegate->setMenuFinderTarget(std::nullopt);
    FinderIntegration::shared().currentTarget(
        false, m_menu.get(), [menu, delegate](std::optional<FinderTarget> target) {
            if (!menu || !delegate)
                return;
            delegate->setMenuFinderTarget(target);
            const std::optional<QUrl> folder = target ? AppDelegate::folderNamedBy(*target) : std::nullopt;
            menu->setNewNoteFolder(folder ? std::optional<QString>(QFileInfo(folder->toLocalFile()).fileName())
                                          : std::nullopt);
        });
}

void ApplicationShell::handleURL(const QString &url)
{
    URLHandler::shared().handle(url);
}

std::optional<QString> ApplicationShell::newNoteForItems(const QStringList &paths)
{
    QList<QUrl> items;
    for (const QString &path : paths)
        items.append(QUrl::fromLocalFile(path));
    const std::optional<QString> error = m_router->createFileNoteFromService(items);
    if (!error)
        qCInfo(lcShell, "Note asked for folder %s", qUtf8Printable(logging::privatePath(paths.value(0))));
    return error;
}

void ApplicationShell::reportFolderNotFound()
{
    m_delegate->reportFolderNotFound();
}

void ApplicationShell::reportFolderNameRefused()
{
    m_delegate->reportFolderNameRefused();
}

void ApplicationShell::reopen()
{
    qCInfo(lcShell, "Reopened");
    if (!settings().showDockIcon())
        return;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != m_statusItem->window())
            return;
    }
    m_delegate->showFolderPicker(std::nullopt, {});
}

void ApplicationShell::quit()
{
    // QCoreApplication::quit() would ask every window to close first and give up at the first that
    // refuses: the settings window and the welcome guide hide instead of closing, and a panel
    // refuses while it saves. What the panel holds is kept on the way out instead (prepareToQuit,
    // from aboutToQuit), so nothing needs the windows' consent.
    if (!std::exchange(m_quitting, true))
        QCoreApplication::exit(0);
}

void ApplicationShell::prepareToQuit()
{
    m_delegate->flushOpenDraft();
}

void ApplicationShell::terminate()
{
    // A save moving a note's files in gets a few seconds; one held by a share that stopped
    // answering is left behind on its thread, with its draft kept. What the saves answered is
    // applied, and the drafts they settle are on disk, before the process ends.
    RunningSaves::shared().finishOrLeaveBehind(QDeadlineTimer(RunningSaves::kEndingGraceMs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    DraftStore::shared().waitForQueuedWork();

    KeyboardShortcutManager::shared().tearDown();
    ExtensionCommunicator::shared().stopListening();
    BookmarkStore::shared().stopAllAccess();
    if (m_search)
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(DesktopSearchService::objectPath));
    // The application waits for the pool as it ends, with its event loop stopped. Work there may be
    // waiting for this thread to answer (the matters' index reads the settings here): it is
    // answered while the pool is waited for, or neither would ever end.
    QThreadPool *pool = QThreadPool::globalInstance();
    while (!pool->waitForDone(20))
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace quillane
