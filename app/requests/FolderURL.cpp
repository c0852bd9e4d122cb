#include "app/requests/FolderURL.h"

namespace quillane::FolderURL {

namespace {

// Whether `child` is `parent` or lies below it, both already standardised.
bool pathIsInside(const QString &child, const QString &parent)
{
    if (child.isEmpty() || parent.isEmpty())
        return false;
    if (child == parent)
        return true;
    const QString prefix = parent == QLatin1String("/") ? parent : parent + QLatin1Char('/');
    return child.startsWith(prefix);
}

QString parentPath(const QString &standardized)
{
    const qsizetype slash = standardized.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return standardized.left(slash);
}

} // namespace

QUrl resolvedFolder(const QUrl &url, FileSystem &fs)
{
    const QString path = standardizedPath(url);
    if (path.isEmpty())
        return url;
    // Linux has no folders that the file manager shows as single documents, so every existing
    // folder is a folder here. Only an item that is there belongs to its parent: a name that is
    // not there stays as it is, so the caller says it can't find it instead of starting a note in
    // the folder above, which may well be the whole matters folder or wherever a launch ran.
    const FileInfo info = fs.stat(path, true);
    if (!info.exists || info.isDirectory)
        return url;
    return QUrl::fromLocalFile(parentPath(path));
}

bool isContained(const QUrl &child, const QUrl &parent, FileSystem &fs)
{
    const QString childPath = standardizedPath(child);
    const QString parentPathText = standardizedPath(parent);
    if (childPath.isEmpty() || parentPathText.isEmpty())
        return false;
    // Where the child exists, where it really is decides: a link inside the parent may lead out of
    // it, and a matters folder reached through a link still holds its folders.
    const std::optional<QString> childCanonical = fs.canonicalPath(childPath);
    if (!childCanonical)
        return pathIsInside(childPath, parentPathText);
    const std::optional<QString> parentCanonical = fs.canonicalPath(parentPathText);
    return parentCanonical && pathIsInside(*childCanonical, *parentCanonical);
}

std::optional<QString> canonicalExistingFolder(const QString &path, FileSystem &fs)
{
    if (!isAcceptableFolderPath(path))
        return std::nullopt;
    const std::optional<QString> canonical = fs.canonicalPath(path);
    if (!canonical)
        return std::nullopt;
    const FileInfo info = fs.stat(*canonical, true);
    if (!info.exists || !info.isDirectory)
        return std::nullopt;
    return canonical;
}

} // namespace quillane::FolderURL
