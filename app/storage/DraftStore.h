#pragma once

#include "app/storage/NoteDraft.h"
#include "app/storage/NoteFilesStamp.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillane {

class Clock;

// The one store of unsaved note drafts: at most 20 in one JSON file ("drafts.json") of at most
// 4 MB, drafts older than 30 days hidden. Every operation runs on the store's own worker thread, one at a
// time in the order issued; the blocking forms wait for their turn, the queued forms return at
// once. With a file, each operation reads the file, and every change writes the whole list back
// atomically.
//
// A draft too long for its share of the drafts file (a long paste) is kept whole in a file of its
// own beside it ("drafts-long-<uuid>.json", written once under a fresh name, never rewritten), and
// the drafts file holds its head (its texts cut short, which is what a version without such files
// reads) and the other file's name. The store remembers what it read or wrote under each such name,
// so a long draft is read from disk once a run. A file of its own goes with the first write that no
// longer names it (its draft replaced, removed or expired, or a run cut short before naming it),
// unless it could not be read: that one is the user's and stays.
//
// Drafts are the only copy of what the user typed, so a file that cannot be read whole is never
// silently replaced: the readable drafts are kept, and the damaged file is moved aside as
// "drafts.json.unreadable-<time>" before a new one is written. A file that can't be read at all (no
// permission, an I/O error) is not written over: writes fail, logged, until it reads again.
//
// When no private folder can be made for the file, the drafts live in memory only (logged), and
// are never written anywhere else.
//
// A note saved from a draft settles it: the draft goes once the save succeeds, on whichever road,
// if it still holds what was saved. A save about to put its note in place says so first, in a file
// of its own beside the drafts ("drafts-saving.json"), so that one cut short by the application's
// end (a share that stopped answering holds it) or by a crash is settled at the next start by what
// stands in the folder.
class DraftStore
{
public:
    static constexpr int maxDrafts = 20;
    // The most the file holds, and so the most a read takes in: every listing of the drafts (each
    // opening of the tray menu) waits for one.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;
    static constexpr qint64 maxAgeSeconds = 2'592'000; // 30 days
    // A draft longer than its share of the file goes into a file of its own, so twenty always fit.
    static constexpr qint64 maxEntryBytes = maxFileBytes / (maxDrafts + 1);
    // The most a draft's own file may hold, so that reading one back can't freeze the store; a draft
    // longer than that is not written.
    static constexpr qint64 maxOwnFileBytes = 64 * 1024 * 1024;

    // At the default location.
    static DraftStore &shared();

    // "drafts.json" in a private folder (0700, ours) that is made now: $XDG_DATA_HOME/quillane,
    // else $XDG_RUNTIME_DIR/quillane, else a fresh mkdtemp folder in the temporary folder. Empty
    // when none of them can be made.
    static QString defaultFilePath();

    // The default location (in memory when it is empty).
    explicit DraftStore(Clock *clock = nullptr);
    // A location of the caller's choosing, used as given; no folder is made. Empty: in memory.
    explicit DraftStore(const QString &filePath, Clock *clock = nullptr);
    ~DraftStore(); // finishes the queued work first

    QString filePath() const { return m_filePath; }
    bool inMemoryOnly() const { return m_filePath.isEmpty(); }

    // Blocking.
    std::optional<NoteDraft> findDraft(const QString &contextSavePath, const std::optional<QUuid> &editingNoteID);
    // Blocking; newest updatedAt first.
    QList<NoteDraft> allDrafts();
    // Queued.
    void saveDraft(const NoteDraft &draft);
    // Queued; `done` is told on `context`'s thread whether the file now holds the draft, unless
    // `context` is gone by then.
    void saveDraft(const NoteDraft &draft, QObject *context, std::function<void(bool)> done);
    // Blocking; true when the file on disk (in memory: the store) now holds the draft (or, for an
    // empty draft, no longer holds its key).
    bool saveDraftNow(const NoteDraft &draft);
    // Queued.
    void clearDraft(const QString &contextSavePath, const std::optional<QUuid> &editingNoteID);
    // Blocking; true when the file on disk no longer holds the key.
    bool clearDraftNow(const QString &contextSavePath, const std::optional<QUuid> &editingNoteID);
    // Blocking. Re-keys the first draft of the old key. A draft with content already under the new
    // key is not replaced: it is kept for the same folder under a fresh editingNoteID of its own.
    // `newContextMatterPath` is the matter folder of the new key when it changes with it; absent, the
    // draft keeps its own.
    void moveDraft(const QString &oldContextSavePath, const std::optional<QUuid> &oldEditingNoteID,
                   const QString &newContextSavePath, const std::optional<QUuid> &newEditingNoteID,
                   const std::optional<QString> &newContextMatterPath = std::nullopt);

    // Waits until every queued operation has run.
    void waitForQueuedWork();

