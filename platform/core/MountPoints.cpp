#include "platform/core/MountPoints.h"

#include <QFile>
#include <QList>

namespace quillane {

namespace {

// The kernel writes a blank, a tab, a line break and a backslash in a mount point as "\ooo".
QString unescaped(const QByteArray &field)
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

bool liesOn(const QString &path, const QString &mountPoint)
{
    if (mountPoint == u'/')
        return true;
    return path == mountPoint || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == u'/');
}

} // namespace

QString MountPoints::of(const QString &path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return QStringLiteral("/");
    return of(path, table.readAll());
}

QString MountPoints::of(const QString &path, const QByteArray &mountinfo)
{
    QString found = QStringLiteral("/");
    for (const QByteArray &line : mountinfo.split('\n')) {
        // "36 35 98:0 /root /mount/point options ...": the mount point is the fifth field.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QString mountPoint = unescaped(fields.at(4));
        if (mountPoint.size() > found.size() && liesOn(path, mountPoint))
            found = mountPoint;
    }
    return found;
}

} // namespace quillane
