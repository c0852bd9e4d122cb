#include "platform/core/Bookmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane {

namespace {

constexpr int formatVersion = 1;

struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool isDirectory = false;
};

std::optional<Identity> identityOf(const QString &path, int *err = nullptr)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (err)
            *err = errno;
        return std::nullopt;
    }
    return Identity{quint64(st.st_dev), quint64(st.st_ino), S_ISDIR(st.st_mode)};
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
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, 0) != 0)
            continue;
        if (quint64(st.st_dev) == wanted.device && quint64(st.st_ino) == wanted.inode
            && S_ISDIR(st.st_mode) == wanted.isDirectory) {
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
    bool devOk = false, inoOk = false;
    Identity stored;
    stored.device = o.value(QStringLiteral("dev")).toString().toULongLong(&devOk);
    stored.inode = o.value(QStringLiteral("ino")).toString().toULongLong(&inoOk);
    stored.isDirectory = o.value(QStringLiteral("dir")).toBool();
    if (o.value(QStringLiteral("v")).toInt() != formatVersion || !QDir::isAbsolutePath(path) || !devOk
        || !inoOk)
        return std::nullopt;

    const auto current = identityOf(path);
    // Inode numbers are reused, so the kind must match too.
    if (current && current->device == stored.device && current->inode == stored.inode
        && current->isDirectory == stored.isDirectory)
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
