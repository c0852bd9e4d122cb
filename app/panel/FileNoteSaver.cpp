#include "app/panel/FileNoteSaver.h"

#include "app/storage/BookmarkStore.h"
#include "app/storage/FileNoteManager.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"

namespace quillane {

FileNoteSaver &FileNoteSaver::shared()
{
    static FileNoteSaver saver;
    return saver;
}

SaveResult FileNoteSaver::save(const NoteSaveRequest &request)
{
    // The settings object stays on the main thread: everything the save needs is in the request.
    FileNoteManager manager(BookmarkStore::shared(), RecentNotesManager::shared(), SpotlightIndexer::shared());
    return manager.save(request);
}

void FileNoteSaver::forgetReplacedNote(const QUrl &oldFileURL)
{
    RecentNotesManager::shared().removeNoteAtURL(oldFileURL);
    SpotlightIndexer::shared().remove(oldFileURL);
}

} // namespace quillane
