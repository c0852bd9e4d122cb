#pragma once

#include "platform/core/FileSystem.h"

#include <QList>

#include <functional>
#include <mutex>

namespace quillane {

// Wraps a file system (normally the real one, so tests work on real files) and makes chosen
// calls fail. Every call is counted and traced, so a test can run an operation once, see how many
// steps it took, and then make each step fail in turn.
//
// Operations without an error result fail in their own way: Stat reports nothing there,
// CanonicalPath gives nothing, AccessWritable reports the fault's code as its errno,
// VolumeReadOnly reports a read-only volume for EROFS and an unreadable value otherwise,
// KeepsOwnersAndModes reports a volume that shows owners and bits of its own (an SMB share, an
// exFAT disk), and LockDirectory reports that the folder cannot be locked, or with EWOULDBLOCK that
// it stayed busy.
//
// A move is traced as Move followed by the steps it is made of (RenameNoReplace, HardLink,
// ClaimName, Stat, Rename), so failing those always makes a volume that lacks them.
class FakeFileSystem final : public FileSystem
{
public:
    struct Call
    {
        FileOp op;
        QString path;
    };

    explicit FakeFileSystem(FileSystem &base = FileSystem::real()) : m_base(base) {}

    // The call with this zero-based index (counted over all operations) fails with `error`
    // without reaching the wrapped file system.
    void failCall(int index, FileError error);
    // The next call of `op` (after `skip` such calls pass) fails with `error`. Faults for one
    // operation queue up: the second starts counting once the first has fired.
    void failNext(FileOp op, FileError error, int skip = 0);
    // Every call of `op` fails with `error` until cleared.
    void failAlways(FileOp op, FileError error);
    void clearFaults();
    // Runs before each call reaches the wrapped file system (after fault checks), so a test can
    // change the folder between two steps of an operation.
    void setBeforeCall(std::function<void(const Call &)> hook);
    // Adds this to the device number every Stat reports, as a share mounted again under another
    // device number shows its files.
    void setDeviceShift(quint64 shift);

    QList<Call> calls() const;
    int callCount() const;
    void resetTrace();

    FileInfo stat(const QString &path, bool followLinks) override;
    Result<QStringList, FileError> listVisible(const QString &folder) override;
    Result<QStringList, FileError> listHidden(const QString &folder) override;
    Result<QString, FileError> makePrivateDirectory(const QString &parent, const QString &prefix) override;
    Result<void, FileError> writeFile(const QString &path, const QByteArray &data) override;
    Result<void, FileError> moveNoReplace(const QString &from, const QString &to) override;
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

private:
    // Records the call and returns the error it must fail with, if any.
    std::optional<FileError> enter(FileOp op, const QString &path);

    struct Fault
    {
        std::optional<int> callIndex;
        std::optional<FileOp> op;
        int skip = 0;
        bool always = false;
        FileError error;
    };

    FileSystem &m_base;
    mutable std::mutex m_mutex;
    QList<Fault> m_faults;
    QList<Call> m_calls;
    std::function<void(const Call &)> m_beforeCall;
    quint64 m_deviceShift = 0;
};

} // namespace quillane
