#pragma once

#include "app/storage/NoteSaveRoles.h"
#include "app/storage/RecentNote.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

namespace quillane {

class PreferenceStore;

// The one keeper of the recent-notes list, stored as one JSON value under "recentNotes" in the
// application's preferences. There is no copy in memory: each operation reads the stored list
// afresh, reads it entry by entry so one damaged entry does not lose the others, and each change
// holds the manager's lock from its read to its write.
class RecentNotesManager final : public RecentNotesRecording
{
public:
    static constexpr int maxNotes = 10;

    // On the application's preference store (AppSettings::shared().defaults()), which the
    // application makes on the main thread at start-up.
    static RecentNotesManager &shared();

    explicit RecentNotesManager(PreferenceStore &defaults, QString key = QStringLiteral("recentNotes"));

    // Newest first; never fails, takes no lock, writes nothing.
    QList<RecentNote> load() const;
    // Puts the note first, replacing any entry for the same file; keeps ten.
    void record(const RecentNote &note) override;
    // Gives the entry with that id a new file, bookmark and description; nothing when unlisted.
    void updateNote(const QUuid &id, const QUrl &fileURL, const std::optional<QByteArray> &bookmarkData,
                    const std::optional<QString> &noteDescription);
    void removeNote(const QUuid &id);
    void removeNoteAtURL(const QUrl &url);
    // Removes the stored value altogether.
    void clear();
    // Where the note's file is now; absent when it has no bookmark, the bookmark no longer
    // resolves, the file lies in a trash folder or no longer exists.
    std::optional<QUrl> resolveBookmark(const RecentNote &note) const;
    // The modification time the note's file had when the note was recorded or moved, so that a
    // later rewrite from the record can tell whether the file was edited elsewhere since. Nothing
    // when unknown.
    std::optional<QDateTime> recordedModificationTime(const QUrl &fileURL) const;

    // True when a path lies in a trash folder (".Trash", ".Trashes", ".Trash-<uid>" on other
    // volumes, or the user's own $XDG_DATA_HOME/Trash).
    static bool isInTrash(const QString &path);

private:
    // Writes the whole list; callers hold m_lock.
    void save(const QList<RecentNote> &notes);
    // Stores for `stamped` (when given) `stampedTime`, or else its file's present modification
    // time, and forgets the times of files no longer listed; callers hold m_lock.
    void saveModificationTimes(const QList<RecentNote> &notes, const std::optional<QUrl> &stamped,
                               const std::optional<QDateTime> &stampedTime = std::nullopt);

    PreferenceStore &m_defaults;
    QString m_key;
    QMutex m_lock;
};

} // namespace quillane
