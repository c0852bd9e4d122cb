#pragma once

#include <QString>
#include <QStringList>

namespace quillane {

// The matter folder of a note's save folder, for records that keep only where the note is saved:
// the save folder's parent when the save folder is one of the matter subfolders `subfolderNames`
// (compared as the resolver compares them: case-folded and composed), else the save folder itself.
// "Correspondence" is where a matter's notes go, never a matter of its own.
class SaveFolderMatter
{
public:
    SaveFolderMatter() = delete;

    static QString matterFolderPath(const QString &saveFolderPath, const QStringList &subfolderNames);
};

} // namespace quillane
