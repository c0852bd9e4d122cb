#include "app/storage/FileNoteManager.h"

#include "app/storage/RecentNote.h"
#include "platform/core/Bookmark.h"
#include "platform/core/Logging.h"
#include "Vellumcraft/MarkdownNoteGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <memory>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcSaver, "com.quillane.FileNoteManager")

using logging::privatePath;

constexpr int unrelatedFileExistsCode = 1;
constexpr int noOutputCode = 2;
const QString backupMarker = QStringLiteral(".bak.");

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString joined(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// The note numbering, seeing the folder through the saver's file system so that a listing
// failure is one of the save's steps like any other.
class SaverFolderLister final : public NoteFolderLister
{
public:
    explicit SaverFolderLister(FileSystem &fs) : m_fs(fs) {}

    bool exists(const QString &path) const override { return m_fs.stat(path, false).exists; }

    Result<QStringList, FolderListingError> visibleEntryNames(const QString &folderPath) const override
    {
        auto listed = m_fs.listVisible(folderPath);
        if (listed)
            return listed.value();
        const auto code = FileNoteManager::posixCode(listed.error());
        return FolderListingError{code.value_or(0), folderPath, listed.error().description};
    }

private:
    FileSystem &m_fs;
};

} // namespace

FileNoteManager::FileNoteManager(BookmarkStoring &bookmarkStore, RecentNotesRecording &recentNotes,
                                 NoteSpotlightIndexing &spotlightIndexer, FileSystem &fileSystem,
                                 SavePdfWriter pdfWriter)
    : m_bookmarkStore(bookmarkStore)
    , m_recentNotes(recentNotes)
    , m_spotlightIndexer(spotlightIndexer)
    , m_fs(fileSystem)
    , m_pdfWriter(std::move(pdfWriter))
{
}

SaveResult FileNoteManager::save(OutputFormat outputFormat, const DocumentSettingsSnapshot &documentSettings,
                                 const FileNote &note, const QUrl &saveFolder,
                                 const QString &grantedMattersFolderPath,
                                 const std::optional<ExistingNoteReplacement> &existingNote, bool indexInSpotlight)
{
    std::optional<QByteArray> pdfData;
    if (outputFormat.includesPDF()) {
        auto made = m_pdfWriter(documentSettings, note);
        if (!made)
            return SaveError::pdfGenerationFailed(made.error());
        pdfData = made.value();
    }
    std::optional<QString> markdownText;
    if (outputFormat.includesMarkdown()) {
        MarkdownNoteGenerator generator(std::make_shared<DocumentSettingsSnapshot>(documentSettings));
        markdownText = generator.generate(note);
    }

    const QString folderPath = standardizedPath(saveFolder);
    const FileInfo folderInfo = m_fs.stat(folderPath, true);
    if (folderPath.isEmpty() || !folderInfo.exists || !folderInfo.isDirectory)
        return SaveError::folderMissing();
    std::optional<AmendedNote> amended;
    if (existingNote)
        amended = AmendedNote{standardizedPath(existingNote->primaryFileURL), existingNote->outputFormat};

    const std::optional<QUrl> access = m_bookmarkStore.startAccessing(saveFolder, grantedMattersFolderPath);

    SaveResult result = writeNote(pdfData, markdownText, note, folderPath, outputFormat, amended, indexInSpotlight);
    if (!result) {
        const SaveError &error = result.error();
        if (error.kind() == SaveError::Kind::fileWriteFailed) {
            result = classifyFolderError(error.error(), folderPath, m_fs);
        } else if (error.kind() == SaveError::Kind::folderUnreadable) {
            const SaveError classified = classifyFolderError(std::nullopt, folderPath, m_fs);
            if (classified.kind() == SaveError::Kind::folderMissing
                || classified.kind() == SaveError::Kind::permissionDenied)
                result = classified;
        }
    }

    if (access)
        m_bookmarkStore.stopAccessing(*access);
    return result;
}

