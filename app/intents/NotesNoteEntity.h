#pragma once

#include "Vellumcraft/FileNoteEntity.h"

#include <QJsonObject>

namespace quillane {

// A saved note in the shape of the desktop's generic notes actions: name, content, dates and
// its folder (the matter) in the one local account, "Quillane".
struct NotesNoteEntity
{
    FileNoteEntity fileNote;

    static NotesNoteEntity make(const FileNoteEntity &fileNote) { return {fileNote}; }
    QJsonObject toJson() const;
};

} // namespace quillane
