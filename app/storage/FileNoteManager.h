#pragma once

#include "app/storage/ExistingNoteReplacement.h"
#include "app/storage/NoteSaveRoles.h"
#include "app/storage/SavePdfWriter.h"
#include "app/storage/SaveResult.h"
#include "platform/core/FileSystem.h"
#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/FileNote.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

// Writes one note into its folder without a dialog, and never at the cost of another file: the
// output is staged in a private hidden folder inside the save folder, every final name is checked
// against what the folder holds, the files are moved into place without overwriting anything,
// the files of an amended note are set aside rather than deleted until the new ones stand, and a
// failed step puts everything back. One instance per save; it keeps nothing between saves and
// may run on any thread.
//
// Locations arrive as URLs; `save` turns them into standardised paths once, and everything past
// it works on paths, which is what the file system takes.
class FileNoteManager
{
public:
    // Hidden name prefix of staging folders; hidden entries never count for numbering.
    static inline const QString stagingPrefix = QStringLiteral(".quillane-staging-");

    FileNoteManager(BookmarkStoring &bookmarkStore, RecentNotesRecording &recentNotes,
                    NoteSpotlightIndexing &spotlightIndexer, FileSystem &fileSystem = FileSystem::real(),
                    SavePdfWriter pdfWriter = notePdfWriter());

    // Makes the outputs, checks the folder, opens access to the matters folder around the write
    // and classifies a failure against the folder.
    SaveResult save(OutputFormat outputFormat, const DocumentSettingsSnapshot &documentSettings,
                    const FileNote &note, const QUrl &saveFolder, const QString &grantedMattersFolderPath,
                    const std::optional<ExistingNoteReplacement> &existingNote, bool indexInSpotlight);

    // The files an amended note consists of: its primary file, or for a note saved as both its
    // PDF and its Markdown file.
    static QSet<QUrl> replacementTargets(const ExistingNoteReplacement &existingNote);

    // "<base> (recovered).<ext>", then "<base> (recovered) 2.<ext>" and so on.
    static QString recoveredFileName(int counter, bool isFirstTry, const QString &ext, const QString &baseName);

    // What a failed write means for the user, judged by looking at the save folder itself.
    static SaveError classifyFolderError(const std::optional<FileError> &error, const QString &saveFolderPath,
                                         FileSystem &fileSystem);

    // The POSIX error number found in an error or beneath it.
    static std::optional<int> posixCode(const std::optional<FileError> &error);

private:
    // Lets the saver's tests and benchmark reach the steps of a save one by one.
    friend struct FileNoteManagerProbe;

    // A file written into the staging folder.
    struct StagedFile
    {
        QString stagedPath;
        QString ext; // "pdf" or "md"
        bool isPrimary = false;
    };
    // A staged file with the place it is going to.
    struct PlannedFile
    {
        QString stagedPath;
        QString finalPath;
        bool isPrimary = false;
    };
    // The note being amended, by the standardised path of its primary file.
    struct AmendedNote
    {
        QString primaryPath;
        OutputFormat format;
    };
    struct Backup
    {
        QString formerPath;
        QString backupPath;
    };

    // The core of the save on standardised paths: number, stage, check, move into place,
    // replace, record.
    SaveResult writeNote(const std::optional<QByteArray> &pdfData, const std::optional<QString> &markdownText,
                         const FileNote &note, const QString &folderPath, OutputFormat outputFormat,
                         const std::optional<AmendedNote> &amended, bool indexInSpotlight);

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

    // Removes the staging folder; after a failed save the backups in it are rescued first, and a
    // folder that still holds a backup is kept (and logged) for the next save to rescue.
    void removeStagingDirectory(bool succeeded, const QString &stagingPath, const QString &folderPath);
    // Moves every backup left in the staging folder into the save folder under a recovered name.
    // True when no backup is left behind.
    bool rescueBackups(const QString &stagingPath, const QString &folderPath);
    void rescueLeftoverStaging(const QString &folderPath);

    Result<void, FileError> setAside(const QString &path, const QString &stagingPath, QList<Backup> &backups);
    SaveResult rollBack(const FileError &cause, const QStringList &moved, const QList<Backup> &backups,
                        const QString &stagingPath, const QString &folderPath);
    void recordSavedNote(const FileNote &note, const QString &primaryPath, OutputFormat outputFormat,
                         bool indexInSpotlight);

    BookmarkStoring &m_bookmarkStore;
    RecentNotesRecording &m_recentNotes;
    NoteSpotlightIndexing &m_spotlightIndexer;
    FileSystem &m_fs;
    SavePdfWriter m_pdfWriter;
};

} // namespace quillane
