#include "app/requests/LaunchHandOver.h"

#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <cstdio>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcLaunch, "com.quillane.Quillane", QtInfoMsg)
}

void LaunchHandOver::describeApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quillane"));
    QCoreApplication::setApplicationName(QStringLiteral("quillane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLANE_VERSION));
}

int LaunchHandOver::forward(const LaunchRequest &request, const SingleInstanceClient &client)
{
    Result<void, QString> result;
    switch (request.kind) {
    case LaunchRequest::Kind::url:
        result = client.handleURL(request.url);
        break;
    case LaunchRequest::Kind::items:
        result = client.newNoteForItems(request.items);
        break;
    case LaunchRequest::Kind::none:
        result = client.reopen();
        break;
    }
    if (!result.ok()) {
        qCWarning(lcLaunch, "Quillane is running but did not take the request: %s", qUtf8Printable(result.error()));
        return 1;
    }
    return 0;
}

int LaunchHandOver::handOver(int argc, char **argv, const QStringList &arguments)
{
    QCoreApplication core(argc, argv);
    describeApplication();
    const LaunchRequest request = LaunchRequest::fromArguments(arguments, QDir::currentPath());
    const SingleInstanceClient client;
    if (!client.busAvailable()) {
        std::fputs("quillane: Quillane is already running. Without a session bus this launch can't hand it "
                   "anything; use the Quillane that is running.\n",
                   stderr);
        return 1;
    }
    if (!client.waitForInstance(10000)) {
        std::fputs("quillane: Quillane is already running but does not answer on the session bus.\n", stderr);
        return 1;
    }
    return forward(request, client);
}

} // namespace quillane
