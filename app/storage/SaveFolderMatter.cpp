/*
 * Works on the text of cleaned paths and doesn't ask the disk whether a folder exists. One
 * function derives the matter folder from a save folder and the subfolder names; the other tests a
 * recorded pair without looking at names.
 */
#include "app/storage/SaveFolderMatter.h"

#include "Vellumcraft/TextUtils.h"

#include <QDir>
#include <QFileInfo>

namespace quillane {

QString SaveFolderMatter::matterFolderPath(const QString &saveFolderPath, const QStringList &subfolderNames)
{
    const QFileInfo saveFolder(QDir::cleanPath(saveFolderPath));
    const QString parent = saveFolder.path();
    // A folder at the root has no matter folder above it to give.
    if (parent == QLatin1String("/") || parent == saveFolder.filePath())
        return saveFolderPath;
    // Both names get the same folding and composition: with "Correspondence" listed,
    // "/M/Smith/CORRESPONDENCE" gives "/M/Smith", while "/M/Smith/Drafts" is returned as it came.
    const QString name = text::nfc(text::caseFolded(saveFolder.fileName()));
    for (const QString &subfolder : subfolderNames) {
        if (!subfolder.isEmpty() && name == text::nfc(text::caseFolded(subfolder)))
            return parent;
    }
    return saveFolderPath;
}

bool SaveFolderMatter::admits(const QString &saveFolderPath, const QString &matterFolderPath)
{
    if (saveFolderPath.isEmpty() || matterFolderPath.isEmpty())
        return false;
    const QString saveFolder = QDir::cleanPath(saveFolderPath);
    const QString matterFolder = QDir::cleanPath(matterFolderPath);
    if (matterFolder == saveFolder)
        return true;
    const QString parent = QFileInfo(saveFolder).path();
    // For "/Smith" the parent is "/", so only "/Smith" itself is admitted.
    return parent != QLatin1String("/") && parent != saveFolder && matterFolder == parent;
}

} // namespace quillane
