#pragma once

#include "platform/core/Result.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace quillane {

// The local path of a file URL with "." and ".." segments resolved and doubled and trailing
// separators removed (links are not followed); empty for a URL that is not a local file. Locations
// that arrive as URLs become the paths FileSystem takes through this, once, where they arrive.
QString standardizedPath(const QUrl &url);

// A failed file operation. Errors nest: an outer error may carry the error that caused it, so a
// caller can still find the POSIX code underneath (the folder check depends on it).
struct FileError
{
    enum class Domain {
        Posix,    // code is an errno value
        File,     // a file operation refused for want of permission (codes below)
        Internal, // raised by the note saver itself ("Quillane.FileNoteManager")
    };
    // Codes of the File domain.
    static constexpr int readNoPermission = 257;
    static constexpr int writeNoPermission = 513;

    Domain domain = Domain::Posix;
    int code = 0;
    QString description;
    std::shared_ptr<const FileError> underlying;

    // An errno value described by the system's own message ("No space left on device").
    static FileError posix(int errnoValue);
    static FileError internal(int code, const QString &description);
    // A permission refusal of the File domain, optionally carrying the POSIX error beneath it.
    static FileError permission(int fileCode, const QString &description,
                                std::optional<FileError> underlying = std::nullopt);

    bool operator==(const FileError &other) const;
};

// Which file operation ran; fault injection and call tracing name operations by these.
enum class FileOp {
    Stat,
    List,
    MakePrivateDirectory,
    WriteFile,
    Move,
    Remove,
    RemoveFolder,
    ContentDigest,
    CanonicalPath,
    AccessWritable,
    VolumeReadOnly,
    SyncDirectory,
    LockDirectory,
    Exchange,
    RenameNoReplace,
    HardLink,
    Rename,
    HoldFolder,
    KeepsOwnersAndModes,
    ClaimName,
};

struct FileInfo
{
    bool exists = false;
    bool isDirectory = false;
    bool isRegularFile = false;
    bool isSymlink = false; // only ever true when links were not followed
    // Which file it is on which volume, and its size and last modification: a file replaced,
    // rewritten or edited shows a change in one of them.
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // since the epoch
    // Who owns it, and its permission bits (mode & 07777): what tells an entry of the user's own
    // that no one else may change from anyone else's.
    quint32 ownerId = 0;
    quint32 permissions = 0;
};

// An advisory lock on a folder, held until the object goes away or the process dies (which is
// what tells the leftovers of a crashed save from the work of a live one).
class DirectoryLock
{
public:
    explicit DirectoryLock(int fd) : m_fd(fd) {}
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock &) = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;

private:
    int m_fd = -1;
};

class HeldFolder;

