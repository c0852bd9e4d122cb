#include "app/requests/LaunchRequest.h"

#include "platform/core/LocalFileURI.h"
#include "platform/core/Utf8.h"

#include <optional>
#include <vector>

namespace quillane {

namespace {

// Separators doubled, "." and ".." taken out of an absolute path; a ".." above the root is kept,
// so that such a path names no folder rather than the root.
std::string cleanAbsolutePath(std::string_view path)
{
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos)
            slash = path.size();
        const std::string_view name = path.substr(start, slash - start);
        if (name == "..") {
            if (!names.empty() && names.back() != "..")
                names.pop_back();
            else
                names.push_back(name);
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = slash + 1;
    }
    if (names.empty())
        return "/";
    std::string clean;
    for (const std::string_view name : names) {
        clean.push_back('/');
        clean.append(name);
    }
    return clean;
}

// The item's absolute clean path, whatever bytes it holds; empty when the argument names no local item.
std::string anyLocalPath(std::string_view argument, std::string_view workingDirectory)
{
    if (argument.empty())
        return {};
    std::string path;
    if (argument.find("://") != std::string_view::npos) {
        std::optional<std::string> local = LocalFileURI::path(argument);
        if (!local)
            return {};
        path = std::move(*local);
    } else if (argument.starts_with('/')) {
        path = argument;
    } else {
        if (!workingDirectory.starts_with('/'))
            return {};
        path.append(workingDirectory).append("/").append(argument);
    }
    return path.starts_with('/') ? cleanAbsolutePath(path) : std::string();
}

LaunchRequest::Refusal refusalOfPath(std::string_view path)
{
    return LocalFileURI::holdsControlCharacter(path) ? LaunchRequest::Refusal::controlCharacter
                                                     : LaunchRequest::Refusal::notText;
}

} // namespace

std::string LaunchRequest::localPath(std::string_view argument, std::string_view workingDirectory)
{
    std::string path = anyLocalPath(argument, workingDirectory);
    return LocalFileURI::isCarriable(path) ? path : std::string();
}

std::optional<LaunchRequest::Refusal> LaunchRequest::refusalOf(std::string_view argument,
                                                               std::string_view workingDirectory)
{
    const std::string path = anyLocalPath(argument, workingDirectory);
    if (path.empty() || LocalFileURI::isCarriable(path))
        return std::nullopt;
    return refusalOfPath(path);
}

LaunchRequest LaunchRequest::fromArguments(const std::vector<std::string> &arguments, std::string_view workingDirectory)
{
    LaunchRequest request;
    bool refused = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &arg = arguments[i];
        if (arg.empty() || arg == "--")
            continue;
        if (LocalFileURI::startsWithIgnoringCase(arg, "quillane:")) {
            if (request.url.empty())
                request.url = utf8::valid(arg);
            continue;
        }
        if (refused)
            continue;
        std::string path = anyLocalPath(arg, workingDirectory);
        if (path.empty())
            continue;
        // Made into text, a name that isn't UTF-8 would become another name, and one holding a NUL
        // would be cut short on the bus: either names another folder, maybe one that exists. The
        // instance takes a name with any control character for none, and would say no folder was
        // given. The note is for the first item, so when that one can't be carried the launch is
        // refused, saying why.
        if (LocalFileURI::isCarriable(path)) {
            request.items.push_back(std::move(path));
        } else if (request.items.empty()) {
            refused = true;
            request.refusal = refusalOfPath(path);
        }
    }
    if (!request.url.empty()) {
        request.kind = Kind::url;
        request.items.clear();
    } else if (refused) {
        request.kind = Kind::refused;
        request.items.clear();
    } else if (!request.items.empty()) {
        request.kind = Kind::items;
    }
    return request;
}

} // namespace quillane
