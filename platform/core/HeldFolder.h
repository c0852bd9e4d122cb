#pragma once

#include "platform/core/FileSystem.h"

#include <QString>

namespace quillane {

// A folder held open, for work that must stay inside that very folder. Its path reaches the folder
// through the open descriptor ("/proc/self/fd/<n>"), never through the folder's name: anyone who
// may write the folder around it can rename it away or put a link in its place, and a path through
// its name would then lead elsewhere. Only the last name of a path through it is looked up, so
// steps that never follow a last link (lstat, rename, unlink) never leave the folder.
class HeldFolder
{
public:
    // Takes over `fd`, an open folder; `info` is what fstat said of it.
    HeldFolder(int fd, const FileInfo &info);
    ~HeldFolder();
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    const QString &path() const { return m_path; }
    // The path of an entry of the folder.
    QString entry(const QString &name) const { return m_path + QLatin1Char('/') + name; }
    // The folder as it was opened: its owner and permissions among the rest.
    const FileInfo &info() const { return m_info; }

private:
    int m_fd = -1;
    FileInfo m_info;
    QString m_path;
};

} // namespace quillane
