#pragma once

#include "platform/core/FileSystem.h"

#include <QList>
#include <QUrl>

#include <chrono>

namespace quillane {

class RecentNotesManager;
class SpotlightIndexer;

// What start-up does for the saves an earlier run of the application did not see through: each is
// finished or undone by the rescue, and a note the rescue finishes is recorded and indexed as its
// save would have done, so that Recent Notes, Edit Note and the search find it under the name it
// now has.
class UnfinishedSaves
{
public:
    UnfinishedSaves() = delete;

    // The folders a save may have died in: those of the recent notes, and those of the saves left
    // under way (a new note's folder may hold no recent note yet).
    static QList<QUrl> folders(const RecentNotesManager &recentNotes);

    // Folder by folder, the rescue (FileNoteManager::rescueUnfinishedSaves) and then the record
    // of what it finished (RecentNotesManager::settleEarlierSaves), with the search index told of
    // each note recorded and, for an amendment under a new name, rid of the old one. One folder that
    // hangs holds up only those after it. Blocks on slow volumes: call it off the main thread.
    static void finish(RecentNotesManager &recentNotes, SpotlightIndexer &indexer,
                       FileSystem &fileSystem = FileSystem::real(),
                       std::chrono::milliseconds lockTimeout = std::chrono::milliseconds(0));
};

} // namespace quillane
