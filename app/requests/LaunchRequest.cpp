#include "app/requests/LaunchRequest.h"

#include <QDir>
#include <QUrl>

namespace quillane {

QString LaunchRequest::localPath(const QString &argument, const QString &workingDirectory)
{
    if (argument.isEmpty())
        return {};
    if (argument.contains(QLatin1String("://"))) {
        const QUrl url(argument, QUrl::StrictMode);
        return url.isValid() && url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
    }
    return QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument));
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
