/*
 * Puts a gate in front of a wrapped file system so that chosen operations fail or are watched.
 * Nearly every override first calls enter(), which logs the call and looks for a matching fault;
 * if there is one the override turns it into its own kind of failure, otherwise the hook runs and
 * the wrapped file system does the work. moveNoReplace instead runs the inherited move on this
 * object, and moveAcrossVolumes is passed straight on. One mutex guards faults, trace, hook and
 * device shift, and is released before the hook or the wrapped file system runs.
 */
#include "tests/support/fakes/FakeFileSystem.h"

#include "platform/core/HeldFolder.h"

#include <cerrno>

namespace quillane {

// The index is matched against the length of the trace, so after five calls failCall(5, ...) hits
// the next one. The fault is used up when it fires.
void FakeFileSystem::failCall(int index, FileError error)
{
    std::lock_guard lock(m_mutex);
    m_faults.append(Fault{index, std::nullopt, 0, false, std::move(error)});
}

// With skip 2, two calls of the operation pass and the third fails, after which the fault is gone.
void FakeFileSystem::failNext(FileOp op, FileError error, int skip)
{
    std::lock_guard lock(m_mutex);
    m_faults.append(Fault{std::nullopt, op, skip, false, std::move(error)});
}

// This fault is never used up, so faults queued behind it for the same operation stay unreached
// until clearFaults(); ones queued before it still fire first.
void FakeFileSystem::failAlways(FileOp op, FileError error)
{
    std::lock_guard lock(m_mutex);
    m_faults.append(Fault{std::nullopt, op, 0, true, std::move(error)});
}

void FakeFileSystem::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void FakeFileSystem::setBeforeCall(std::function<void(const Call &)> hook)
{
    std::lock_guard lock(m_mutex);
    m_beforeCall = std::move(hook);
}

// Replaces the earlier shift rather than adding to it; zero shows the device numbers unchanged.
void FakeFileSystem::setDeviceShift(quint64 shift)
{
    std::lock_guard lock(m_mutex);
    m_deviceShift = shift;
}

QList<FakeFileSystem::Call> FakeFileSystem::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int FakeFileSystem::callCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_calls.size());
}

// Indexes start again at zero from here, also for index faults that have not fired yet. Faults by
// operation keep what is left of their skips.
void FakeFileSystem::resetTrace()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

std::optional<FileError> FakeFileSystem::enter(FileOp op, const QString &path)
{
    std::function<void(const Call &)> hook;
    std::optional<FileError> result;
    const Call call{op, path};
    {
        std::lock_guard lock(m_mutex);
        // Taken before the append, so the first call has index 0. A call that fails is logged too
        // and uses up its index.
        const int index = int(m_calls.size());
        m_calls.append(call);
        // Faults given by call index apply to that call alone; faults given by operation queue up,
        // so only the first pending one for the operation counts this call against its skips.
        bool opFaultSeen = false;
        // The first fault in the list that applies wins. With failNext(Rename, A, 1) and then
        // failNext(Rename, B), the first Rename only lowers A's skip to 0, the second fails with A
        // and the third with B.
        for (qsizetype i = 0; i < m_faults.size(); ++i) {
            Fault &f = m_faults[i];
            if (f.callIndex) {
                if (*f.callIndex != index)
                    continue;
            } else {
                if (f.op != op || opFaultSeen)
                    continue;
                opFaultSeen = true;
                if (f.skip > 0) {
                    --f.skip;
                    continue;
                }
            }
            // The error is copied out first because removeAt leaves f dangling; the break below
            // then ends the loop before f or the shifted positions are used again.
            result = f.error;
            if (!f.always)
                m_faults.removeAt(i);
            break;
        }
        // Copied under the lock but called after it, so the hook can call clearFaults() or
        // failNext() without a deadlock. A hook that runs an operation through this object is
        // called again for that operation, so it needs its own stop.
        hook = m_beforeCall;
    }
    if (!result && hook)
        hook(call);
    return result;
}

FileInfo FakeFileSystem::stat(const QString &path, bool followLinks)
{
    if (enter(FileOp::Stat, path))
        return {};
    FileInfo info = m_base.stat(path, followLinks);
    if (info.exists) {
        // The lock covers only the read of the shift. A path that does not exist keeps its empty
        // info.
        std::lock_guard lock(m_mutex);
        info.device += m_deviceShift;
    }
    return info;
}

Result<QStringList, FileError> FakeFileSystem::listVisible(const QString &folder)
{
    if (auto e = enter(FileOp::List, folder))
        return *e;
    return m_base.listVisible(folder);
}

Result<QStringList, FileError> FakeFileSystem::listHidden(const QString &folder)
{
    // Shares FileOp::List with listVisible, so skips and failAlways count both kinds of listing
    // together.
    if (auto e = enter(FileOp::List, folder))
        return *e;
    return m_base.listHidden(folder);
}

