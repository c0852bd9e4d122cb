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
    // Whether a record's `matterFolderPath` is one a save could have recorded for `saveFolderPath`:
    // the save folder itself, or its parent unless that is the root, whatever the save folder is
    // called (the panel's folder menu saves into any of the matter's subfolders, "Invoices" as well
    // as "Correspondence", and the profile's names may have changed since). A record naming any other
    // folder, one further up or "/", was not made by a save: a new note for that matter would be
    // filed there.
    static bool admits(const QString &saveFolderPath, const QString &matterFolderPath);
};

} // namespace quillane
