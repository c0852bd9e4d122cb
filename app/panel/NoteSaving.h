#pragma once

#include "app/storage/NoteSaveRequest.h"
#include "app/storage/SaveResult.h"

#include <QUrl>

namespace quillane {

// The note panel's way to the note saver, so that its routing can be run against a stand-in.
class NoteSaving
{
public:
    virtual ~NoteSaving() = default;
    // Writes the note; called on a worker thread, one save at a time per panel.
    virtual SaveResult save(const NoteSaveRequest &request) = 0;
    // An amended note was saved under another name: forgets the old file in the recent notes and
    // the search index. Main thread.
    virtual void forgetReplacedNote(const QUrl &oldFileURL) = 0;
};

} // namespace quillane
