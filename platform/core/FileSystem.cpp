#include "platform/core/FileSystem.h"

#include "platform/core/HeldFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace quillane {

QString standardizedPath(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(path);
}

FileError FileError::posix(int errnoValue)
{
    char buffer[256];
    // The GNU strerror_r, which returns the message rather than filling the buffer every time.
    const char *message = strerror_r(errnoValue, buffer, sizeof buffer);
    return FileError{Domain::Posix, errnoValue, QString::fromLocal8Bit(message), nullptr};
}

FileError FileError::internal(int code, const QString &description)
{
    return FileError{Domain::Internal, code, description, nullptr};
}

FileError FileError::permission(int fileCode, const QString &description, std::optional<FileError> underlying)
{
    FileError e{Domain::File, fileCode, description, nullptr};
    if (underlying)
        e.underlying = std::make_shared<const FileError>(std::move(*underlying));
    return e;
}

bool FileError::operator==(const FileError &other) const
{
    if (domain != other.domain || code != other.code || description != other.description)
        return false;
    if (!underlying || !other.underlying)
        return !underlying && !other.underlying;
    return *underlying == *other.underlying;
}

DirectoryLock::~DirectoryLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor releases the flock
}

FileSystem &FileSystem::real()
{
    static PosixFileSystem fs;
    return fs;
}

namespace {

bool isPosix(const FileError &e, int code)
{
    return e.domain == FileError::Domain::Posix && e.code == code;
}

// The errors of a step the volume does not offer at all.
bool isUnsupported(const FileError &e)
{
    if (e.domain != FileError::Domain::Posix)
        return false;
    return e.code == EINVAL || e.code == ENOSYS || e.code == ENOTSUP || e.code == EOPNOTSUPP;
}

} // namespace

Result<void, FileError> FileSystem::moveNoReplace(const QString &from, const QString &to)
{
    auto moved = moveWithinVolume(from, to);
    if (moved || !isPosix(moved.error(), EXDEV))
        return moved;
    return moveAcrossVolumes(from, to);
}

Result<void, FileError> FileSystem::moveAcrossVolumes(const QString &, const QString &)
{
    return FileError::posix(EXDEV);
}

Result<void, FileError> FileSystem::moveWithinVolume(const QString &from, const QString &to)
{
    auto renamed = renameNoReplace(from, to);
    if (renamed || !isUnsupported(renamed.error()))
        return renamed;
    // Older kernels, NFS and some FUSE volumes: a hard link claims the new name atomically and
    // fails when it is taken; the old name is then dropped. A folder can't be linked, nor can a
    // file on volumes without links (EPERM).
    auto linked = hardLink(from, to);
    if (linked) {
        if (auto unlinked = removeFile(from); !unlinked) {
            removeFile(to);
            return unlinked;
        }
        return {};
    }
    // Only a taken name says anything of the move. Whatever else a volume answers for a link it
    // won't make (EPERM, EROFS from shares that don't implement it, EACCES, EMLINK), the rename
    // may still work, and when it fails its own answer is the one that counts.
    if (isPosix(linked.error(), EEXIST))
        return linked;
    // Neither. The folder's lock holds only on this computer's mount, so a look before the rename
    // would let another computer's save take the name in between and lose its file to this one.
    // The name is claimed with an empty file instead, in one step the share itself answers for,
    // and the file renamed over that claim. A folder can't replace a file: it is looked for.
    if (stat(from, false).isDirectory) {
        if (stat(to, false).exists)
            return FileError::posix(EEXIST);
        return rename(from, to);
    }
    if (auto claimed = claimName(to); !claimed)
        return claimed;
    // Only the empty file made is renamed over, or taken back: one that holds anything is someone
    // else's, put there since (by a rename of their own), and stays.
    const auto isTheClaim = [this, &to] {
        const FileInfo claim = stat(to, false);
        return claim.isRegularFile && claim.size == 0;
    };
    if (!isTheClaim())
        return FileError::posix(EEXIST);
    auto placed = rename(from, to);
    if (!placed && isTheClaim())
        removeFile(to);
    return placed;
}

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

Result<void, FileError> failure(int errnoValue)
{
    return FileError::posix(errnoValue);
}

// Writes the whole buffer, retrying short writes and interruptions.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copies an open file's contents into another open file.
bool copyContents(int from, int to)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!writeAll(to, buffer, n))
            return false;
    }
}

