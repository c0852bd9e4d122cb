// Quillane's entry. The first launch holds the instance lock, owns the session-bus name and stays;
// every later launch hands its link or folder to it and exits. A later launch never needs a display:
// it decides and forwards before any GUI exists.

#include "app/assistant/NoteAssistant.h"
#include "app/desktop/DesktopIntegration.h"
#include "app/desktop/FinderIntegration.h"
#include "app/desktop/LoginItemManager.h"
#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentsService.h"
#include "app/intents/MatterQuery.h"
#include "app/onboarding/OnboardingPresenter.h"
#include "app/panel/NotePanelContent.h"
#include "app/panel/NotePanelWarmUp.h"
#include "app/requests/LaunchCommandLine.h"
#include "app/requests/LaunchHandOver.h"
#include "app/requests/LaunchRequest.h"
#include "app/requests/URLHandler.h"
#include "app/settings-window/FolderTestView.h"
#include "app/settings-window/NoteAssistantStatus.h"
#include "app/settings-window/SettingsServices.h"
#include "app/settings-window/SettingsWindowController.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationShell.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"
#include "app/storage/UnfinishedSaves.h"
#include "platform/core/EnglishPluralForms.h"
#include "platform/core/HeapTuning.h"
#include "platform/core/Logging.h"
#include "platform/core/PartLoader.h"
#include "platform/core/QuitSignals.h"
#include "platform/core/RunInBackground.h"
#include "platform/desktop/InstanceLock.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/SingleInstanceClient.h"
#include "platform/desktop/X11SessionPlatform.h"
#include "platform/spelling/EnchantConfigFolder.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QLoggingCategory>
#include <QSessionManager>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

using namespace quillane;

