// Quillane's entry. The first launch owns the session-bus name and stays; every later launch hands
// its link or folder to it and exits.

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentsService.h"
#include "app/intents/MatterQuery.h"
#include "app/settings/AppSettings.h"
#include "app/shell/DesktopIntegration.h"
#include "app/requests/FolderURL.h"
#include "app/requests/LaunchRequest.h"
#include "app/shell/URLHandler.h"
#include "platform/core/HeapTuning.h"
#include "platform/core/Logging.h"
#include "platform/desktop/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QTimer>

using namespace quillane;

namespace {

Q_LOGGING_CATEGORY(lcMain, "com.quillane.Quillane", QtInfoMsg)

const char *outcomeName(URLHandler::Outcome::Kind kind)
{
    switch (kind) {
    case URLHandler::Outcome::Kind::extensionRequest: return "extensionRequest";
    case URLHandler::Outcome::Kind::newNote: return "newNote";
    case URLHandler::Outcome::Kind::rejected: break;
    }
    return "rejected";
}

// Until the tray application arrives, the instance checks what it is handed by the same rules it
// will act on, and says what it would do.
SingleInstanceService::Handlers instanceHandlers()
{
    SingleInstanceService::Handlers handlers;
    handlers.handleURL = [](const QString &url) {
        const URLHandler::Outcome outcome = URLHandler::shared().classify(url);
        qCInfo(lcMain, "Link classified as %s", outcomeName(outcome.kind));
    };
    handlers.reopen = [] { qCInfo(lcMain, "Reopened"); };
    handlers.newNoteForItems = [](const QStringList &paths) -> std::optional<QString> {
        for (const QString &path : paths) {
            if (!FolderURL::isAcceptableFolderPath(path))
                continue;
            const QUrl folder = FolderURL::resolvedFolder(QUrl::fromLocalFile(path));
            qCInfo(lcMain, "Note asked for folder %s",
                   qUtf8Printable(logging::privatePath(FolderURL::standardizedPath(folder))));
            return std::nullopt;
        }
        return QStringLiteral("No folder selected");
    };
    return handlers;
}

void integrateWithDesktop()
{
    const DesktopIntegration integration = DesktopIntegration::forUser();
    const auto templates = DesktopIntegration::loadTemplates(QStringLiteral(":/quillane/data"));
    if (const auto entries = integration.installDesktopEntries(templates); entries.ok())
        integration.registerSchemeHandler();
    else
        qCWarning(lcMain, "Could not install the desktop entries: %s", qUtf8Printable(entries.error()));
    const AppSettings &settings = AppSettings::shared();
    integration.installFileManagerActions(templates, settings.enableNewFileMenu(), settings.enabledFileTypes());
}

int forward(const LaunchRequest &request, const SingleInstanceClient &client)
{
    Result<void, QString> result;
    switch (request.kind) {
    case LaunchRequest::Kind::url: result = client.handleURL(request.url); break;
    case LaunchRequest::Kind::items: result = client.newNoteForItems(request.items); break;
    case LaunchRequest::Kind::none: result = client.reopen(); break;
    }
    if (!result.ok()) {
        qCWarning(lcMain, "Quillane is running but did not take the request: %s", qUtf8Printable(result.error()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    keepHeapBetweenNotes();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillane"));
    QCoreApplication::setApplicationName(QStringLiteral("quillane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quillane.Quillane"));
    QApplication::setQuitOnLastWindowClosed(false);

    const LaunchRequest request = LaunchRequest::fromArguments(app.arguments(), QDir::currentPath());

    SingleInstanceService instance;
    if (!instance.claim()) {
        if (instance.busAvailable())
            return forward(request, SingleInstanceClient());
        qCWarning(lcMain, "Running without the session bus: another launch can't reach this one");
    }

    instance.setHandlers(instanceHandlers());
    integrateWithDesktop();

    // Scripts and launchers reach the intents on the instance's name.
    IntentsService intents(IntentEnvironment::live());
    if (instance.busAvailable())
        intents.registerOn(QDBusConnection::sessionBus());
    QThreadPool::globalInstance()->start([] { MatterQuery(IntentEnvironment::live()).reindexAll(); });

    // What this launch was given is served like a forwarded request, once the event loop runs.
    QTimer::singleShot(0, &app, [request] {
        const auto handlers = instanceHandlers();
        if (request.kind == LaunchRequest::Kind::url)
            handlers.handleURL(request.url);
        else if (request.kind == LaunchRequest::Kind::items)
            handlers.newNoteForItems(request.items);
    });
    return app.exec();
}