bool fsyncRetrying(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// A copy made through a hidden temporary name beside the target, so the target's name appears
// only once the copy is whole and on disk. `placeWithoutReplacing` puts the temporary file at its
// final name; it must never overwrite.
Result<void, FileError>
copyIntoPlace(const QString &from, const QString &to,
              const std::function<Result<void, FileError>(const QString &, const QString &)> &placeWithoutReplacing)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failure(errno);
    struct stat st
    {};
    if (::fstat(in, &st) != 0) {
        const int e = errno;
        ::close(in);
        return failure(e);
    }
    QByteArray tmpl = native(parentOf(to) + QStringLiteral("/.quillane-copy-XXXXXX"));
    const int out = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return failure(e);
    }
    bool ok = copyContents(in, out) && ::fchmod(out, st.st_mode & 07777) == 0 && fsyncRetrying(out);
    int e = ok ? 0 : errno;
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    const QString temp = QFile::decodeName(tmpl);
    if (!ok) {
        ::unlink(tmpl.constData());
        return failure(e);
    }
    auto placed = placeWithoutReplacing(temp, to);
    if (!placed) {
        ::unlink(tmpl.constData());
        return placed;
    }
    return {};
}

FileInfo infoOf(const struct stat &st)
{
    FileInfo info;
    info.exists = true;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.isRegularFile = S_ISREG(st.st_mode);
    info.isSymlink = S_ISLNK(st.st_mode);
    info.device = quint64(st.st_dev);
    info.inode = quint64(st.st_ino);
    info.size = qint64(st.st_size);
    info.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    info.ownerId = quint32(st.st_uid);
    info.permissions = quint32(st.st_mode & 07777);
    return info;
}

} // namespace

FileInfo PosixFileSystem::stat(const QString &path, bool followLinks)
{
    struct stat st
    {};
    const QByteArray p = native(path);
    const int rc = followLinks ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st);
    if (rc != 0)
        return {};
    return infoOf(st);
}

namespace {

// The folder's entries whose hiddenness is `hidden`; "." and ".." never.
Result<QStringList, FileError> listNames(const QString &folder, bool hidden)
{
    DIR *dir = ::opendir(native(folder).constData());
    if (!dir)
        return FileError::posix(errno);
    QStringList names;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            const int e = errno;
            ::closedir(dir);
            if (e != 0)
                return FileError::posix(e);
            break;
        }
        const char *name = entry->d_name;
        if ((name[0] == '.') != hidden)
            continue;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names.append(QFile::decodeName(name));
    }
    return names;
}

} // namespace

Result<QStringList, FileError> PosixFileSystem::listVisible(const QString &folder)
{
    return listNames(folder, false);
}

Result<QStringList, FileError> PosixFileSystem::listHidden(const QString &folder)
{
    return listNames(folder, true);
}

Result<QString, FileError> PosixFileSystem::makePrivateDirectory(const QString &parent, const QString &prefix)
{
    QByteArray tmpl = native(parent + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(tmpl.data())) // mode 0700
        return FileError::posix(errno);
    return QFile::decodeName(tmpl);
}

Result<void, FileError> PosixFileSystem::writeFile(const QString &path, const QByteArray &data)
{
    const QByteArray p = native(path);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return failure(errno);
    bool ok = writeAll(fd, data.constData(), data.size()) && fsyncRetrying(fd);
    int e = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(p.constData());
        return failure(e);
    }
    return {};
}

Result<void, FileError> PosixFileSystem::renameNoReplace(const QString &from, const QString &to)
{
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) != 0)
        return failure(errno);
    return {};
}

Result<void, FileError> PosixFileSystem::hardLink(const QString &from, const QString &to)
{
    if (::link(native(from).constData(), native(to).constData()) != 0)
        return failure(errno);
    return {};
}

Result<void, FileError> PosixFileSystem::rename(const QString &from, const QString &to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return failure(errno);
    return {};
}

Result<void, FileError> PosixFileSystem::claimName(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return failure(errno);
    ::close(fd);
    return {};
}

Result<void, FileError> PosixFileSystem::exchange(const QString &a, const QString &b)
{
    if (::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(), RENAME_EXCHANGE) != 0)
        return failure(errno);
    return {};
}

Result<void, FileError> PosixFileSystem::moveAcrossVolumes(const QString &from, const QString &to)
{
    // Copy whole, then drop the original. Should the original refuse to go, the copy is taken
    // back so the move either happened or did not.
    auto copied = copyIntoPlace(from, to,
                                [this](const QString &f, const QString &t) { return moveWithinVolume(f, t); });
    if (!copied)
        return copied;
    // The two volumes keep separate journals: the copy's name must be on disk before the
    // original goes, or a power cut could keep neither.
    if (auto synced = PosixFileSystem::syncDirectory(parentOf(to)); !synced) {
        ::unlink(native(to).constData());
        return synced;
    }
    if (::unlink(native(from).constData()) != 0) {
        const int e = errno;
        ::unlink(native(to).constData());
        return failure(e);
    }
    return {};
}

