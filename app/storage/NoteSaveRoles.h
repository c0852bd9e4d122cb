#pragma once

#include "app/storage/PendingSave.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

// What the note saver needs of the services around it. Each is a narrow role so a save can be
// run against stand-ins, and so the saver never depends on how the shared services keep their
// state.

// Opens and releases access to the matters folder around a save.
class BookmarkStoring
{
public:
    virtual ~BookmarkStoring() = default;
    // Given the save folder and the granted matters-folder path: the location whose access was
    // started (or counted up once more), or nothing. Never fails.
    virtual std::optional<QUrl> startAccessing(const QUrl &location, const QString &grantedPath) = 0;
    // Releases one use of exactly the location startAccessing returned.
    virtual void stopAccessing(const QUrl &location) = 0;
};

// Remembers a saved note first among the recent notes. Never fails.
class RecentNotesRecording
{
public:
    virtual ~RecentNotesRecording() = default;
    // Records the saved note; this also ends what recordPending said of it.
    virtual void record(const RecentNote &note) = 0;
    // Said just before a save moves its first file into place, by every save: until its note is
    // recorded, this lets a later look record a save that was cut short and finished by the rescue,
    // and tell the files of an amendment cut short from an edit made elsewhere. Never fails; ignored
    // by a recorder that keeps nothing of saves under way.
    virtual void recordPending(const PendingSave &save) { Q_UNUSED(save); }
    // Records the note of the save recordPending told of, where it stands now (its folder may have
    // been moved from under the name the save was given), its files stamped as the save read them
    // where it placed them; this ends what recordPending said of the save. A recorder that keeps no
    // stamps records the note alone.
    virtual void recordPlaced(const PendingSave &pending, const RecentNote &note, const NoteFilesStamp &files)
    {
        Q_UNUSED(pending);
        Q_UNUSED(files);
        record(note);
    }
};

// Makes a saved note findable in the search index; reports nothing back.
class NoteSpotlightIndexing
{
public:
    virtual ~NoteSpotlightIndexing() = default;
    virtual void index(const QUrl &fileURL, const QString &noteTypeName, const std::optional<QString> &matterNumber,
                       const std::optional<QString> &clientName, const QString &fallbackTitle,
                       const std::optional<QString> &noteDescription, const QString &bodyText,
                       const std::optional<QString> &authorName, const std::optional<QString> &firmName,
                       const QDateTime &createdAt) = 0;
};

} // namespace quillane
