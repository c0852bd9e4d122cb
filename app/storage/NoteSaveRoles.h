#pragma once

#include "app/storage/NoteFilesStamp.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

struct RecentNote;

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
    virtual void record(const RecentNote &note) = 0;
    // Said just before an amendment moves `note`'s files into the place of the note recorded at
    // `amendedURL`: `files` is what they will be once there. Until `note` is recorded, this lets a
    // later look tell the files of an amendment that was cut short from an edit made elsewhere.
    // Never fails; ignored by a recorder that keeps no files' stamps.
    virtual void recordPending(const QUrl &amendedURL, const RecentNote &note, const NoteFilesStamp &files)
    {
        Q_UNUSED(amendedURL);
        Q_UNUSED(note);
        Q_UNUSED(files);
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