namespace {

Q_LOGGING_CATEGORY(lcMain, "com.quillane.Quillane", QtInfoMsg)

// The names and version every Quillane process goes by.
void describeApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quillane"));
    QCoreApplication::setApplicationName(QStringLiteral("quillane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLANE_VERSION));
}

// What a later launch or the desktop hands over is served by the running application.
SingleInstanceService::Handlers instanceHandlers(ApplicationShell &shell)
{
    SingleInstanceService::Handlers handlers;
    handlers.handleURL = [&shell](const QString &url) { shell.handleURL(url); };
    handlers.reopen = [&shell] { shell.reopen(); };
    handlers.newNoteForItems = [&shell](const QStringList &paths) { return shell.newNoteForItems(paths); };
    handlers.folderNameRefused = [&shell] { shell.reportFolderNameRefused(); };
    return handlers;
}

// Files set aside by a save that a crash or power cut interrupted come back at start, in the
// folders notes were last saved to, and a note whose save the rescue finishes is recorded and indexed
// as that save would have done. Slow volumes may block, so this runs on a thread of its own,
// never the pool the panel's saves run on; a share that doesn't answer blocks it for good, so the
// quit doesn't wait for it either (a rescue cut short is taken up again at the next start). It
// only tries each folder's lock: a folder that a save holds is rescued by that save, and one that
// a stuck process holds by the next save into it, so the rescue never waits for a lock while later
// folders wait for it.
void rescueUnfinishedSaves()
{
    std::thread([] { UnfinishedSaves::finish(RecentNotesManager::shared(), SpotlightIndexer::shared()); }).detach();
}

// One pass over the desktop's files; the caller reads the settings on the main thread.
void integrateWithDesktop(const DesktopIntegration &integration, bool newFileMenu, const QSet<NewFileType> &kinds)
{
    const auto templates = DesktopIntegration::loadTemplates(QStringLiteral(":/quillane/data"));
    if (const auto entries = integration.installDesktopEntries(templates); entries.ok())
        integration.registerSchemeHandler();
    else
        qCWarning(lcMain, "Could not install the desktop entries: %s", qUtf8Printable(entries.error()));
    if (const auto linked = integration.linkCtl(); !linked.ok())
        qCWarning(lcMain, "Could not put quillanectl on the PATH: %s", qUtf8Printable(linked.error()));
    integration.installFileManagerActions(templates, newFileMenu, kinds);
}

void integrateWithDesktop()
{
    const AppSettings &settings = AppSettings::shared();
    integrateWithDesktop(DesktopIntegration::forUser(), settings.enableNewFileMenu(), settings.enabledFileTypes());
}

// The tray needs none of the desktop's files, and comparing (after an update, rewriting) a dozen of
// them holds up the start, so the start's pass runs on the pool. Should the file-manager settings
// change while it runs, the pass is made again with what they say now, after it.
void integrateWithDesktopInBackground(QObject *context)
{
    const AppSettings &settings = AppSettings::shared();
    const bool newFileMenu = settings.enableNewFileMenu();
    const QSet<NewFileType> kinds = settings.enabledFileTypes();
    runInBackground([integration = DesktopIntegration::forUser(), newFileMenu,
                     kinds] { integrateWithDesktop(integration, newFileMenu, kinds); },
                    context,
                    [newFileMenu, kinds] {
                        const AppSettings &now = AppSettings::shared();
                        if (now.enableNewFileMenu() != newFileMenu || now.enabledFileTypes() != kinds)
                            integrateWithDesktop();
                    });
}

// The welcome guide reaches the rest of the application only through these.
OnboardingServices welcomeGuideServices()
{
    OnboardingServices guideServices = OnboardingServices::standard();
    guideServices.openNotePanelForFolder = [](const QUrl &folder) {
        if (AppDelegate *delegate = AppDelegate::shared())
            delegate->openNotePanelForFolder(folder);
    };
    guideServices.setLaunchAtLogin = [](bool on) { return LoginItemManager::shared().setEnabled(on); };
    guideServices.loginItemStatus = [] { return LoginItemManager::shared().status(); };
    guideServices.checkFileManagerActions = [](QObject *context, std::function<void(bool)> done) {
        FinderIntegration::shared().checkExtensionEnabled(context, std::move(done));
    };
    guideServices.installFileManagerActions = [] { integrateWithDesktop(); };
    guideServices.checkFileManagerFolders = [](QObject *context, std::function<void(bool)> done) {
        FinderIntegration::shared().refreshAutomationStatus(
            context,
            [done = std::move(done)](FinderAutomationStatus s) { done(s == FinderAutomationStatus::granted); });
    };
    guideServices.makeFolderTest = [](QWidget *parent, const QString &title, const QString &prompt) -> QWidget * {
        return new FolderTestView(title, prompt, AppSettings::shared(), SettingsFileChooser::dialogs(), parent);
    };
    return guideServices;
}

} // namespace

int main(int argc, char **argv)
{
    const LaunchCommandLine line = LaunchCommandLine::parse(argc, argv);
    if (const std::optional<int> answered = line.answerWithoutRunning())
        return *answered;

    // The lock decides which launch is the running instance, with or without a bus; it is held
    // until this process ends.
    InstanceLock lock;
    // Its relative paths are taken against this launch's working folder.
    const LaunchRequest request = LaunchRequest::fromArguments(line.arguments,
                                                               QFile::encodeName(QDir::currentPath()).toStdString());
    if (lock.tryAcquire() == InstanceLock::State::heldElsewhere) {
        const std::optional<int> handed = LaunchHandOver::handOver(
            request, SingleInstanceClient(), LaunchHandOver::kStartingInstanceWait,
            [&lock] { return lock.tryAcquire() == InstanceLock::State::acquired; });
        if (handed)
            return *handed;
        // The instance was quitting and has ended: this launch is the next one, and holds the lock.
    }

    keepHeapBetweenNotes();
    // Started from a Wayland desktop (its entry, login, the bus or a terminal), this still runs on
    // XWayland, where the global shortcut and the front-window test work.
    X11SessionPlatform::applyToThisProcess();
    // Before the application's threads start, which read the environment.
    EnchantConfigFolder::pin();
    QApplication app(argc, argv);
    qCInfo(lcMain, "Running on the %s platform", qUtf8Printable(QGuiApplication::platformName()));
    EnglishPluralForms::install();
    describeApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quillane.Quillane"));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstanceService instance;
    if (!instance.claim()) {
        // A process that owns the name without the lock (an instance with another runtime folder).
        if (instance.busAvailable())
            return LaunchHandOver::forward(request, SingleInstanceClient());
        qCWarning(lcMain, "Running without the session bus: later launches can't hand this one their requests");
    }

    // A logout or a closing terminal ends the program through these; they are served like the
    // tray's Quit once the shell exists.
    QuitSignals quitSignals({SIGTERM, SIGHUP});

    // The settings window shows the real assistant's state and its model servers; the assistant,
    // and the model-server part it runs on, are made when the window first asks.
    std::unique_ptr<NoteAssistantStatus> assistantStatus;
    AssistantStatusSource::setShared([&assistantStatus]() -> AssistantStatusSource * {
        assistantStatus = std::make_unique<NoteAssistantStatus>(NoteAssistant::shared(), AppSettings::shared());
        return assistantStatus.get();
    });

    // The welcome guide is made when it is first shown: its services read the desktop's
    // accessibility settings, which start GSettings and its threads.
    std::unique_ptr<OnboardingPresenter> onboarding;

    // The PDF writer is a part loaded on first use. It loads with the first panel, on a worker thread
    // as that panel's dictionary does, so the save the panel ends with finds it loaded, while an
    // application that only waits in the tray never maps it and the libraries behind it.
    ApplicationShell shell(
        {.panelFactory = [content = NotePanelContent::factory(&SettingsWindowController::showNotePanelSettings,
                                                              &SettingsWindowController::showAssistantSettings)](
                             const std::optional<RecentNote> &editingNote, NotePanelSession &session) {
            static bool writerLoading = false;
            if (!std::exchange(writerLoading, true))
                PartLoader::preloadInBackground({QStringLiteral("pdf")});
            return content(editingNote, session);
        }});
    QObject::connect(&shell, &ApplicationShell::settingsWindowRequested, &shell,
                     [] { SettingsWindowController::shared().show(); });
    QObject::connect(&shell, &ApplicationShell::welcomeGuideRequested, &shell, [&onboarding] {
        if (!onboarding)
            onboarding = std::make_unique<OnboardingPresenter>(welcomeGuideServices());
        onboarding->showOnboarding();
    });
    instance.setHandlers(instanceHandlers(shell));

    // Scripts and launchers reach the intents on the instance's name; the delegate presents the
    // panel for them.
    IntentEnvironment::setLivePresenter(&shell.delegate());
    IntentEnvironment::setLiveFinderTarget([] { return FinderIntegration::shared().currentTargetNow(false); });
    IntentsService intents(IntentEnvironment::live());
    if (instance.busAvailable())
        intents.registerOn(QDBusConnection::sessionBus());
    MatterQuery::reindexAllOnOwnThread(IntentEnvironment::live());

    shell.launch();
    // What only the first note panel would pay before it shows is paid while the application is
    // idle; what it can get on a worker thread once shown (the dictionary, the PDF writer) is not.
    NotePanelWarmUp::whenIdle();

    // Quits as the tray's Quit does: the draft written and a running save waited for, on the way
    // out below.
    QObject::connect(&quitSignals, &QuitSignals::received, &shell, [&shell](int) { shell.quit(); });
#ifndef QT_NO_SESSIONMANAGER
    // The session is about to end: what the panel holds is written now, in case the end that
    // follows is not an orderly one.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&shell](QSessionManager &) { shell.prepareToQuit(); });
#endif

    // The desktop's files once the event loop runs, behind the tray.
    QTimer::singleShot(0, &app, [&app] { integrateWithDesktopInBackground(&app); });

    // Only once every service of this instance is on the bus, so that a start after a crash
    // answers at once however long the rescue takes.
    QTimer::singleShot(0, &app, [] { rescueUnfinishedSaves(); });

    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&shell] {
        shell.prepareToQuit();
        shell.terminate();
        IntentEnvironment::setLivePresenter(nullptr);
        AssistantStatusSource::setShared(nullptr);
    });

    // What this launch was given is served like a forwarded request, once the event loop runs.
    QTimer::singleShot(0, &app, [request, &shell] {
        if (request.kind == LaunchRequest::Kind::url) {
            shell.handleURL(QString::fromStdString(request.url));
        } else if (request.kind == LaunchRequest::Kind::items) {
            QStringList items;
            for (const std::string &item : request.items)
                items.append(QString::fromStdString(item));
            shell.newNoteForItems(items);
        } else if (request.kind == LaunchRequest::Kind::refused) {
            if (request.refusal == LaunchRequest::Refusal::controlCharacter)
                shell.reportFolderNameRefused();
            else
                shell.reportFolderNotFound();
        }
    });
    return app.exec();
}
