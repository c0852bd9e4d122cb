#include "platform/core/MountOfFolder.h"

#include "platform/core/MountPoints.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <climits>
#include <unistd.h>

namespace quillane {

namespace {

// The kernel writes a blank, a tab, a line break and a backslash in a mount point as "\ooo".
QString unescapedMountField(const QByteArray &field)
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
    return QFile::decodeName(bytes);
}

// The file systems of a disk of this computer, which answer a link's reading at once. Any other
// (a network share, anything through FUSE, a type not known here) may stop answering.
bool isLocalDisk(const QByteArray &type)
{
    static const QSet<QByteArray> local{"ext2",  "ext3",  "ext4",    "xfs",     "btrfs",    "f2fs",     "jfs",
                                        "zfs",   "tmpfs", "ramfs",   "overlay", "squashfs", "iso9660",  "vfat",
                                        "exfat", "ntfs3", "hfsplus", "nilfs2",  "reiserfs", "bcachefs", "devtmpfs"};
    return local.contains(type);
}

// The type of the file system mounted last at `mountPoint` (a later mount hides an earlier one).
QByteArray typeOfMount(const QString &mountPoint, const QByteArray &mountinfo)
{
    QByteArray type;
    for (const QByteArray &line : mountinfo.split('\n')) {
        // "36 35 98:0 /root /mount/point options ... - type source options"
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 5 || separator < 0 || separator + 1 >= fields.size())
            continue;
        if (unescapedMountField(fields.at(4)) == mountPoint)
            type = fields.at(separator + 1);
    }
    return type;
}

std::optional<QString> readLinkOnDisk(const QString &path)
{
    char target[PATH_MAX];
    const QByteArray name = QFile::encodeName(path);
    const ssize_t length = ::readlink(name.constData(), target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target))
        return std::nullopt;
    return QFile::decodeName(QByteArray(target, length));
}

} // namespace

QString MountOfFolder::of(const QString &path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return MountPoints::of(QDir::cleanPath(path), QByteArray());
    return of(path, table.readAll(), &readLinkOnDisk);
}

QString MountOfFolder::of(const QString &path, const QByteArray &mountinfo, const LinkReader &readLink)
{
    // The kernel gives up after 40 links on one path; so does this.
    constexpr int mostLinks = 40;
    int links = 0;
    QString reached = QStringLiteral("/");
    QStringList ahead = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (!ahead.isEmpty()) {
        const QString name = ahead.takeFirst();
        if (name == u'.')
            continue;
        if (name == QLatin1String("..")) {
            reached = reached == u'/' ? reached : QDir::cleanPath(reached + QStringLiteral("/.."));
            continue;
        }
        const QString next = reached == u'/' ? reached + name : reached + u'/' + name;
        const QString mount = MountPoints::of(next, mountinfo);
        // On a share, or at its mount point: what is left is told by name alone.
        if (!isLocalDisk(typeOfMount(mount, mountinfo)) || links >= mostLinks) {
            const QString rest = ahead.isEmpty() ? QString() : u'/' + ahead.join(u'/');
            return MountPoints::of(QDir::cleanPath(next + rest), mountinfo);
        }
        const std::optional<QString> target = readLink(next);
        if (!target || target->isEmpty()) {
            reached = next;
            continue;
        }
        ++links;
        ahead = target->split(QLatin1Char('/'), Qt::SkipEmptyParts) + ahead;
        if (target->startsWith(u'/'))
            reached = QStringLiteral("/");
    }
    return MountPoints::of(reached, mountinfo);
}

} // namespace quillane
