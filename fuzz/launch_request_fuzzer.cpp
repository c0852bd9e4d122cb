// Feeds arbitrary command-line arguments to the launch request, as the desktop or another program
// may pass them. Every item it yields is an absolute clean path, and a file URI naming another
// computer never becomes a local path. The input's first line is a host, the rest one argument.
#include "app/requests/LaunchRequest.h"

#include <QDir>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

using namespace quillane;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QString kWorkingDirectory = QStringLiteral("/work");

void checkPath(const QString &argument)
{
    const QString path = LaunchRequest::localPath(argument, kWorkingDirectory);
    check(path.isEmpty() || (path.startsWith(u'/') && QDir::cleanPath(path) == path));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = input.indexOf(u'\n');
    const QString host = newline < 0 ? QString() : input.left(newline);
    const QString rest = newline < 0 ? input : input.mid(newline + 1);

    checkPath(input);
    checkPath(rest);
    const QString fileURI = QStringLiteral("file://") + host + u'/' + rest;
    checkPath(fileURI);
    const QUrl url(fileURI, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        check(LaunchRequest::localPath(fileURI, kWorkingDirectory).isEmpty());

    const LaunchRequest request = LaunchRequest::fromArguments({QStringLiteral("quillane"), rest, fileURI},
                                                               kWorkingDirectory);
    for (const QString &item : request.items)
        check(item.startsWith(u'/') && QDir::cleanPath(item) == item);
    return 0;
}
