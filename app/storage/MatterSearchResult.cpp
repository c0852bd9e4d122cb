/*
 * Labels a found matter folder from its name parts, else from its path.
 */
#include "app/storage/MatterSearchResult.h"

#include "app/storage/MatterFolderSearch.h"

#include <QDir>
#include <QFileInfo>

namespace quillane {

QString MatterSearchResult::displayName() const
{
    if (auto joined = joinedNonEmptyParts({matterNumber, clientName, matterType}))
        return *joined;
    // cleanPath drops a trailing slash, which would leave fileName() empty.
    return QFileInfo(QDir::cleanPath(url.path())).fileName();
}

} // namespace quillane