SaveResult FileNoteManager::writeNote(const std::optional<QByteArray> &pdfData,
                                      const std::optional<QString> &markdownText, const FileNote &note,
                                      const QString &folderPath, OutputFormat outputFormat,
                                      const std::optional<AmendedNote> &amended, bool indexInSpotlight)
{
    // Checked before anything is staged or set aside: with nothing to put in their place, the
    // amended note's files must stay exactly where they are.
    if (!pdfData && !markdownText)
        return SaveError::fileWriteFailed(
            FileError::internal(noOutputCode, QStringLiteral("No note output was generated to save.")));

    // Saves into one folder take turns, across threads and processes: two notes started at the
    // same moment then never pick the same number. Holding the folder also means no other save
    // is half-way through in it, so any staging folder found now was left by one that died
    // (or kept for a backup it could not put back), and its backups are rescued first. On a
    // volume that cannot lock, saves go ahead as they are and leave staging folders alone.
    const auto turn = m_fs.lockDirectory(folderPath);
    if (turn)
        rescueLeftoverStaging(folderPath);

    const QSet<QString> targets =
        amended ? acceptedReplacementTargets(replacementTargetPaths(amended->primaryPath, amended->format))
                : QSet<QString>();

    const QString prefix = note.datePrefix();
    std::optional<int> number;
    if (amended)
        number = FileNote::parseNoteNumber(fileNameOf(amended->primaryPath), prefix);
    if (!number) {
        number = nextNoteNumber(note, folderPath, targets);
        if (!number)
            return SaveError::folderUnreadable();
    }

    auto made = m_fs.makePrivateDirectory(folderPath, stagingPrefix);
    if (!made)
        return SaveError::fileWriteFailed(made.error());
    const QString stagingPath = made.value();

    auto failWithoutMoves = [&](const SaveError &error) -> SaveResult {
        removeStagingDirectory(false, stagingPath, folderPath);
        return error;
    };

    QList<StagedFile> staged;
    if (pdfData) {
        const QString path = joined(stagingPath, newUuidText() + QStringLiteral(".pdf"));
        auto written = m_fs.writeFile(path, *pdfData);
        if (!written)
            return failWithoutMoves(SaveError::fileWriteFailed(written.error()));
        staged.append({path, QStringLiteral("pdf"), true});
    }
    if (markdownText) {
        const QString path = joined(stagingPath, newUuidText() + QStringLiteral(".md"));
        auto written = m_fs.writeFile(path, markdownText->toUtf8());
        if (!written)
            return failWithoutMoves(SaveError::fileWriteFailed(written.error()));
        staged.append({path, QStringLiteral("md"), !pdfData.has_value()});
    }

    // Conflict check, renumbering at most once.
    QList<PlannedFile> planned;
    bool renumbered = false;
    for (;;) {
        planned = planFiles(*number, staged, folderPath, note);
        std::optional<PlannedFile> conflict;
        for (const PlannedFile &p : planned) {
            if (m_fs.stat(p.finalPath, false).exists && !isReplacementTarget(p.finalPath, targets)) {
                conflict = p;
                break;
            }
        }
        if (!conflict)
            break;
        const QString conflictName = fileNameOf(conflict->finalPath);
        if (!renumbered && FileNote::parseNoteNumber(conflictName, prefix)) {
            renumbered = true;
            number = nextNoteNumber(note, folderPath, targets);
            if (!number)
                return failWithoutMoves(SaveError::folderUnreadable());
            continue;
        }
        return failWithoutMoves(SaveError::fileWriteFailed(FileError::internal(
            unrelatedFileExistsCode,
            QStringLiteral("An unrelated file already exists at ") + conflictName
                + QStringLiteral(". Refusing to overwrite."))));
    }

    QList<Backup> backups;
    QStringList moved;

    // Set aside what the new files replace in place.
    for (const PlannedFile &p : planned) {
        if (!isReplacementTarget(p.finalPath, targets) || !m_fs.stat(p.finalPath, false).exists)
            continue;
        // The target named by this very path wins; otherwise the target that is the same file by
        // its canonical path. A path whose canonical form can't be read matches nothing.
        QString toSetAside = p.finalPath;
        if (!targets.contains(p.finalPath)) {
            if (const auto finalCanonical = m_fs.canonicalPath(p.finalPath)) {
                for (const QString &t : targets) {
                    if (m_fs.canonicalPath(t) == finalCanonical) {
                        toSetAside = t;
                        break;
                    }
                }
            }
        }
        auto setAsideResult = setAside(toSetAside, stagingPath, backups);
        if (!setAsideResult)
            return rollBack(setAsideResult.error(), moved, backups, stagingPath, folderPath);
    }

    for (const PlannedFile &p : planned) {
        auto placed = m_fs.moveNoReplace(p.stagedPath, p.finalPath);
        if (!placed)
            return rollBack(placed.error(), moved, backups, stagingPath, folderPath);
        moved.append(p.finalPath);
    }

    // Set aside the amended note's files that the new ones did not replace: its old name after a
    // change of type or description, or its Markdown file when it is no longer saved as both.
    QSet<QString> finalPaths;
    QSet<QString> finalCanonicals;
    for (const PlannedFile &p : planned) {
        finalPaths.insert(p.finalPath);
        if (const auto c = m_fs.canonicalPath(p.finalPath))
            finalCanonicals.insert(*c);
    }
    for (const QString &targetPath : targets) {
        if (finalPaths.contains(targetPath) || !m_fs.stat(targetPath, false).exists)
            continue;
        if (const auto c = m_fs.canonicalPath(targetPath); c && finalCanonicals.contains(*c))
            continue;
        auto setAsideResult = setAside(targetPath, stagingPath, backups);
        if (!setAsideResult)
            return rollBack(setAsideResult.error(), moved, backups, stagingPath, folderPath);
    }

    // The names are in place; make them durable before the replaced files are let go.
    if (auto synced = m_fs.syncDirectory(folderPath); !synced)
        qCWarning(lcSaver, "Could not flush the save folder: %s", qUtf8Printable(synced.error().description));

    QString primaryPath;
    for (const PlannedFile &p : planned) {
        if (p.isPrimary) {
            primaryPath = p.finalPath;
            break;
        }
    }

    recordSavedNote(note, primaryPath, outputFormat, indexInSpotlight);
    removeStagingDirectory(true, stagingPath, folderPath);
    return QUrl::fromLocalFile(primaryPath);
}

