#pragma once

#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/FileNote.h"
#include "app/storage/ExistingNoteReplacement.h"
#include "app/storage/NoteFilesStamp.h"
#include "app/storage/NoteSaveRequest.h"
#include "app/storage/NoteSaveRoles.h"
#include "app/storage/RecentNote.h"
#include "app/storage/SavePdfWriter.h"
#include "app/storage/SaveResult.h"
#include "platform/core/FileSystem.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace quillane {

class HeldFolder;
class JournalKey;
struct PlacementJournal;

// Writes one note into its folder without a dialog, and never at the cost of another file: the
// output is staged in a private hidden folder inside the save folder, every final name is checked
// against what the folder holds, the files are moved into place without overwriting anything,
// the files of an amended note are swapped for the new ones or set aside once the new ones stand
// (so the folder shows the note at every moment, even if the process dies), and a failed step
// puts everything back. Saves into one folder take turns. One instance per save; it keeps nothing
// between saves and may run on any thread.
//
// Locations arrive as URLs; `save` turns them into standardised paths once, and everything past
// it works on paths, which is what the file system takes.
class FileNoteManager
{
    Q_DECLARE_TR_FUNCTIONS(FileNoteManager)

public:
    // Hidden name prefix of staging folders; hidden entries never count for numbering.
    static inline const QString stagingPrefix = QStringLiteral(".quillane-staging-");
    // The longest a save waits for another save into the same folder (or for a hung volume).
    static constexpr std::chrono::milliseconds folderLockTimeout{10'000};
    // How many times a save is made at most when another save takes its note's name as it is placed.
    static constexpr int placingTurns = 5;

    FileNoteManager(BookmarkStoring &bookmarkStore, RecentNotesRecording &recentNotes,
                    NoteSpotlightIndexing &spotlightIndexer, FileSystem &fileSystem = FileSystem::real(),
                    SavePdfWriter pdfWriter = notePdfWriter());

    // How long this saver waits for a folder another save holds; folderLockTimeout unless set.
    void setFolderLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }

    // Makes the outputs, checks the folder, opens access to the matters folder around the write
    // and classifies a failure against the folder.
    SaveResult save(const NoteSaveRequest &request);

    // The files an amended note consists of: its primary file, or for a note saved as both its
    // PDF and its Markdown file.
    static QSet<QUrl> replacementTargets(const ExistingNoteReplacement &existingNote);

    // Finishes the saves that died in these folders (at start, with the folders of the recent notes
    // and the last save folder): a save that had put one of its new files in place is completed, so
    // a note is never left with one of its two files, or with one file new and the other old; of a
    // save that had not, the set-aside files come back, under their own name when it is free. The
    // staging folders go, entry by entry, never as a tree. Which it was is told by the files alone,
    // never by the staging folder's name. A folder another save holds, or whose volume can't lock,
    // is left alone. So is, untouched, a staging folder this user's Quillane can't prove it made
    // (whatever its name, owner or mode: without a journal, or one without the digest the user's key
    // gives it there; or a link, another user's, one others may change), and whatever a journal
    // says, only plain names in the save folder and the staging folder are touched, never through a
    // link, and only regular files are moved or removed.
    // Blocks on slow volumes: call it off the main thread.
    static void rescueUnfinishedSaves(const QList<QUrl> &folders, FileSystem &fileSystem = FileSystem::real(),
                                      std::chrono::milliseconds lockTimeout = folderLockTimeout);

    // The context that names where a saved note stands: `context` when the note lies in its save
    // folder; with the folder the note lies in as the save folder when that folder was moved within
    // the matter while the note was saved; nothing when it was moved out of the matter.
    static std::optional<MatterContext> placedContext(const MatterContext &context, const QUrl &savedURL);

    // "<base> (recovered).<ext>", then "<base> (recovered) 2.<ext>" and so on; the base is cut at
    // whole characters so the name fits in 255 bytes.
    static QString recoveredFileName(int counter, bool isFirstTry, const QString &ext, const QString &baseName);

    // What a failed write means for the user, judged by looking at the save folder itself.
    static SaveError classifyFolderError(const std::optional<FileError> &error, const QString &saveFolderPath,
                                         FileSystem &fileSystem);

    // The POSIX error number found in an error or beneath it.
    static std::optional<int> posixCode(const std::optional<FileError> &error);

private:
    // Lets the saver's tests and benchmark reach the steps of a save one by one.
    friend struct FileNoteManagerProbe;

    // An output with the name it is staged under.
    struct StagedFile
    {
        QString stagedName;
        QString ext; // "pdf" or "md"
        bool isPrimary = false;
        QByteArray bytes;
    };
    // An output with the place it is going to.
    struct PlannedFile
    {
        QString stagedName;
        QString finalPath;
        bool isPrimary = false;
        QByteArray bytes;
        QString stagedPath{}; // once the staging folder is made
    };
    // The note being amended, by the standardised path of its primary file.
    struct AmendedNote
    {
        QString primaryPath;
        OutputFormat format;
        std::optional<NoteFilesStamp> expectedFiles = std::nullopt;
    };
    // One change to the save folder, and so one step for the rollback to undo.
    struct Change
    {
        enum class Kind {
            placed,    // a new file moved to finalPath
            exchanged, // a new file swapped in at finalPath; the old one is at otherPath
            setAside,  // the file at finalPath moved to the backup otherPath
        };
        Kind kind;
        QString finalPath;
        QString otherPath;
    };

