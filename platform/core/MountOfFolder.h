#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quillane {

// Which mounted file system a folder leads to, its links followed where that can't wait on a
// share: a link is read only on a disk of this computer (a file system the kernel's table names as
// a local one), so a link in the local matters folder that leads onto a share counts as the
// share's, while nothing on a share, nor a share's own mount point, is ever looked at.
class MountOfFolder
{
public:
    // Reads the link at `path`: its target, or nothing when `path` is no link (or can't be read).
    using LinkReader = std::function<std::optional<QString>(const QString &path)>;

    // The mount point the absolute `path` leads to, with this process's mount table and links.
    static QString of(const QString &path);
    // The same from a table in /proc/self/mountinfo's form and the links `readLink` tells.
    static QString of(const QString &path, const QByteArray &mountinfo, const LinkReader &readLink);
};

} // namespace quillane