QSet<QUrl> FileNoteManager::replacementTargets(const ExistingNoteReplacement &existingNote)
{
    if (existingNote.outputFormat != OutputFormat::both)
        return {existingNote.primaryFileURL};
    QSet<QUrl> targets;
    for (const QString &path : replacementTargetPaths(standardizedPath(existingNote.primaryFileURL), OutputFormat::both))
        targets.insert(QUrl::fromLocalFile(path));
    return targets;
}

QSet<QString> FileNoteManager::replacementTargetPaths(const QString &primaryPath, OutputFormat format)
{
    if (format != OutputFormat::both)
        return {primaryPath};
    const QString name = fileNameOf(primaryPath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? primaryPath : primaryPath.left(primaryPath.size() - (name.size() - dot));
    return {stem + QStringLiteral(".pdf"), stem + QStringLiteral(".md")};
}

QSet<QString> FileNoteManager::acceptedReplacementTargets(const QSet<QString> &targets)
{
    // The targets come from the stored recent notes, which may be stale or edited by hand. Only an
    // existing regular file whose name carries a note number may be moved aside and replaced.
    static const QRegularExpression datedName(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})"));
    QSet<QString> accepted;
    for (const QString &path : targets) {
        const FileInfo info = m_fs.stat(path, false);
        if (!info.exists) {
            qCDebug(lcSaver, "Amended note's file is not there: %s", qUtf8Printable(privatePath(path)));
            continue;
        }
        const QString name = fileNameOf(path);
        const auto match = datedName.match(name);
        const bool numbered = match.hasMatch() && FileNote::parseNoteNumber(name, match.captured(1)).has_value();
        if (!info.isRegularFile || !numbered) {
            qCWarning(lcSaver, "Not replacing %s: not a note file", qUtf8Printable(privatePath(path)));
            continue;
        }
        accepted.insert(path);
    }
    return accepted;
}

std::optional<int> FileNoteManager::nextNoteNumber(const FileNote &note, const QString &folderPath,
                                                   const QSet<QString> &leaveOut)
{
    // The numbering rule belongs to the note library, which speaks URLs.
    QSet<QUrl> leaveOutURLs;
    for (const QString &path : leaveOut)
        leaveOutURLs.insert(QUrl::fromLocalFile(path));
    const SaverFolderLister lister(m_fs);
    auto next = FileNote::nextNoteNumber(note.datePrefix(), QUrl::fromLocalFile(folderPath), leaveOutURLs, lister);
    if (!next) {
        qCCritical(lcSaver, "Could not list save folder for numbering: %s", qUtf8Printable(next.error().message));
        return std::nullopt;
    }
    return next.value();
}

