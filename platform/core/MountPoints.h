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

    // The mount point of the file system an absolute `path` leads to, its links followed while they
    // lie on a local disk (or in memory): each name is looked at with lstat and readlink only once
    // the table says it lies on such a file system. The walk stops at the first name on any other
    // file system (a network share, a FUSE mount, an automount) and gives that mount point without
    // looking at anything on it. Past 40 links, the mount point `path` lies on by its name.
    static QString reachedBy(const QString &path);
    // The same with the mounts taken from a table in /proc/self/mountinfo's form; the names on the
    // local file systems it lists are still looked at on this machine.
    static QString reachedBy(const QString &path, const QByteArray &mountinfo);
};

} // namespace quillane