Result<QString, FileError> FakeFileSystem::makePrivateDirectory(const QString &parent, const QString &prefix)
{
    if (auto e = enter(FileOp::MakePrivateDirectory, parent))
        return *e;
    return m_base.makePrivateDirectory(parent, prefix);
}

Result<void, FileError> FakeFileSystem::writeFile(const QString &path, const QByteArray &data)
{
    if (auto e = enter(FileOp::WriteFile, path))
        return *e;
    return m_base.writeFile(path, data);
}

Result<void, FileError> FakeFileSystem::moveNoReplace(const QString &from, const QString &to)
{
    // A Move fault stops the move before any of its steps. Otherwise each step takes an index of
    // its own after this one. The trace keeps only the source path.
    if (auto e = enter(FileOp::Move, from))
        return *e;
    // The steps of the move come back through this object, so they can fail too.
    return FileSystem::moveNoReplace(from, to);
}

Result<void, FileError> FakeFileSystem::exchange(const QString &a, const QString &b)
{
    if (auto e = enter(FileOp::Exchange, a))
        return *e;
    return m_base.exchange(a, b);
}

Result<void, FileError> FakeFileSystem::renameNoReplace(const QString &from, const QString &to)
{
    if (auto e = enter(FileOp::RenameNoReplace, from))
        return *e;
    return m_base.renameNoReplace(from, to);
}

Result<void, FileError> FakeFileSystem::hardLink(const QString &from, const QString &to)
{
    if (auto e = enter(FileOp::HardLink, from))
        return *e;
    return m_base.hardLink(from, to);
}

Result<void, FileError> FakeFileSystem::rename(const QString &from, const QString &to)
{
    if (auto e = enter(FileOp::Rename, from))
        return *e;
    return m_base.rename(from, to);
}

Result<void, FileError> FakeFileSystem::claimName(const QString &path)
{
    if (auto e = enter(FileOp::ClaimName, path))
        return *e;
    return m_base.claimName(path);
}

Result<void, FileError> FakeFileSystem::moveAcrossVolumes(const QString &from, const QString &to)
{
    // Does not go through enter(), so it leaves no trace entry, uses no index and runs no hook.
    return m_base.moveAcrossVolumes(from, to);
}

Result<void, FileError> FakeFileSystem::removeFile(const QString &path)
{
    if (auto e = enter(FileOp::Remove, path))
        return *e;
    return m_base.removeFile(path);
}

Result<void, FileError> FakeFileSystem::removeFolder(const QString &path)
{
    if (auto e = enter(FileOp::RemoveFolder, path))
        return *e;
    return m_base.removeFolder(path);
}

Result<QByteArray, FileError> FakeFileSystem::contentDigest(const QString &path)
{
    if (auto e = enter(FileOp::ContentDigest, path))
        return *e;
    return m_base.contentDigest(path);
}

Result<std::unique_ptr<HeldFolder>, FileError> FakeFileSystem::holdFolder(const QString &path, bool followLinks)
{
    if (auto e = enter(FileOp::HoldFolder, path))
        return *e;
    return m_base.holdFolder(path, followLinks);
}

bool FakeFileSystem::keepsOwnersAndModes(const QString &path)
{
    // Whatever error the fault carries is dropped; only the answer false is left.
    if (enter(FileOp::KeepsOwnersAndModes, path))
        return false;
    return m_base.keepsOwnersAndModes(path);
}

std::optional<QString> FakeFileSystem::canonicalPath(const QString &path)
{
    if (enter(FileOp::CanonicalPath, path))
        return std::nullopt;
    return m_base.canonicalPath(path);
}

std::optional<int> FakeFileSystem::accessWritableError(const QString &path)
{
    if (auto e = enter(FileOp::AccessWritable, path))
        return e->code;
    return m_base.accessWritableError(path);
}

std::optional<bool> FakeFileSystem::isVolumeReadOnly(const QString &path)
{
    if (auto e = enter(FileOp::VolumeReadOnly, path)) {
        // The domain is checked as well because the same number can mean something else outside
        // Posix. EROFS gives true, while EACCES, for example, gives no value.
        if (e->domain == FileError::Domain::Posix && e->code == EROFS)
            return true;
        return std::nullopt;
    }
    return m_base.isVolumeReadOnly(path);
}

Result<void, FileError> FakeFileSystem::syncDirectory(const QString &path)
{
    if (auto e = enter(FileOp::SyncDirectory, path))
        return *e;
    return m_base.syncDirectory(path);
}

Result<std::unique_ptr<DirectoryLock>, FileError> FakeFileSystem::lockDirectory(const QString &path,
                                                                                std::chrono::milliseconds timeout)
{
    if (auto e = enter(FileOp::LockDirectory, path)) {
        // Only a busy lock comes back as an error. Any other fault becomes a successful result
        // holding a null pointer, so callers have to check both the result and the pointer.
        if (e->domain == FileError::Domain::Posix && e->code == EWOULDBLOCK)
            return *e;
        return std::unique_ptr<DirectoryLock>();
    }
    return m_base.lockDirectory(path, timeout);
}

} // namespace quillane
