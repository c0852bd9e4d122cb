#include "platform/core/MountPoints.h"

#include <QFile>
#include <QList>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <vector>

namespace quillane {

namespace {

struct Mount
{
    QByteArray point;
    QByteArray type;
};

// The kernel writes a blank, a tab, a line break and a backslash in a mount point as "\ooo".
QByteArray unescaped(const QByteArray &field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2])
            && isOctal(field[i + 3])) {
            bytes.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            bytes.append(field[i]);
        }
    }
    return bytes;
}

// "36 35 98:0 /root /mount/point options [optional fields] - type source options": the mount point
// is the fifth field, the type the first after the lone "-".
std::vector<Mount> mountsIn(const QByteArray &mountinfo)
{
    std::vector<Mount> mounts;
    for (const QByteArray &line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const qsizetype dash = fields.indexOf(QByteArrayLiteral("-"), 5);
        mounts.push_back(
            {unescaped(fields.at(4)), dash >= 0 && dash + 1 < fields.size() ? fields.at(dash + 1) : QByteArray()});
    }
    return mounts;
}

std::vector<Mount> currentMounts()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    return table.open(QIODevice::ReadOnly) ? mountsIn(table.readAll()) : std::vector<Mount>{};
}

bool liesOn(const QByteArray &path, const QByteArray &mountPoint)
{
    if (mountPoint == "/")
        return true;
    return path == mountPoint || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == '/');
}

// The deepest mount that holds `path` by its name; of two on the same point the later, mounted over
// the earlier, is the one seen. The root with no type when the table names none.
Mount mountOf(const QByteArray &path, const std::vector<Mount> &mounts)
{
    Mount found{QByteArrayLiteral("/"), QByteArray()};
    for (const Mount &mount : mounts)
        if (mount.point.size() >= found.point.size() && liesOn(path, mount.point))
            found = mount;
    return found;
}

// The file systems whose names answer from this machine's own disks or memory. Any other type, one
// unknown here among them, may wait on a server: nothing on it is looked at.
bool isLocal(const QByteArray &type)
{
    static const QSet<QByteArray> local{
        "ext2",   "ext3",    "ext4",     "xfs",   "btrfs",   "f2fs",     "jfs",   "reiserfs",
        "nilfs2", "zfs",     "bcachefs", "vfat",  "msdos",   "exfat",    "ntfs3", "hfsplus",
        "udf",    "iso9660", "tmpfs",    "ramfs", "overlay", "squashfs", "erofs", "ecryptfs",
    };
    return local.contains(type);
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? "/" + name : folder + '/' + name;
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

std::deque<QByteArray> namesOf(const QByteArray &path)
{
    std::deque<QByteArray> names;
    for (const QByteArray &name : path.split('/'))
        if (!name.isEmpty() && name != ".")
            names.push_back(name);
    return names;
}

QByteArray linkTarget(const QByteArray &path)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    return target;
}

QString reached(const QByteArray &path, const std::vector<Mount> &mounts)
{
    constexpr int maxLinks = 40;
    std::deque<QByteArray> pending = namesOf(path);
    QByteArray resolved = "/";
    int links = 0;
    while (!pending.empty()) {
        const QByteArray name = pending.front();
        pending.pop_front();
        if (name == "..") {
            // `resolved` holds no link, so its parent by name is the folder's own.
            resolved = parentOf(resolved);
            continue;
        }
        const QByteArray candidate = joined(resolved, name);
        const Mount mount = mountOf(candidate, mounts);
        if (!isLocal(mount.type))
            return QFile::decodeName(mount.point);
        struct stat st;
        // Nothing can be mounted beneath a name that isn't there (or can't be looked into).
        if (::lstat(candidate.constData(), &st) != 0)
            return QFile::decodeName(mount.point);
        if (!S_ISLNK(st.st_mode)) {
            resolved = candidate;
            continue;
        }
        const QByteArray target = linkTarget(candidate);
        if (++links > maxLinks || target.isEmpty())
            return QFile::decodeName(mountOf(path, mounts).point);
        // A link's target is read from the folder that holds the link; an absolute one from the root.
        if (target.startsWith('/'))
            resolved = "/";
        const std::deque<QByteArray> names = namesOf(target);
        pending.insert(pending.begin(), names.begin(), names.end());
    }
    return QFile::decodeName(mountOf(resolved, mounts).point);
}

} // namespace

QString MountPoints::of(const QString &path)
{
    return QFile::decodeName(mountOf(QFile::encodeName(path), currentMounts()).point);
}

QString MountPoints::of(const QString &path, const QByteArray &mountinfo)
{
    return QFile::decodeName(mountOf(QFile::encodeName(path), mountsIn(mountinfo)).point);
}

QString MountPoints::reachedBy(const QString &path)
{
    return reached(QFile::encodeName(path), currentMounts());
}

QString MountPoints::reachedBy(const QString &path, const QByteArray &mountinfo)
{
    return reached(QFile::encodeName(path), mountsIn(mountinfo));
}

} // namespace quillane