QList<FileNoteManager::PlannedFile> FileNoteManager::planFiles(int number, const QList<StagedFile> &staged,
                                                               const QString &folderPath, const FileNote &note)
{
    QList<PlannedFile> planned;
    for (const StagedFile &s : staged)
        planned.append({s.stagedPath, joined(folderPath, note.fileName(number, s.ext)), s.isPrimary});
    return planned;
}

bool FileNoteManager::isReplacementTarget(const QString &path, const QSet<QString> &targets)
{
    if (targets.contains(path))
        return true;
    if (!m_fs.stat(path, false).exists)
        return false;
    const auto canonical = m_fs.canonicalPath(path);
    if (!canonical)
        return false;
    for (const QString &t : targets) {
        if (const auto c = m_fs.canonicalPath(t); c && *c == *canonical)
            return true;
    }
    return false;
}

Result<void, FileError> FileNoteManager::setAside(const QString &path, const QString &stagingPath,
                                                  QList<Backup> &backups)
{
    const QString backupPath = joined(stagingPath, fileNameOf(path) + backupMarker + newUuidText());
    auto movedAside = m_fs.moveNoReplace(path, backupPath);
    if (!movedAside)
        return movedAside.error();
    backups.append({path, backupPath});
    return {};
}

SaveResult FileNoteManager::rollBack(const FileError &cause, const QStringList &moved, const QList<Backup> &backups,
                                     const QString &stagingPath, const QString &folderPath)
{
    for (const QString &path : moved) {
        if (auto removed = m_fs.removeFile(path); !removed)
            qCCritical(lcSaver, "Rollback: failed to remove moved final at %s: %s",
                       qUtf8Printable(privatePath(fileNameOf(path))), qUtf8Printable(removed.error().description));
    }
    for (auto it = backups.crbegin(); it != backups.crend(); ++it) {
        if (auto restored = m_fs.moveNoReplace(it->backupPath, it->formerPath); !restored)
            qCCritical(lcSaver, "Rollback: failed to restore backup to %s: %s",
                       qUtf8Printable(privatePath(fileNameOf(it->formerPath))),
                       qUtf8Printable(restored.error().description));
    }
    removeStagingDirectory(false, stagingPath, folderPath);
    return SaveError::fileWriteFailed(cause);
}

void FileNoteManager::recordSavedNote(const FileNote &note, const QString &primaryPath, OutputFormat outputFormat,
                                      bool indexInSpotlight)
{
    const QUrl primaryURL = QUrl::fromLocalFile(primaryPath);
    RecentNote recent;
    recent.id = QUuid::createUuid();
    recent.fileURL = primaryURL;
    recent.matterNumber = note.context.matterNumber;
    recent.clientName = note.context.clientName;
    recent.noteTypeName = note.typeName();
    recent.noteDescription = note.noteDescription;
    recent.telephoneNumber = note.telephoneNumber;
    recent.durationMinutes = note.durationMinutes;
    recent.bodyText = note.bodyText;
    recent.outputFormat = outputFormat.storedValue();
    recent.createdAt = note.createdAt;
    recent.bookmarkData = Bookmark::make(primaryPath);
    recent.noteTypeID = note.noteType.id();
    const QStringList attendees = note.trimmedAttendees();
    if (!attendees.isEmpty())
        recent.attendees = attendees;
    recent.counterparty = note.trimmedCounterparty();
    recent.callDirection = note.callDirection;
    m_recentNotes.record(recent);

    if (indexInSpotlight) {
        m_spotlightIndexer.index(primaryURL, note.typeName(), note.context.matterNumber, note.context.clientName,
                                 note.context.matterFolderName(), note.noteDescription, note.bodyText, note.author,
                                 note.firmName, note.createdAt);
    }
}

void FileNoteManager::removeStagingDirectory(bool succeeded, const QString &stagingPath, const QString &folderPath)
{
    if (!succeeded && !rescueBackups(stagingPath, folderPath)) {
        // Removing it now would destroy the only copy of a replaced note.
        qCCritical(lcSaver, "Keeping staging folder %s: it holds a backup that could be neither put back nor "
                            "rescued; the next save into the folder rescues it",
                   qUtf8Printable(privatePath(stagingPath)));
        return;
    }
    if (auto removed = m_fs.removeTree(stagingPath); !removed)
        qCDebug(lcSaver, "Could not remove staging folder: %s", qUtf8Printable(removed.error().description));
}