    // The core of the save on standardised paths: number, stage, check, move into place,
    // replace, record.
    SaveResult writeNote(const std::optional<QByteArray> &pdfData, const std::optional<QString> &markdownText,
                         const FileNote &note, const QString &folderPath, OutputFormat outputFormat,
                         const std::optional<AmendedNote> &amended, bool indexInSpotlight,
                         const NoteSaveRequest::BeforePlacing &beforePlacing = {});

    // replacementTargets on standardised paths.
    static QSet<QString> replacementTargetPaths(const QString &primaryPath, OutputFormat format);
    QSet<QString> acceptedReplacementTargets(const QSet<QString> &targets);

    // The next free number for the note's date in the folder, leaving out `leaveOut`; nothing
    // (logged) when the folder can't be listed.
    std::optional<int> nextNoteNumber(const FileNote &note, const QString &folderPath, const QSet<QString> &leaveOut);
    static QList<PlannedFile> planFiles(int number, const QList<StagedFile> &staged, const QString &folderPath,
                                        const FileNote &note);

    // Whether a path names one of the files the save replaces, as written or, for an existing
    // item, by canonical path.
    bool isReplacementTarget(const QString &path, const QSet<QString> &targets);

    // Whether two folder paths name one folder, as written or by canonical path.
    bool isSameFolder(const QString &a, const QString &b);
    // Whether no visible entry of the folder other than the amended note's files holds `number`.
    std::optional<bool> isNumberFree(int number, const QString &datePrefix, const QString &folderPath,
                                     const QSet<QString> &targets);

    struct StagingSite;
    // Puts a staged file at its final place: swapped in where it replaces a file of the same name,
    // moved in otherwise. A file it replaces must be, by its bytes, the one `judged` names for it
    // (when it names one), or the save is refused as a note changed meanwhile.
    Result<void, FileError> place(const PlannedFile &planned, const QSet<QString> &targets,
                                  const QHash<QString, NoteFilesStamp::File> &judged, const StagingSite &site,
                                  QList<Change> &changes);
    // Moves a file of the amended note into a backup folder of the staging folder; likewise judged.
    Result<void, FileError> setAside(const QString &path, const std::optional<NoteFilesStamp::File> &judged,
                                     const QString &stagingPath, QList<Change> &changes);
    SaveResult rollBack(const FileError &cause, const QList<Change> &changes, const StagingSite &site,
                        const PlacementJournal &journal);

    // Moves a regular file, never a link or anything else, into the save folder under its plain
    // former name, or a rescue name when that is taken by another file; when what stands there is the
    // same file (a move cut short between its link and its unlink) or holds its bytes, drops it.
    static bool rescueFile(FileSystem &fs, const QString &path, const QString &formerName, const QString &folderPath);
    // A staging folder and its save folder: as every step reaches them (held open), the save folder as
    // its path names it, which the journal speaks of, and the staging folder as an entry of the save
    // folder, by which alone it can be removed.
    struct StagingSite
    {
        QString folderPath;   // as given
        QString folder;       // held (HeldFolder::path), or the path itself
        QString staging;      // likewise
        QString stagingEntry; // "<folder>/<its name>"
    };
    // Removes what a save made in its staging folder, one entry at a time and each only as the save
    // made it: the backup folders, once what they hold is put back into the save folder (a save
    // undone) or, of the files the save replaced, removed (a save that stands); the staged files
    // under the names the journal gives; the journal; then the folder, by then empty. Anything else
    // found in it keeps the folder, journal and all, as it is (logged). Never removes a tree. True
    // when the folder is gone.
    static bool clearStaging(FileSystem &fs, const StagingSite &site, const PlacementJournal &journal, bool finished);
    // What became of a save that died after writing its placement journal.
    enum class Finish {
        notStarted, // no new file stands: the save is undone
        finished,   // every new file stands and the files it replaced are gone
        kept,       // a step failed, or the files can't tell: the staging folder stays as it is
    };
    // Finishes the save that died in this staging folder once one of its new files stood: the
    // files still staged go to their names, and the amended note's files in this save folder that
    // are still as the save found them go, so the folder never holds one file of a note without
    // the other, or the new PDF beside the old Markdown file. Judged from the files alone.
    static Finish finishPlacement(FileSystem &fs, const PlacementJournal &journal, const StagingSite &site);
    // The staging folders of saves that died in the folder; the caller holds the folder's lock.
    static void rescueLeftoverStaging(FileSystem &fs, const QString &folderPath);
    // One of them, when this user's Quillane can prove it made it; anything else is left as it is,
    // and logged. Without a key no journal is proved.
    static void rescueStagingFolder(FileSystem &fs, const HeldFolder &folder, const QString &folderPath,
                                    const QString &name, const JournalKey *key);
    // The note's record, but for the bookmark, which can only be made once its file stands.
    static RecentNote recentNote(const FileNote &note, const QString &primaryPath, OutputFormat outputFormat);
    // Records the saved note where it stands, `placedPrimary`, and indexes it when asked, once its
    // files stand in the folder held (`heldFolder`) as the save placed them.
    void recordSavedNote(const PendingSave &save, const QString &placedPrimary, const QString &heldFolder,
                         OutputFormat outputFormat);

    BookmarkStoring &m_bookmarkStore;
    RecentNotesRecording &m_recentNotes;
    NoteSpotlightIndexing &m_spotlightIndexer;
    FileSystem &m_fs;
    SavePdfWriter m_pdfWriter;
    std::chrono::milliseconds m_lockTimeout = folderLockTimeout;
    // Which of a pair goes in first. Nothing may depend on it, and the tests place the pair either
    // way round to show that nothing does.
    bool m_markdownFirst = false;
};

} // namespace quillane
