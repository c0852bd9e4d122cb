#include "platform/core/Bookmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBookmark, "com.quillane.Bookmark")

namespace quillane {

namespace {

// System calls see a path only up to its first NUL: a path holding one names another item.
bool holdsNul(const QString &path)
{
    return path.contains(QChar(0));
}

constexpr int formatVersion = 1;

struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool isDirectory = false;
    // Creation time in nanoseconds, where the volume keeps one. Inode numbers of deleted files
    // are handed out again, so without it a newer file could pass for a renamed one.
    std::optional<qint64> birthNs;
};

bool sameItem(const Identity &a, const Identity &b)
{
    if (a.device != b.device || a.inode != b.inode || a.isDirectory != b.isDirectory)
        return false;
    return !a.birthNs || !b.birthNs || *a.birthNs == *b.birthNs;
}

std::optional<Identity> identityAt(int dirFd, const char *path, int *err = nullptr)
{
    struct statx st
    {};
    if (::statx(dirFd, path, 0, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0) {
        if (errno == ENOSYS) { // a kernel or sandbox without statx
            struct stat plain
            {};
            if (::fstatat(dirFd, path, &plain, 0) == 0)
                return Identity{quint64(plain.st_dev), quint64(plain.st_ino), S_ISDIR(plain.st_mode), {}};
        }
        if (err)
            *err = errno;
        return std::nullopt;
    }
    Identity id{quint64(makedev(st.stx_dev_major, st.stx_dev_minor)), quint64(st.stx_ino), S_ISDIR(st.stx_mode), {}};
    if (st.stx_mask & STATX_BTIME)
        id.birthNs = qint64(st.stx_btime.tv_sec) * 1'000'000'000 + st.stx_btime.tv_nsec;
    return id;
}

std::optional<Identity> identityOf(const QString &path, int *err = nullptr)
{
    return identityAt(AT_FDCWD, QFile::encodeName(path).constData(), err);
}

// The entry of `folder` that is the same item as `wanted`, if any.
std::optional<QString> findByIdentity(const QString &folder, const Identity &wanted)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    std::optional<QString> found;
    const int fd = ::dirfd(dir);
    while (dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const auto id = identityAt(fd, entry->d_name);
        if (id && sameItem(*id, wanted)) {
            found = QDir(folder).filePath(QFile::decodeName(entry->d_name));
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::optional<QByteArray> Bookmark::make(const QString &path, QString *error)
{
    if (holdsNul(path)) {
        if (error)
            *error = QStringLiteral("A path cannot hold a NUL character.");
        return std::nullopt;
    }
    if (!QDir::isAbsolutePath(path)) {
        if (error)
            *error = QStringLiteral("A bookmark needs an absolute path.");
        return std::nullopt;
    }
    const QString clean = QDir::cleanPath(path);
    int err = 0;
    const auto id = identityOf(clean, &err);
    if (!id) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        return std::nullopt;
    }
    QJsonObject o;
    o.insert(QStringLiteral("v"), formatVersion);
    o.insert(QStringLiteral("path"), clean);
    // As text: inode and device numbers can exceed what a JSON number holds exactly.
    o.insert(QStringLiteral("dev"), QString::number(id->device));
    o.insert(QStringLiteral("ino"), QString::number(id->inode));
    o.insert(QStringLiteral("dir"), id->isDirectory);
    if (id->birthNs)
        o.insert(QStringLiteral("born"), QString::number(*id->birthNs));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Bookmark::Resolved> Bookmark::resolve(const QByteArray &data)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QString path = o.value(QStringLiteral("path")).toString();
    if (holdsNul(path)) {
        qCWarning(lcBookmark) << "Dropped a damaged bookmark: its path holds a NUL character";
        return std::nullopt;
    }
    bool devOk = false, inoOk = false;
    Identity stored;
    stored.device = o.value(QStringLiteral("dev")).toString().toULongLong(&devOk);
    stored.inode = o.value(QStringLiteral("ino")).toString().toULongLong(&inoOk);
    stored.isDirectory = o.value(QStringLiteral("dir")).toBool();
    bool bornOk = false;
    if (const qint64 born = o.value(QStringLiteral("born")).toString().toLongLong(&bornOk); bornOk)
        stored.birthNs = born; // absent in bookmarks made where the volume keeps no creation time
    if (o.value(QStringLiteral("v")).toInt() != formatVersion || !QDir::isAbsolutePath(path) || !devOk || !inoOk)
        return std::nullopt;

    const auto current = identityOf(path);
    // Inode numbers are reused, so the kind must match too.
    if (current && sameItem(*current, stored))
        return Resolved{path, false};

    // Renamed within its folder.
    if (auto renamed = findByIdentity(QFileInfo(path).path(), stored))
        return Resolved{*renamed, true};

    // Replaced in place by an item of the same kind (a note saved again under its own name).
    if (current && current->isDirectory == stored.isDirectory)
        return Resolved{path, true};
    return std::nullopt;
}

} // namespace quillane