    // A save of `draft` (the panel's draft as it stood when the save began) is about to move its
    // note's files to `finalPaths`, where they will carry the stamps of `files`. Blocking: it is on
    // disk before the first file moves, and stays there until finishSave.
    void recordPlacement(const QUuid &saveID, const NoteDraft &draft, const QStringList &finalPaths,
                         const NoteFilesStamp &files);
    // Queued. A save of `draft` begins: until it ends, the draft is not offered to another panel
    // (findDraft, allDrafts), which saving it again would make a second note of the same words.
    void beginSave(const QUuid &saveID, const NoteDraft &draft);
    // Queued. The panel of the save `saveID` has gone while the save runs: from now on the draft is
    // the only copy of its words should the save fail, so another panel's draft under the same key
    // never replaces or clears it; the held one steps aside under a key of its own instead.
    void putAwaySave(const QUuid &saveID);
    // Blocking. Whether a save still under way holds the draft of this key.
    bool isHeldBySave(const QString &contextSavePath, const std::optional<QUuid> &editingNoteID);
    // Queued. The save `saveID` of `draft` has ended. When it succeeded the draft goes if it still
    // holds what was saved (one with other text, written since, stays), and a draft holding just
    // that is never written again under its key: the note has it.
    void finishSave(const QUuid &saveID, const NoteDraft &draft, bool succeeded);
    // Blocking, and for as long as the notes' folders take to answer: call it off the main thread.
    // Settles the saves that recorded their placement and never finished: where one of the note's
    // files stands as the save made it, the note was written and its draft goes as finishSave would
    // have made it go; otherwise the draft stays.
    void settleUnfinishedSaves();

private:
    struct Loaded
    {
        QList<NoteDraft> drafts; // unexpired, in stored order
        bool damaged = false;    // the file exists but could not be read whole
        bool unreadable = false; // the file could not be read at all: it must not be written over
        // Drafts whose own file did not read (only their heads are loaded), by its name: written
        // back unchanged they go on naming it.
        QHash<QString, NoteDraft> unreadOwnFiles;
        // Own files that could not be read: never removed.
        QSet<QString> failedOwnFiles;
    };

    // A save that said where its note goes.
    struct Placement
    {
        QUuid saveID;
        NoteDraft draft;
        QStringList finalPaths;
        NoteFilesStamp files;
    };

    // On the worker thread only.
    Loaded loadAll() const;
    bool persist(const QList<NoteDraft> &drafts, const Loaded &loaded);
    bool upsert(const NoteDraft &draft);
    bool clear(const QString &contextSavePath, const std::optional<QUuid> &editingNoteID);
    bool moveAside() const;
    // Files of their own beside the drafts file.
    QString ownFilePath(const QString &name) const;
    bool isOwnFileName(const QString &name) const;
    QStringList ownFileNamesInFolder() const;
    std::optional<NoteDraft> readOwnFile(const QString &name) const;
    // The file of its own already holding the texts of `draft`, if any.
    std::optional<QString> ownFileHolding(const NoteDraft &draft) const;
    // Removes the files of their own that the drafts file no longer names.
    void removeUnnamedOwnFiles(const QSet<QString> &named, const Loaded &loaded);
    QList<Placement> loadPlacements() const;
    void persistPlacements(const QList<Placement> &placements);
    void forgetPlacement(const QUuid &saveID);
    // The draft was saved: it goes while it holds what was saved, and is never written again.
    void settleSaved(const NoteDraft &draft);
    // The save under way that holds `draft`; with `putAwayOnly`, only one whose panel has gone.
    std::optional<QUuid> heldBy(const NoteDraft &draft, bool putAwayOnly = false) const;
    bool isHeld(const NoteDraft &draft, bool putAwayOnly = false) const;
    // Moves the draft the save `saveID` holds to a fresh key, in the list given and wherever the
    // store remembers it.
    void giveKeyOfItsOwn(const QUuid &saveID, NoteDraft &draft);

    template <typename T, typename F>
    T runBlocking(F work);
    template <typename F>
    void enqueue(F work);

    QString m_filePath;
    QString m_placementsPath;  // beside the drafts; empty in memory
    QList<NoteDraft> m_memory; // the drafts when there is no file; on the worker thread only
    // What each file of its own that the store read or wrote holds, by name; on the worker thread
    // only. A name is never written twice, so this holds what the file does.
    mutable QHash<QString, NoteDraft> m_ownFiles;
    QList<Placement> m_memoryPlacements; // likewise
    QList<NoteDraft> m_saved;            // what saves of this run wrote, newest first; on the worker thread only
    struct Held
    {
        NoteDraft draft;
        bool putAway = false;
    };
    QHash<QUuid, Held> m_held; // the drafts of the saves under way, by save; on the worker thread only
    Clock &m_clock;
    QThreadPool m_ioQueue;
};

} // namespace quillane