bool FileNoteManager::rescueBackups(const QString &stagingPath, const QString &folderPath)
{
    auto listed = m_fs.listVisible(stagingPath);
    if (!listed) {
        // Nothing can be rescued, and whether a backup is in there can't be told.
        return !m_fs.stat(stagingPath, false).exists;
    }
    bool allRescued = true;
    for (const QString &entry : listed.value()) {
        const qsizetype marker = entry.lastIndexOf(backupMarker);
        if (marker < 0)
            continue;
        const QString formerName = entry.left(marker);
        const qsizetype dot = formerName.lastIndexOf(QLatin1Char('.'));
        const QString base = dot < 0 ? formerName : formerName.left(dot);
        const QString ext = dot < 0 ? QString() : formerName.mid(dot + 1);

        int counter = 1;
        QString rescueName = recoveredFileName(counter, true, ext, base);
        for (;;) {
            while (m_fs.stat(joined(folderPath, rescueName), false).exists)
                rescueName = recoveredFileName(++counter, false, ext, base);
            auto movedOut = m_fs.moveNoReplace(joined(stagingPath, entry), joined(folderPath, rescueName));
            if (movedOut) {
                qCCritical(lcSaver, "Rollback could not restore %s; rescued as %s",
                           qUtf8Printable(privatePath(formerName)), qUtf8Printable(privatePath(rescueName)));
                break;
            }
            if (movedOut.error().domain == FileError::Domain::Posix && movedOut.error().code == EEXIST) {
                rescueName = recoveredFileName(++counter, false, ext, base); // taken since we looked
                continue;
            }
            qCCritical(lcSaver, "Failed to rescue backup %s: %s", qUtf8Printable(privatePath(formerName)),
                       qUtf8Printable(movedOut.error().description));
            allRescued = false;
            break;
        }
    }
    return allRescued;
}

void FileNoteManager::rescueLeftoverStaging(const QString &folderPath)
{
    auto hidden = m_fs.listHidden(folderPath);
    if (!hidden)
        return;
    for (const QString &name : hidden.value()) {
        const QString path = joined(folderPath, name);
        if (!name.startsWith(stagingPrefix) || !m_fs.stat(path, false).isDirectory)
            continue;
        qCWarning(lcSaver, "Found the staging folder of an unfinished save: %s", qUtf8Printable(privatePath(path)));
        removeStagingDirectory(false, path, folderPath);
    }
}

QString FileNoteManager::recoveredFileName(int counter, bool isFirstTry, const QString &ext, const QString &baseName)
{
    QString name = baseName + QStringLiteral(" (recovered)");
    if (!isFirstTry)
        name += QLatin1Char(' ') + QString::number(counter);
    if (!ext.isEmpty())
        name += QLatin1Char('.') + ext;
    return name;
}

SaveError FileNoteManager::classifyFolderError(const std::optional<FileError> &error, const QString &saveFolderPath,
                                               FileSystem &fileSystem)
{
    const QString &path = saveFolderPath;
    const FileInfo info = fileSystem.stat(path, true);
    if (!info.exists || !info.isDirectory)
        return SaveError::folderMissing();
    if (fileSystem.isVolumeReadOnly(path) == true)
        return SaveError::readOnlyFolder();
    if (const auto accessError = fileSystem.accessWritableError(path)) {
        if (*accessError == EPERM)
            return SaveError::permissionDenied();
        if (*accessError == EACCES || *accessError == EROFS)
            return SaveError::readOnlyFolder();
    }
    if (const auto code = posixCode(error); code == EPERM || code == EACCES)
        return SaveError::permissionDenied();
    if (error)
        return SaveError::fileWriteFailed(*error);
    return SaveError::folderUnreadable();
}

std::optional<int> FileNoteManager::posixCode(const std::optional<FileError> &error)
{
    if (!error)
        return std::nullopt;
    switch (error->domain) {
    case FileError::Domain::Posix:
        return error->code;
    case FileError::Domain::File:
        if (error->code == FileError::writeNoPermission || error->code == FileError::readNoPermission) {
            if (error->underlying && error->underlying->domain == FileError::Domain::Posix)
                return error->underlying->code;
            return EACCES;
        }
        break;
    case FileError::Domain::Internal:
        break;
    }
    if (!error->underlying)
        return std::nullopt;
    return posixCode(*error->underlying);
}

} // namespace quillane
