#pragma once

#include <QByteArray>
#include <QString>

namespace quillane {

// Which mounted file system a path lies on, told from the kernel's table of this process's mounts
// (/proc/self/mountinfo) alone: nothing on any of them is looked at, so a file system whose server
// stopped answering can't hold the answer.
class MountPoints
{
public:
    // The mount point of the file system an absolute, clean `path` lies on, judged by its name:
    // a link on the way into another file system is not followed. "/" when the table can't be read.
    static QString of(const QString &path);
    // The same from a table in /proc/self/mountinfo's form.
    static QString of(const QString &path, const QByteArray &mountinfo);
};

} // namespace quillane
