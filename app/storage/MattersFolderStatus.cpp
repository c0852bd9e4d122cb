#include "app/storage/MattersFolderStatus.h"

#include "platform/core/FileSystem.h"

namespace quillane {

MattersFolderStatus MattersFolderStatus::check(const QString &folderPath, FileSystem *fileSystem)
{
    if (folderPath.isEmpty())
        return notSet;
    FileSystem &fs = fileSystem ? *fileSystem : FileSystem::real();
    const FileInfo info = fs.stat(folderPath, true);
    if (!info.exists || !info.isDirectory)
        return missing;
    return fs.accessWritableError(folderPath) ? readOnly : available;
}

} // namespace quillane
