/*
 * Collects the folders where a save may have been left unfinished, then works through them one at
 * a time: rescue the files, settle the records, update the search index.
 */
#include "app/storage/UnfinishedSaves.h"

#include "app/storage/FileNoteManager.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"

#include <QFileInfo>

namespace quillane {

namespace {

QUrl folderOf(const QUrl &fileURL)
{
    return QUrl::fromLocalFile(QFileInfo(fileURL.toLocalFile()).absolutePath());
}

} // namespace

QList<QUrl> UnfinishedSaves::folders(const RecentNotesManager &recentNotes)
{
    QList<QUrl> folders;
    const auto add = [&folders](const QUrl &fileURL) {
        const QUrl folder = folderOf(fileURL);
        // Each folder is listed once, in order of first appearance, so twenty notes in one folder
        // lead to one rescue there.
        if (!folders.contains(folder))
            folders.append(folder);
    };
    for (const RecentNote &note : recentNotes.load())
        add(note.fileURL);
    for (const PendingSave &save : recentNotes.pendingSaves())
        add(save.note.fileURL);
    return folders;
}

void UnfinishedSaves::finish(RecentNotesManager &recentNotes, SpotlightIndexer &indexer, FileSystem &fileSystem,
                             std::chrono::milliseconds lockTimeout)
{
    for (const QUrl &folder : folders(recentNotes)) {
        // The rescue comes first because settling records what it finished.
        FileNoteManager::rescueUnfinishedSaves({folder}, fileSystem, lockTimeout);
        const QString folderPath = standardizedPath(folder);
        if (folderPath.isEmpty())
            continue;
        for (const PendingSave &save : recentNotes.settleEarlierSaves(folderPath)) {
            save.index(indexer);
            // Items are keyed by path: removing the old location when the name hasn't changed
            // would delete the item just indexed.
            if (save.amendedURL && *save.amendedURL != save.note.fileURL)
                indexer.remove(*save.amendedURL);
        }
    }
}

} // namespace quillane
