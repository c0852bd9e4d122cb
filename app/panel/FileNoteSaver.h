#pragma once

#include "app/panel/NoteSaving.h"

namespace quillane {

// Saves through a FileNoteManager made afresh for each save from the shared bookmark store,
// recent notes and search index.
class FileNoteSaver final : public NoteSaving
{
public:
    static FileNoteSaver &shared();

    SaveResult save(const NoteSaveRequest &request) override;
    void forgetReplacedNote(const QUrl &oldFileURL) override;
};

} // namespace quillane
