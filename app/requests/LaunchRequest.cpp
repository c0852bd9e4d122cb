#include "app/requests/LaunchRequest.h"

#include "platform/core/LocalFileURI.h"

#include <vector>
#include <optional>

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

} // namespace

std::string LaunchRequest::localPath(std::string_view argument, std::string_view workingDirectory)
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

LaunchRequest LaunchRequest::fromArguments(const std::vector<std::string> &arguments, std::string_view workingDirectory)
{
    LaunchRequest request;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &arg = arguments[i];
        if (arg.empty() || arg == "--")
            continue;
        if (LocalFileURI::startsWithIgnoringCase(arg, "quillane:")) {
            if (request.url.empty())
                request.url = arg;
            continue;
        }
        if (std::string path = localPath(arg, workingDirectory); !path.empty())
            request.items.push_back(std::move(path));
    }
    if (!request.url.empty()) {
        request.kind = Kind::url;
        request.items.clear();
    } else if (!request.items.empty()) {
        request.kind = Kind::items;
    }
    return request;
}

} // namespace quillane
