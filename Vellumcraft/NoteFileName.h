#pragma once

#include "platform/core/Result.h"

#include <QString>
#include <QStringList>

namespace quillane {

// Why a folder could not be listed: the file system's own error, passed on unchanged.
struct FolderListingError
{
    int posixError = 0; // errno of the failed call (ENOTDIR, EACCES, ...)
    QString path;
    QString message; // strerror text
};

// The file system as the note numbering sees it ("the file manager to use"); tests and the saver
// may give their own.
class NoteFolderLister
{
public:
    virtual ~NoteFolderLister() = default;
    // True when anything (file, folder, link) exists at the path.
    virtual bool exists(const QString &path) const = 0;
    // Names of the folder's own entries, files and folders alike, without hidden ones (names that
    // begin with a full stop), "." and "..". Fails when the path is not a folder or can't be read.
    virtual Result<QStringList, FolderListingError> visibleEntryNames(const QString &folderPath) const = 0;

    // The real file system.
    static const NoteFolderLister &system();
};

} // namespace quillane
