#include "app/storage/MattersFolderStatus.h"

#include "platform/core/FileSystem.h"

#include <cerrno>

namespace quillane {

namespace {

// What a mount whose server went away or stopped answering fails a path with, as against a path
// that simply isn't there.
bool isUnansweredMount(int error)
{
    switch (error) {
    case ENOTCONN:
    case EIO:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case ESTALE:
        return true;
    default:
        return false;
    }
}

} // namespace

MattersFolderStatus MattersFolderStatus::check(const QString &folderPath, FileSystem *fileSystem)
{
    if (folderPath.isEmpty())
        return notSet;
    FileSystem &fs = fileSystem ? *fileSystem : FileSystem::real();
    const FileInfo info = fs.stat(folderPath, true);
    if (!info.exists) {
        // stat keeps no errno; access(2) fails the same path the same way and says why.
        const std::optional<int> error = fs.accessWritableError(folderPath);
        return error && isUnansweredMount(*error) ? unreachable : missing;
    }
    if (!info.isDirectory)
        return missing;
    return fs.accessWritableError(folderPath) ? readOnly : available;
}

} // namespace quillane
