#include "app/requests/LaunchRequest.h"

#include <QDir>
#include <QUrl>

namespace quillane {

namespace {

// Only a path on this computer can be opened: a file URI naming another host is a share that the
// path alone would send to some local folder of the same name.
bool namesThisComputer(const QUrl &url)
{
    const QString host = url.host();
    return host.isEmpty() || host == QLatin1String("localhost");
}

} // namespace

QString LaunchRequest::localPath(const QString &argument, const QString &workingDirectory)
{
    if (argument.isEmpty())
        return {};
    QString path;
    if (argument.contains(QLatin1String("://"))) {
        const QUrl url(argument, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || !namesThisComputer(url))
            return {};
        path = url.path(QUrl::FullyDecoded);
    } else if (argument.startsWith(QLatin1Char('/'))) {
        path = argument;
    } else {
        if (!workingDirectory.startsWith(QLatin1Char('/')))
            return {};
        // Joined by hand: QDir takes a name starting with ":" for a built-in resource and would
        // leave it as it is.
        path = workingDirectory + QLatin1Char('/') + argument;
    }
    path = QDir::cleanPath(path);
    return path.startsWith(QLatin1Char('/')) ? path : QString();
}

LaunchRequest LaunchRequest::fromArguments(const QStringList &arguments, const QString &workingDirectory)
{
    LaunchRequest request;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg.isEmpty() || arg == QLatin1String("--"))
            continue;
        if (arg.startsWith(QLatin1String("quillane:"), Qt::CaseInsensitive)) {
            if (request.url.isEmpty())
                request.url = arg;
            continue;
        }
        if (const QString path = localPath(arg, workingDirectory); !path.isEmpty())
            request.items.append(path);
    }
    if (!request.url.isEmpty()) {
        request.kind = Kind::url;
        request.items.clear();
    } else if (!request.items.isEmpty()) {
        request.kind = Kind::items;
    }
    return request;
}

} // namespace quillane