// The few file-system operations the note saver needs, each with the guarantees it relies on.
// Paths are absolute local paths. The real implementation talks to the kernel directly so every
// failure keeps its errno; tests wrap it in FakeFileSystem to make any step fail.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // The real file system, shared.
    static FileSystem &real();

    virtual FileInfo stat(const QString &path, bool followLinks) = 0;
    // The names of a folder's own entries, hidden ones (leading full stop) left out.
    virtual Result<QStringList, FileError> listVisible(const QString &folder) = 0;
    // The names of a folder's hidden entries (leading full stop), without "." and "..".
    virtual Result<QStringList, FileError> listHidden(const QString &folder) = 0;
    // A new, empty folder private to the caller (mode 0700), named prefix + random suffix, inside
    // `parent` and so on its volume.
    virtual Result<QString, FileError> makePrivateDirectory(const QString &parent, const QString &prefix) = 0;
    // Creates a new file (never replacing one), writes all of `data` and flushes it to the disk
    // before returning; a file that could not be written whole is removed again.
    virtual Result<void, FileError> writeFile(const QString &path, const QByteArray &data) = 0;
    // Moves a file or folder to a name that must not exist yet; fails with EEXIST otherwise.
    // On its own volume: renameNoReplace; where the volume lacks it, a hard link claims the name;
    // where no link is made either for any reason but a taken name (network and FUSE mounts), an
    // empty file created exclusively claims it and the file is renamed over that claim (a folder
    // is still checked for and then renamed). Across volumes the file is copied (flushed, put in
    // place the same way) and the original removed.
    virtual Result<void, FileError> moveNoReplace(const QString &from, const QString &to);
    // Swaps two existing entries of one volume in one step, so that neither name is ever
    // missing. Fails with EINVAL (or ENOSYS, EOPNOTSUPP) where the volume can't.
    virtual Result<void, FileError> exchange(const QString &a, const QString &b) = 0;
    virtual Result<void, FileError> removeFile(const QString &path) = 0;
    // Removes an empty folder (rmdir(2)): one that holds anything stays, and fails with ENOTEMPTY;
    // a link is never followed (ENOTDIR).
    virtual Result<void, FileError> removeFolder(const QString &path) = 0;
    // The SHA-256 (hex) of a regular file's bytes, read without following a link and without
    // waiting on anything but a file: what a file is on any volume, even one that numbers its files
    // afresh each time it is mounted.
    virtual Result<QByteArray, FileError> contentDigest(const QString &path) = 0;
    // Opens a folder to work inside it (see HeldFolder). Anything but a folder fails, and so does a
    // link when links are not followed (ENOTDIR or ELOOP); without /proc, with ENOSYS (described as
    // the process folder missing).
    virtual Result<std::unique_ptr<HeldFolder>, FileError> holdFolder(const QString &path, bool followLinks) = 0;
    // Whether the volume holding the path gives a new entry the owner and permission bits it is
    // made with, as a local disk does. SMB shares without Unix extensions, the DOS-family disks and
    // many FUSE shares show fixed bits and owners of their own, an NFS export may show an owner it
    // can't map, and a set-group-ID folder passes its bit on: only where this is true do an entry's
    // owner and bits say who made it and who else may change it. False when it can't be told.
    virtual bool keepsOwnersAndModes(const QString &path) = 0;
    // The path with every link resolved, as the volume stores it; nothing when it can't be read.
    virtual std::optional<QString> canonicalPath(const QString &path) = 0;
    // The errno of access(path, W_OK), or nothing when the folder may be written.
    virtual std::optional<int> accessWritableError(const QString &path) = 0;
    // Whether the volume holding the path is mounted read-only; nothing when it can't be told.
    virtual std::optional<bool> isVolumeReadOnly(const QString &path) = 0;
    // Makes the entries of a folder (renames, new files) durable.
    virtual Result<void, FileError> syncDirectory(const QString &path) = 0;
    // Takes an exclusive lock on a folder, waiting at most `timeout` while another holder has
    // it; then fails with EWOULDBLOCK. A lock that is nothing means the folder can't be opened or
    // its volume can't lock: the caller goes on without.
    virtual Result<std::unique_ptr<DirectoryLock>, FileError> lockDirectory(const QString &path,
                                                                            std::chrono::milliseconds timeout) = 0;

    // The single kernel steps a move is made of. A volume that lacks one fails it with EINVAL,
    // ENOSYS, ENOTSUP or EOPNOTSUPP (hard links with almost anything: EPERM, EROFS, EACCES, EMLINK).
    // rename(2) with RENAME_NOREPLACE.
    virtual Result<void, FileError> renameNoReplace(const QString &from, const QString &to) = 0;
    // link(2): a second name for a file, failing with EEXIST when the name is taken.
    virtual Result<void, FileError> hardLink(const QString &from, const QString &to) = 0;
    // Plain rename(2), which replaces what is at `to`: only for moveNoReplace's claimed fallback.
    virtual Result<void, FileError> rename(const QString &from, const QString &to) = 0;
    // A new, empty file (open(2) with O_CREAT | O_EXCL), failing with EEXIST when the name is taken:
    // what claims a name on shares that offer neither of the steps above, as NFS, SMB and FUSE
    // honour an exclusive create for every computer that mounts them.
    virtual Result<void, FileError> claimName(const QString &path) = 0;

    // The move across volumes (moveNoReplace after EXDEV); the base can't copy and fails with EXDEV.
    virtual Result<void, FileError> moveAcrossVolumes(const QString &from, const QString &to);

protected:
    // The move within one volume, from the steps above.
    Result<void, FileError> moveWithinVolume(const QString &from, const QString &to);
};

// The kernel-backed file system.
class PosixFileSystem final : public FileSystem
{
public:
    FileInfo stat(const QString &path, bool followLinks) override;
    Result<QStringList, FileError> listVisible(const QString &folder) override;
    Result<QStringList, FileError> listHidden(const QString &folder) override;
    Result<QString, FileError> makePrivateDirectory(const QString &parent, const QString &prefix) override;
    Result<void, FileError> writeFile(const QString &path, const QByteArray &data) override;
    Result<void, FileError> exchange(const QString &a, const QString &b) override;
    Result<void, FileError> removeFile(const QString &path) override;
    Result<void, FileError> removeFolder(const QString &path) override;
    Result<QByteArray, FileError> contentDigest(const QString &path) override;
    Result<std::unique_ptr<HeldFolder>, FileError> holdFolder(const QString &path, bool followLinks) override;
    bool keepsOwnersAndModes(const QString &path) override;
    std::optional<QString> canonicalPath(const QString &path) override;
    std::optional<int> accessWritableError(const QString &path) override;
    std::optional<bool> isVolumeReadOnly(const QString &path) override;
    Result<void, FileError> syncDirectory(const QString &path) override;
    Result<std::unique_ptr<DirectoryLock>, FileError> lockDirectory(const QString &path,
                                                                    std::chrono::milliseconds timeout) override;
    Result<void, FileError> renameNoReplace(const QString &from, const QString &to) override;
    Result<void, FileError> hardLink(const QString &from, const QString &to) override;
    Result<void, FileError> rename(const QString &from, const QString &to) override;
    Result<void, FileError> claimName(const QString &path) override;
    Result<void, FileError> moveAcrossVolumes(const QString &from, const QString &to) override;
};

} // namespace quillane
