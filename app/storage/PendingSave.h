#pragma once

#include "app/storage/NoteFilesStamp.h"
#include "app/storage/RecentNote.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

class NoteSpotlightIndexing;

// A save that is about to move its files into place and has not recorded its note yet: everything
// the recent notes and the search index are told once it has. Kept until then, so that a save that
// dies between its first move and its record, and is finished by the rescue, can still be recorded
// and indexed as the save would have done it.
struct PendingSave
{
    // What the search index is given beyond the note's record.
    struct Indexing
    {
        QString fallbackTitle{}; // names the matter when the note has neither number nor client
        std::optional<QString> authorName{};
        std::optional<QString> firmName{};

        bool operator==(const Indexing &) const = default;
    };

    // The record, without a bookmark: one can only be made of the file once it stands.
    RecentNote note{};
    // What the note's files are once in place: a move keeps a file's identity, size and time.
    NoteFilesStamp files{};
    // The note an amendment replaces; absent for a new note.
    std::optional<QUrl> amendedURL{};
    // Where the files wait to be placed; a rescue finishes or undoes the save from there.
    QString stagingPath{};
    // Absent when the note is not to be indexed.
    std::optional<Indexing> indexing{};

    bool operator==(const PendingSave &) const = default;

    // The note as it is recorded now that its files stand, with a bookmark of its file.
    RecentNote recordedNote() const;
    // Gives the note to the index, when it is to be indexed.
    void index(NoteSpotlightIndexing &indexer) const;

    QJsonObject toJson() const;
    // Nothing for anything that does not read as a pending save; also reads what earlier versions
    // kept of an amendment under way ("amended", "note" and "files" alone).
    static std::optional<PendingSave> fromJson(const QJsonValue &value);
};

} // namespace quillane
