#pragma once

#include "app/storage/NoteFilesStamp.h"
#include "app/storage/NoteSaveRoles.h"
#include "app/storage/PendingSave.h"
#include "app/storage/RecentNote.h"
#include "platform/core/FileSystem.h"

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

namespace quillane {

class PreferenceStore;

// The one keeper of the recent-notes list, stored as one JSON value under "recentNotes" in the
// application's preferences, with the stamp of each note's files beside it
// ("recentNotesFileTimes") and the saves under way ("recentNotesPending", by the path of the note's
// file, each naming the run of the application that makes it). There is no copy in memory: each
// operation reads the stored list afresh, reads it entry by entry so one damaged entry does not lose
// the others, and each change holds the manager's lock from its read to its write. The lock is held
// around the stored values only: every save takes it, so a note's files (which may lie on a share
// that answers late or not at all) are looked at before it is taken.
class RecentNotesManager final : public RecentNotesRecording
{
public:
    static constexpr int maxNotes = 10;
    // The most the stored list holds, and so the most one read of it takes in.
    static constexpr qsizetype maxStoredBytes = 4 * 1024 * 1024;

    // On the application's preference store (AppSettings::shared().defaults()), which the
    // application makes on the main thread at start-up.
    static RecentNotesManager &shared();

    explicit RecentNotesManager(PreferenceStore &defaults, QString key = QStringLiteral("recentNotes"),
                                FileSystem &fileSystem = FileSystem::real());

    // Newest first; never fails, takes no lock, writes nothing.
    QList<RecentNote> load() const;
    // Puts the note first, replacing any entry for the same file; keeps ten. Stamps its files as
    // they are now and ends any save of it under way; the note of an amendment under a new name
    // takes the amended note's place.
    void record(const RecentNote &note) override;
    void recordPending(const PendingSave &save) override;
    void recordPlaced(const PendingSave &pending, const RecentNote &note, const NoteFilesStamp &files) override;
    // Every save under way or cut short, of this run and earlier ones.
    QList<PendingSave> pendingSaves() const;
    // Ends a save of the note at `fileURL` (as the amended or the amending note) that was cut short.
    // When each of the note's files is either as the save left it or as it was recorded, and the save
    // put at least one in place, the save's note is recorded, so that its text is what the next
    // rewrite builds on and its files are not taken for an edit made elsewhere; otherwise it is
    // forgotten.
    void settlePending(const QUrl &fileURL);
    // Ends the saves into `folderPath` that earlier runs of the application left unrecorded, once the
    // rescue has finished or undone them: one whose files all stand as it placed them is recorded as
    // the save would have recorded it (an amendment taking the place of the amended note's entry);
    // one whose files don't is forgotten, unless its staging folder is still there for a later
    // rescue to finish. Gives the saves it recorded, for the search index. Saves of this run are
    // left to finish.
    QList<PendingSave> settleEarlierSaves(const QString &folderPath);
    // Gives the entry with that id a new file, bookmark and description; nothing when unlisted.
    void updateNote(const QUuid &id, const QUrl &fileURL, const std::optional<QByteArray> &bookmarkData,
                    const std::optional<QString> &noteDescription);
    void removeNote(const QUuid &id);
    void removeNoteAtURL(const QUrl &url);
    // Removes the stored value altogether.
    void clear();
    // Where the note's file is now; absent when it has no bookmark, the bookmark no longer
    // resolves, the file lies in a trash folder or no longer exists.
    static std::optional<QUrl> resolveBookmark(const RecentNote &note);
    // The stamp the note's files had when the note was recorded (kept when it moved), so that a
    // later rewrite from the record can tell whether the files were changed elsewhere since.
    // Nothing when unknown.
    std::optional<NoteFilesStamp> recordedFiles(const QUrl &fileURL) const;

    // Whether the note's folder, written inside the matters folder or below the note's matter folder
    // (`note` names it, as withMatterFolder gives it), lies inside neither once links are followed:
    // the folder was moved away and a link, or someone else's folder, put under its name. Reads the
    // folders: never on the main thread.
    static bool hasLeftItsMatter(const RecentNote &note, const QString &mattersFolder);

    // True when a path lies in a trash folder (".Trash", ".Trashes", ".Trash-<uid>" on other
    // volumes, or the user's own $XDG_DATA_HOME/Trash).
    static bool isInTrash(const QString &path);

private:
    // What recording a save that was cut short writes, read before the lock is taken.
    struct Settled
    {
        RecentNote note;
        QString replacedPath;
        std::optional<NoteFilesStamp> files;
    };

    // Writes the whole list; callers hold m_lock.
    void save(const QList<RecentNote> &notes);
    // Puts the note first with `files` as its stamp, and drops the entry of `replacedPath` (an
    // amended note's file under another name) when given; callers hold m_lock.
    void recordLocked(const RecentNote &note, const QString &replacedPath, const std::optional<NoteFilesStamp> &files);
    // Stores for `stamped` (when given) `stamp`, and forgets the stamps of files no longer listed;
    // callers hold m_lock.
    void saveFileStamps(const QList<RecentNote> &notes, const std::optional<QUrl> &stamped,
                        const std::optional<NoteFilesStamp> &stamp);
    // The note's files as they are now; nothing when its primary file is missing. Reads the folder:
    // never with m_lock held.
    std::optional<NoteFilesStamp> presentFiles(const RecentNote &note) const;
    QJsonObject pendingEntries() const;
    QString pendingKey() const;
    // Drops these saves under way; callers hold m_lock.
    void forgetPending(const QStringList &keys);
    // How a save that was cut short is recorded. Reads the folder: never with m_lock held.
    Settled settled(const PendingSave &save) const;
    // The files of the note, primary first.
    static QStringList notePaths(const RecentNote &note);

    PreferenceStore &m_defaults;
    QString m_key;
    // This run's, set on the saves it makes: another run's save left under way was cut short.
    QString m_session;
    FileSystem &m_fs;
    QMutex m_lock;
};

} // namespace quillane