Result<void, FileError> PosixFileSystem::removeFile(const QString &path)
{
    if (::unlink(native(path).constData()) != 0)
        return failure(errno);
    return {};
}

Result<void, FileError> PosixFileSystem::removeFolder(const QString &path)
{
    if (::rmdir(native(path).constData()) != 0)
        return failure(errno);
    return {};
}

Result<QByteArray, FileError> PosixFileSystem::contentDigest(const QString &path)
{
    // Not blocking on open: a FIFO put under the name would otherwise wait for a writer for ever.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileError::posix(errno);
    struct stat st
    {};
    const int statted = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (statted != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileError::posix(statted != 0 ? statted : EINVAL);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return FileError::posix(e);
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer, n));
    }
    ::close(fd);
    return hash.result().toHex();
}

Result<std::unique_ptr<HeldFolder>, FileError> PosixFileSystem::holdFolder(const QString &path, bool followLinks)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(native(path).constData(), flags);
    if (fd < 0)
        return FileError::posix(errno);
    struct stat st
    {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return FileError::posix(e);
    }
    auto held = std::make_unique<HeldFolder>(fd, infoOf(st));
    // Without /proc the path through the descriptor leads nowhere, or somewhere else.
    struct stat through
    {};
    if (::stat(native(held->path()).constData(), &through) != 0 || through.st_dev != st.st_dev
        || through.st_ino != st.st_ino) {
        // A sandbox or a chroot without it: "Function not implemented" alone tells the user nothing.
        FileError missing = FileError::posix(ENOSYS);
        missing.description = QCoreApplication::translate("FileSystem", "%1 (saving needs the system's process "
                                                                        "folder, /proc, which isn't there)")
                                  .arg(missing.description);
        return missing;
    }
    return held;
}

bool PosixFileSystem::keepsOwnersAndModes(const QString &path)
{
    struct statfs st
    {};
    if (::statfs(native(path).constData(), &st) != 0)
        return false;
    // The local disks' own file systems, which store the owner and bits each entry was made with.
    // Everything else (NFS, SMB, FUSE, the DOS family, NTFS, 9p) may show what it pleases.
    static constexpr unsigned long local[] = {
        0xEF53,     // ext2, ext3, ext4
        0x58465342, // XFS
        0x9123683E, // Btrfs
        0x01021994, // tmpfs
        0x858458F6, // ramfs
        0xF2F52010, // F2FS
        0x2FC12FC1, // ZFS
        0x52654973, // ReiserFS
        0x3153464A, // JFS
        0xCA451A4E, // bcachefs
        0x794C7630, // overlayfs, over one of these
    };
    return std::find(std::begin(local), std::end(local), static_cast<unsigned long>(st.f_type)) != std::end(local);
}

std::optional<QString> PosixFileSystem::canonicalPath(const QString &path)
{
    char *resolved = ::realpath(native(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString result = QFile::decodeName(resolved);
    ::free(resolved);
    return result;
}

std::optional<int> PosixFileSystem::accessWritableError(const QString &path)
{
    if (::access(native(path).constData(), W_OK) == 0)
        return std::nullopt;
    return errno;
}

std::optional<bool> PosixFileSystem::isVolumeReadOnly(const QString &path)
{
    struct statvfs st
    {};
    if (::statvfs(native(path).constData(), &st) != 0)
        return std::nullopt;
    return (st.f_flag & ST_RDONLY) != 0;
}

Result<void, FileError> PosixFileSystem::syncDirectory(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failure(errno);
    const bool ok = fsyncRetrying(fd);
    const int e = errno;
    ::close(fd);
    // Some volumes cannot sync a folder at all; that says nothing about the files in it.
    if (!ok && e != EINVAL && e != ENOTSUP && e != EOPNOTSUPP)
        return failure(e);
    return {};
}

Result<std::unique_ptr<DirectoryLock>, FileError> PosixFileSystem::lockDirectory(const QString &path,
                                                                                 std::chrono::milliseconds timeout)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unique_ptr<DirectoryLock>();
    // flock can't wait for a while and then give up, so it is tried in short steps. A hung network
    // volume or a stopped process holding the lock must not hold every later save for ever.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return std::make_unique<DirectoryLock>(fd);
        const int e = errno;
        if (e == EINTR)
            continue;
        if (e != EWOULDBLOCK) {
            ::close(fd); // the volume can't lock
            return std::unique_ptr<DirectoryLock>();
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            ::close(fd);
            return FileError::posix(EWOULDBLOCK);
        }
        const auto step = std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(step).count();
        timespec pause{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace quillane
