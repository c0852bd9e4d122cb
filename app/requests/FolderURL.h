#pragma once

#include "platform/core/FileSystem.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

// Folder helpers shared by every road that brings a folder in from outside: the file manager, URLs,
// the D-Bus service entry and the intents.
namespace FolderURL {

// The local path of a file URL, standardised; empty for a URL that is not a local file. One helper
// for every part of the application (platform/core/FileSystem.h).
using quillane::standardizedPath;

// The folder a note for what the user pointed at belongs to: an existing file gives its parent
// folder, which is not tested; a folder, or a path that is not there, stays as it is.
QUrl resolvedFolder(const QUrl &url, FileSystem &fs = FileSystem::real());

// Whether `child` lies inside `parent` or is `parent` itself. When the child exists, the two paths
// with every link resolved decide, so a link inside the matters folder can't lead out of it. Otherwise
// the standardised paths are compared as text, with case ("/M/AB" is not inside "/M/A").
bool isContained(const QUrl &child, const QUrl &parent, FileSystem &fs = FileSystem::real());

// Whether the path holds a control character (NUL, a line break, a tab, NEL...).
inline bool holdsControlCharacter(const QString &path)
{
    for (QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Paths that come from other programs: only an absolute path free of control characters (NUL
// included) can name a folder the user chose.
inline bool isAcceptableFolderPath(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && !holdsControlCharacter(path);
}

// The path with every link resolved, when it is acceptable and names an existing folder.
std::optional<QString> canonicalExistingFolder(const QString &path, FileSystem &fs = FileSystem::real());

} // namespace FolderURL

} // namespace quillane
