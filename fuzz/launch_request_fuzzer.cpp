// Feeds arbitrary command-line arguments to the launch request, as the desktop or another program
// may pass them, as bytes. Every item it yields is an absolute clean path of valid UTF-8 without a
// control character (the bus takes nothing else, and would cut a NUL), a launch whose first item
// isn't one is refused with no item, and a file URI naming another computer never becomes a local
// path. The input's first line is a host, the rest one argument.
#include "app/requests/LaunchRequest.h"
#include "fuzz/FuzzCheck.h"
#include "platform/core/LocalFileURI.h"
#include "platform/core/Utf8.h"

#include <QDir>
#include <QUrl>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace quillane;

namespace {

constexpr const char *kWorkingDirectory = "/work";

void checkItem(const std::string &path)
{
    const QString text = QString::fromStdString(path);
    check(path.starts_with('/') && QDir::cleanPath(text) == text && utf8::valid(path) == path
          && LocalFileURI::isCarriable(path));
}

void checkPath(const std::string &argument)
{
    const std::string path = LaunchRequest::localPath(argument, kWorkingDirectory);
    if (!path.empty())
        checkItem(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As the command line gives them: any bytes but NUL.
    std::string input(reinterpret_cast<const char *>(data), size);
    input = input.substr(0, input.find('\0'));
    const std::size_t newline = input.find('\n');
    const std::string host = newline == std::string::npos ? std::string() : input.substr(0, newline);
    const std::string rest = newline == std::string::npos ? input : input.substr(newline + 1);

    checkPath(input);
    checkPath(rest);
    const std::string fileURI = "file://" + host + '/' + rest;
    checkPath(fileURI);
    const QUrl url(QString::fromStdString(fileURI), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        check(LaunchRequest::localPath(fileURI, kWorkingDirectory).empty());

    const LaunchRequest request = LaunchRequest::fromArguments({"quillane", rest, fileURI}, kWorkingDirectory);
    for (const std::string &item : request.items)
        checkItem(item);
    check(request.kind != LaunchRequest::Kind::refused || request.items.empty());
    return 0;
}
