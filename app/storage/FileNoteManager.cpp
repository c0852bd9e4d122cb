#include "app/storage/FileNoteManager.h"

#include "Vellumcraft/MarkdownNoteGenerator.h"
#include "Vellumcraft/TextUtils.h"
#include "app/storage/JournalKey.h"
#include "app/storage/PlacementJournal.h"
#include "app/storage/RecentNote.h"
#include "platform/core/HeldFolder.h"
#include "platform/core/Logging.h"
#include "platform/core/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcSaver, "com.quillane.FileNoteManager")

using logging::privatePath;

constexpr int unrelatedFileExistsCode = 1;
constexpr int noOutputCode = 2;
constexpr int stagingTakenCode = 3;
constexpr int folderMovedCode = 4;
constexpr int changedWhileSavingCode = 5;
// A file set aside keeps its own name inside a folder of its own in the staging folder, so that
// no name the saver makes grows with the note's name.
const QString backupFolderPrefix = QStringLiteral("bak-");
// The form older saves gave a set-aside file: "<name>.bak.<UUID>", still rescued.
const QString legacyBackupMarker = QStringLiteral(".bak.");
// What earlier versions added to the name of a finished save's staging folder; its journal is
// sealed for the name without it.
const QString committedSuffix = QStringLiteral(".done");
constexpr qsizetype maxNameBytes = 255;

bool isPosix(const FileError &e, int code)
{
    return e.domain == FileError::Domain::Posix && e.code == code;
}

bool isUnsupported(const FileError &e)
{
    return e.domain == FileError::Domain::Posix
           && (e.code == EINVAL || e.code == ENOSYS || e.code == ENOTSUP || e.code == EOPNOTSUPP);
}

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).path();
}

QString joined(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// The journal in a staging folder when this user's Quillane wrote it there: read without following
// a link and never past its bound, and carrying the digest the user's key gives it in this very
// staging folder of this very save folder.
std::optional<PlacementJournal> ownJournal(const QString &journalPath, const JournalKey *key, const QString &folderPath,
                                           const QString &stagingName)
{
    if (!key)
        return std::nullopt;
    const RegularFile::Read read = RegularFile::read(journalPath, PlacementJournal::maxBytes, false);
    if (read.outcome != RegularFile::Read::Outcome::read || read.cut)
        return std::nullopt;
    std::optional<PlacementJournal> journal = PlacementJournal::fromJson(read.bytes);
    if (!journal || !key->verifies(folderPath, stagingName, journal->signedBytes(), journal->digest))
        return std::nullopt;
    return journal;
}

// A file the save was about to replace, or had just moved away, was no longer the one it judged.
FileError changedWhileSaving()
{
    return FileError::internal(changedWhileSavingCode,
                               FileNoteManager::tr("the amended note was changed while it was being saved"));
}

FileError stagingTaken()
{
    return FileError::internal(stagingTakenCode,
                               FileNoteManager::tr("its private folder in the save folder was moved or replaced"));
}

// The bytes the save judged the amended note's file at `target` by, when it checks them.
std::optional<NoteFilesStamp::File> judgedFile(const QHash<QString, NoteFilesStamp::File> &judged,
                                               const QString &target)
{
    const auto found = judged.constFind(target);
    return found == judged.cend() ? std::nullopt : std::optional<NoteFilesStamp::File>(*found);
}

// Whether the entry at `path` is the file judged, or nothing was judged.
bool holdsJudged(FileSystem &fs, const QString &path, const std::optional<NoteFilesStamp::File> &judged)
{
    return !judged || judged->isAt(path, fs.stat(path, false), fs);
}

// Whether the entry (or with links followed, the path) is the very folder held.
bool leadsTo(FileSystem &fs, const QString &entry, const HeldFolder &held, bool followLinks = false)
{
    const FileInfo named = fs.stat(entry, followLinks);
    return named.isDirectory && named.device == held.info().device && named.inode == held.info().inode;
}

// Whether a staging folder's owner and bits leave it to the user alone. Only a volume that keeps what
// an entry is made with can tell: elsewhere (an SMB share, an exFAT disk) every folder shows the
// volume's own owner and bits, and none of them tells who made it.
bool shutToOthers(FileSystem &fs, const QString &entry, const FileInfo &info)
{
    if (!fs.keepsOwnersAndModes(entry))
        return true;
    return info.ownerId == ::geteuid() && (info.permissions & (S_IWGRP | S_IWOTH)) == 0;
}

// Where a held save folder stands now, and whether a note there is still the matter's.
struct FolderNow
{
    QString path;
    bool inMatter = false;
};

// Under its path while that still leads to it; once that name was taken, where the system finds the
// folder held, written from the matter folder as the save was given it while it still lies inside
// that; nothing when it can't be found.
std::optional<FolderNow> whereFolderIs(FileSystem &fs, const HeldFolder &held, const QString &folderPath,
                                       const QString &matterPath)
{
    if (leadsTo(fs, folderPath, held, true))
        return FolderNow{folderPath, true};
    // The system's own path of the open folder: where it is now, whatever the names around it show.
    const std::optional<QString> real = fs.canonicalPath(held.path());
    if (!real)
        return std::nullopt;
    if (*real == folderPath)
        return FolderNow{folderPath, true}; // the look at the name failed, not the folder
    const std::optional<QString> matter = matterPath.isEmpty() ? std::nullopt : fs.canonicalPath(matterPath);
    if (matter && real->startsWith(*matter + QLatin1Char('/'))) {
        const QString written = matterPath + real->mid(matter->size());
        if (leadsTo(fs, written, held, true))
            return FolderNow{written, true};
    }
    return FolderNow{*real, false};
}

// The staging folder the save has just made at `entry`, held open from now on. Anyone who may write
// the save folder may rename it away and put a link, or a folder of theirs, under its name: what
// tells the folder made from one put in its place is which folder it is, held at once through the
// held save folder, never bits a share or a set-group-ID folder gives every new folder alike. Where
// the volume keeps them, a folder others may change is not the one made either. Whether it is the
// very folder that stands under the name is for the caller to tell.
Result<std::unique_ptr<HeldFolder>, FileError> holdNewStaging(FileSystem &fs, const QString &entry)
{
    auto staging = fs.holdFolder(entry, false);
    if (!staging) {
        const int code = FileNoteManager::posixCode(staging.error()).value_or(0);
        if (code == ENOENT || code == ENOTDIR || code == ELOOP || code == EACCES)
            return stagingTaken();
        // Nothing tells of anyone else at the name: the folder just made goes again, and only an
        // empty folder can.
        fs.removeFolder(entry);
        return staging.error();
    }
    if (!shutToOthers(fs, entry, staging.value()->info()))
        return stagingTaken();
    return staging;
}

// Whether the entry at `path` is a file an amendment replaces, as the save found it. A journal of an
// earlier version names it by its identity, which a share mounted again may give afresh or under
// another device: there its size and last modification, which a remount keeps, tell it.
bool isReplacedFile(const NoteFilesStamp::File &file, const QString &path, const FileInfo &info, FileSystem &fs)
{
    if (file.isAt(path, info, fs))
        return true;
    return file.exists && file.contentDigest.isEmpty() && info.isRegularFile && info.size == file.size
           && info.modifiedNs == file.modifiedNs;
}

// Whether two names lead, links not followed, to one regular file now, or to regular files of the
// same bytes.
bool isSameFile(FileSystem &fs, const QString &a, const QString &b)
{
    const FileInfo first = fs.stat(a, false);
    const FileInfo second = fs.stat(b, false);
    if (!first.isRegularFile || !second.isRegularFile)
        return false;
    if (first.device == second.device && first.inode == second.inode)
        return true;
    if (first.size != second.size)
        return false;
    const auto firstDigest = fs.contentDigest(a);
    const auto secondDigest = fs.contentDigest(b);
    return firstDigest && secondDigest && firstDigest.value() == secondDigest.value();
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

SaveResult FileNoteManager::save(const NoteSaveRequest &request)
{
    const FileNote &note = request.note;
    const OutputFormat outputFormat = request.outputFormat;
    const QUrl &saveFolder = request.saveFolder;
    const std::optional<ExistingNoteReplacement> &existingNote = request.replacement;
    std::optional<QByteArray> pdfData;
    if (outputFormat.includesPDF()) {
        auto made = m_pdfWriter(request.documentSettings, note);
        if (!made)
            return made.error();
        pdfData = made.value();
    }
    std::optional<QString> markdownText;
    if (outputFormat.includesMarkdown()) {
        MarkdownNoteGenerator generator(std::make_shared<DocumentSettingsSnapshot>(request.documentSettings));
        markdownText = generator.generate(note);
    }

    const QString folderPath = standardizedPath(saveFolder);
    const FileInfo folderInfo = m_fs.stat(folderPath, true);
    if (folderPath.isEmpty() || !folderInfo.exists || !folderInfo.isDirectory)
        return SaveError::folderMissing();
    std::optional<AmendedNote> amended;
    if (existingNote)
        amended = AmendedNote{standardizedPath(existingNote->primaryFileURL), existingNote->outputFormat,
                              existingNote->expectedFiles};

    const std::optional<QUrl> access = m_bookmarkStore.startAccessing(saveFolder, request.grantedMattersFolderPath);

    // A name found taken when the save plans its files takes the next number; so does one taken at
    // the moment a file is put in place, by another computer's save into the same folder of a share
    // (whose lock holds on its own mount only). The save is then undone whole and made again, and
    // its numbering sees that computer's note. A few turns, as each waits on a save that just took
    // a name.
    SaveResult result = writeNote(pdfData, markdownText, note, folderPath, outputFormat, amended,
                                  request.indexInSpotlight, request.beforePlacing);
    for (int retry = 1; retry < placingTurns && !result && posixCode(result.error().error()) == EEXIST; ++retry) {
        qCInfo(lcSaver, "A name was taken as the note was put in place; saving under the next number");
        result = writeNote(pdfData, markdownText, note, folderPath, outputFormat, amended, request.indexInSpotlight,
                           request.beforePlacing);
    }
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
                                      const std::optional<AmendedNote> &amended, bool indexInSpotlight,
                                      const NoteSaveRequest::BeforePlacing &beforePlacing)
{
    // Checked before anything is staged or set aside: with nothing to put in their place, the
    // amended note's files must stay exactly where they are.
    if (!pdfData && !markdownText)
        return SaveError::fileWriteFailed(
            FileError::internal(noOutputCode, tr("No note output was generated to save.")));

    // Saves into one folder take turns, across threads and processes: two notes started at the
    // same moment then never pick the same number. Holding the folder also means no other save
    // is half-way through in it, so any staging folder found now was left by one that died
    // (or kept for a backup it could not put back), and its backups are rescued first. On a
    // volume that cannot lock, saves go ahead as they are and leave staging folders alone.
    // A save waits only so long: a hung network volume or a stopped process holding the folder
    // must not hold every later save for ever.
    const auto turn = m_fs.lockDirectory(folderPath, m_lockTimeout);
    if (!turn) {
        qCWarning(lcSaver, "Save folder stayed busy: %s", qUtf8Printable(privatePath(folderPath)));
        return SaveError::folderBusy();
    }
    if (turn.value())
        rescueLeftoverStaging(m_fs, folderPath);

    // The amended text was taken from the note as it was then: a note another program, another
    // save or the user changed since would lose that change. Judged only now, holding the folder,
    // so nothing that saves through it can change the note between this look and the replacement;
    // an editor takes no lock, and its save is caught as each file is replaced.
    const auto changedSinceBegun = [&]() {
        if (!amended || !amended->expectedFiles
            || NoteFilesStamp::read(amended->primaryPath, amended->format, m_fs) == *amended->expectedFiles)
            return false;
        qCInfo(lcSaver, "Not replacing %s: changed since the amendment began",
               qUtf8Printable(privatePath(amended->primaryPath)));
        return true;
    };
    if (changedSinceBegun())
        return SaveError::noteChanged();

    const QSet<QString> targets = amended ? acceptedReplacementTargets(
                                      replacementTargetPaths(amended->primaryPath, amended->format))
                                          : QSet<QString>();

    const QString prefix = note.datePrefix();
    std::optional<int> number;
    if (amended) {
        // An amended note keeps its number where no other note of its date holds it: amended
        // into another folder, it takes that folder's next number rather than share one.
        number = FileNote::parseNoteNumber(fileNameOf(amended->primaryPath), prefix);
        if (number && !isSameFolder(parentOf(amended->primaryPath), folderPath)) {
            const std::optional<bool> free = isNumberFree(*number, prefix, folderPath, targets);
            if (!free)
                return SaveError::folderUnreadable();
            if (!*free)
                number.reset();
        }
    }
    if (!number) {
        number = nextNoteNumber(note, folderPath, targets);
        if (!number)
            return SaveError::folderUnreadable();
    }

    // The outputs get their staged names now, so that the sealed record can name them before any of
    // them is written.
    QList<StagedFile> staged;
    if (pdfData)
        staged.append({newUuidText() + QStringLiteral(".pdf"), QStringLiteral("pdf"), true, *pdfData});
    if (markdownText)
        staged.append({newUuidText() + QStringLiteral(".md"), QStringLiteral("md"), !pdfData.has_value(),
                       markdownText->toUtf8()});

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
                return SaveError::folderUnreadable();
            continue;
        }
        return SaveError::fileWriteFailed(FileError::internal(
            unrelatedFileExistsCode,
            tr("An unrelated file already exists at %1. Refusing to overwrite.").arg(conflictName)));
    }

    QString primaryPath;
    for (const PlannedFile &p : planned) {
        if (p.isPrimary) {
            primaryPath = p.finalPath;
            break;
        }
    }

    // The record of what the save is about to do: each file by its bytes, with the name it is staged
    // under and the name it goes to, and the amended note's files as the save found them. Should the
    // save die at any later step, the rescue finishes or undoes it from this alone; a staging folder
    // without it is one the rescue can't prove a save of this user's made, and it stays untouched.
    PlacementJournal journal;
    for (const PlannedFile &p : planned)
        journal.placements.append({p.stagedName, fileNameOf(p.finalPath), NoteFilesStamp::File::ofBytes(p.bytes)});
    QStringList sortedTargets(targets.cbegin(), targets.cend());
    sortedTargets.sort();
    // The files it replaces are named by their bytes too: a share mounted again may number them
    // afresh, or under another device, and they are still the files the save found.
    for (const QString &t : std::as_const(sortedTargets)) {
        auto file = NoteFilesStamp::File::ofContent(t, m_fs);
        if (!file)
            return SaveError::fileWriteFailed(file.error());
        journal.replaced.append({t, file.value()});
    }
    // Those bytes are what the amendment began from only if the files still are the ones judged
    // above: an editor's save landing in between would otherwise be taken for the note as it was.
    // From here on every replacement is checked against them.
    QHash<QString, NoteFilesStamp::File> judged;
    if (amended && amended->expectedFiles) {
        if (changedSinceBegun())
            return SaveError::noteChanged();
        for (const PlacementJournal::Replaced &r : std::as_const(journal.replaced))
            judged.insert(r.path, r.file);
    }

    // From here on the save works inside the save folder and its own staging folder as they are held
    // open, never through their names: a name in a shared folder may lead elsewhere by the next step.
    auto saveFolder = m_fs.holdFolder(folderPath, true);
    if (!saveFolder)
        return SaveError::fileWriteFailed(saveFolder.error());
    auto made = m_fs.makePrivateDirectory(saveFolder.value()->path(), stagingPrefix);
    if (!made)
        return SaveError::fileWriteFailed(made.error());
    const QString stagingName = fileNameOf(made.value());
    auto staging = holdNewStaging(m_fs, saveFolder.value()->entry(stagingName));
    if (!staging) {
        qCWarning(lcSaver, "Not saving through %s: %s", qUtf8Printable(privatePath(joined(folderPath, stagingName))),
                  qUtf8Printable(staging.error().description));
        return SaveError::fileWriteFailed(staging.error());
    }
    const StagingSite site{folderPath, saveFolder.value()->path(), staging.value()->path(),
                           saveFolder.value()->entry(stagingName)};
    for (PlannedFile &p : planned)
        p.stagedPath = joined(site.staging, p.stagedName);

    auto failWithoutMoves = [&](const SaveError &error) -> SaveResult {
        clearStaging(m_fs, site, journal, false);
        return error;
    };
    // The staging folder is the one its name leads to, the one a rescue would find should the save
    // die: a save whose folder went from under its name places nothing.
    const auto refuseIfStagingMoved = [&]() -> std::optional<SaveResult> {
        if (leadsTo(m_fs, site.stagingEntry, *staging.value()))
            return std::nullopt;
        qCWarning(lcSaver, "Not saving through %s: its name was taken",
                  qUtf8Printable(privatePath(joined(folderPath, stagingName))));
        return failWithoutMoves(SaveError::fileWriteFailed(stagingTaken()));
    };
    if (auto taken = refuseIfStagingMoved())
        return *taken;

    // Sealed for this staging folder of this save folder with the user's own key, and in place
    // before anything else is put in the folder.
    if (const auto key = JournalKey::load())
        journal.digest = key->digest(folderPath, stagingName, journal.signedBytes());
    else
        qCWarning(lcSaver, "No journal key: a save cut short in %s would be left as it stands",
                  qUtf8Printable(privatePath(folderPath)));
    {
        // Written whole under another name first: a journal cut short would be taken for a stranger's.
        const QString journalPath = joined(site.staging, PlacementJournal::fileName);
        const QString unfinishedPath = joined(site.staging, PlacementJournal::unfinishedFileName);
        auto written = m_fs.writeFile(unfinishedPath, journal.toJson());
        if (!written)
            return failWithoutMoves(SaveError::fileWriteFailed(written.error()));
        if (auto named = m_fs.moveNoReplace(unfinishedPath, journalPath); !named)
            return failWithoutMoves(SaveError::fileWriteFailed(named.error()));
    }

    for (const PlannedFile &p : std::as_const(planned)) {
        auto written = m_fs.writeFile(p.stagedPath, p.bytes);
        if (!written)
            return failWithoutMoves(SaveError::fileWriteFailed(written.error()));
    }
    // Durable before any file moves, or a power cut could keep a move and lose the journal.
    if (auto synced = m_fs.syncDirectory(site.staging); !synced)
        qCWarning(lcSaver, "Could not flush the staging folder: %s", qUtf8Printable(synced.error().description));
    if (auto taken = refuseIfStagingMoved())
        return *taken;

    // What the save is about to record is kept before the first move: should the process die
    // between that move and the record, the note the rescue finishes is recorded and indexed all the
    // same, and an amendment's files are not taken for an edit made elsewhere. The files are named by
    // their bytes, as the journal names them, so that the rescue and whoever settles the save agree
    // on what stands even on a share that numbers its files afresh.
    QList<NoteFilesStamp::File> placedFiles;
    for (const PlacementJournal::Placement &p : std::as_const(journal.placements))
        placedFiles.append(p.file);
    PendingSave pending{.note = recentNote(note, primaryPath, outputFormat),
                        .files = NoteFilesStamp(placedFiles),
                        .stagingPath = joined(folderPath, stagingName)};
    if (amended)
        pending.amendedURL = QUrl::fromLocalFile(amended->primaryPath);
    if (indexInSpotlight)
        pending.indexing = PendingSave::Indexing{note.context.matterFolderName(), note.author, note.firmName};
    m_recentNotes.recordPending(pending);

    if (beforePlacing) {
        QStringList finalPaths;
        for (const PlannedFile &p : planned)
            finalPaths.append(p.finalPath);
        beforePlacing(finalPaths, pending.files);
    }

    // From here on the folder shows the amended note at every moment, in its old form or its new
    // one: files of the same name are swapped in one step, and files under another name are set
    // aside only once the new ones stand.
    QList<Change> changes;
    QList<PlannedFile> placementOrder = planned;
    if (m_markdownFirst)
        std::reverse(placementOrder.begin(), placementOrder.end());
    for (const PlannedFile &p : std::as_const(placementOrder)) {
        auto placed = place(p, targets, judged, site, changes);
        if (!placed)
            return rollBack(placed.error(), changes, site, journal);
    }

    // Set aside the amended note's files that the new ones did not replace: its old name after a
    // change of type or description, or its Markdown file when it is no longer saved as both.
    QSet<QString> finalPaths;
    QSet<QString> finalCanonicals;
    for (const PlannedFile &p : planned) {
        finalPaths.insert(p.finalPath);
        if (targets.isEmpty())
            continue; // a new note: no canonical path is ever compared
        if (const auto c = m_fs.canonicalPath(p.finalPath))
            finalCanonicals.insert(*c);
    }
    QStringList orderedTargets(targets.cbegin(), targets.cend());
    orderedTargets.sort(); // the same order every time, for the log and the tests
    for (const QString &targetPath : std::as_const(orderedTargets)) {
        if (finalPaths.contains(targetPath) || !m_fs.stat(targetPath, false).exists)
            continue;
        if (const auto c = m_fs.canonicalPath(targetPath); c && finalCanonicals.contains(*c))
            continue;
        auto setAsideResult = setAside(targetPath, judgedFile(judged, targetPath), site.staging, changes);
        if (!setAsideResult)
            return rollBack(setAsideResult.error(), changes, site, journal);
    }

    // The names are in place; make them durable before the replaced files are let go.
    if (auto synced = m_fs.syncDirectory(site.folder); !synced)
        qCWarning(lcSaver, "Could not flush the save folder: %s", qUtf8Printable(synced.error().description));

    // Anyone who may write the matter folder may have renamed the save folder away and put a link, or
    // a folder of theirs, under its name while the save went on in the folder it holds: the note is
    // reported where it stands, and recorded only by the files the save placed there, never as
    // whatever the name shows now.
    const std::optional<FolderNow> standsIn = whereFolderIs(m_fs, *saveFolder.value(), folderPath,
                                                            note.context.matterRootPath());
    const QString placedName = fileNameOf(primaryPath);
    if (standsIn && standsIn->inMatter)
        recordSavedNote(pending, joined(standsIn->path, placedName), site.folder, outputFormat);
    else
        qCWarning(lcSaver, "Not recording %s: its folder was moved out of the matter while it was saved",
                  qUtf8Printable(privatePath(placedName)));
    // What is left in the staging folder is what the note replaced.
    clearStaging(m_fs, site, journal, true);
    if (!standsIn)
        return SaveError::fileWriteFailed(FileError::internal(
            folderMovedCode, tr("The note was saved, but its folder was moved while it was being saved, and "
                                "Quillane can't find where it went.")));
    if (standsIn->path != folderPath)
        qCWarning(lcSaver, "Saved %s into a folder moved from %s while it was saved",
                  qUtf8Printable(privatePath(placedName)), qUtf8Printable(privatePath(folderPath)));
    return QUrl::fromLocalFile(joined(standsIn->path, placedName));
}

QSet<QUrl> FileNoteManager::replacementTargets(const ExistingNoteReplacement &existingNote)
{
    if (existingNote.outputFormat != OutputFormat::both)
        return {existingNote.primaryFileURL};
    QSet<QUrl> targets;
    for (const QString &path :
         replacementTargetPaths(standardizedPath(existingNote.primaryFileURL), OutputFormat::both))
        targets.insert(QUrl::fromLocalFile(path));
    return targets;
}

QSet<QString> FileNoteManager::replacementTargetPaths(const QString &primaryPath, OutputFormat format)
{
    const QStringList paths = NoteFilesStamp::notePaths(primaryPath, format);
    return QSet<QString>(paths.cbegin(), paths.cend());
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

bool FileNoteManager::isSameFolder(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const auto canonicalA = m_fs.canonicalPath(a);
    return canonicalA && canonicalA == m_fs.canonicalPath(b);
}

std::optional<bool> FileNoteManager::isNumberFree(int number, const QString &datePrefix, const QString &folderPath,
                                                  const QSet<QString> &targets)
{
    auto listed = m_fs.listVisible(folderPath);
    if (!listed) {
        qCCritical(lcSaver, "Could not list save folder for numbering: %s", qUtf8Printable(listed.error().description));
        return std::nullopt;
    }
    for (const QString &name : listed.value()) {
        if (FileNote::parseNoteNumber(name, datePrefix) == number
            && !isReplacementTarget(joined(folderPath, name), targets))
            return false;
    }
    return true;
}

QList<FileNoteManager::PlannedFile> FileNoteManager::planFiles(int number, const QList<StagedFile> &staged,
                                                               const QString &folderPath, const FileNote &note)
{
    QList<PlannedFile> planned;
    for (const StagedFile &s : staged)
        planned.append({s.stagedName, joined(folderPath, note.fileName(number, s.ext)), s.isPrimary, s.bytes});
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

Result<void, FileError> FileNoteManager::place(const PlannedFile &planned, const QSet<QString> &targets,
                                               const QHash<QString, NoteFilesStamp::File> &judged,
                                               const StagingSite &site, QList<Change> &changes)
{
    // Into the save folder held open, whatever its name leads to meanwhile.
    const QString finalPath = joined(site.folder, fileNameOf(planned.finalPath));
    // Only a file the save replaces may stand at the final name; a new note replaces none.
    const FileInfo existing = targets.isEmpty() ? FileInfo{} : m_fs.stat(planned.finalPath, false);
    bool madeWay = false; // a file judged was moved from the name
    if (existing.exists && isReplacementTarget(planned.finalPath, targets)) {
        // The target named by this very path wins; otherwise the target that is the same file by
        // its canonical path. A path whose canonical form can't be read matches nothing.
        QString target = planned.finalPath;
        if (!targets.contains(planned.finalPath)) {
            if (const auto finalCanonical = m_fs.canonicalPath(planned.finalPath)) {
                for (const QString &t : targets) {
                    if (m_fs.canonicalPath(t) == finalCanonical) {
                        target = t;
                        break;
                    }
                }
            }
        }
        const std::optional<NoteFilesStamp::File> judgedTarget = judgedFile(judged, target);
        if (existing.isRegularFile) {
            // An editor's save may land at any moment of the save: the file swapped out must be the
            // one the amendment was built from, looked at before and, as the look and the swap are
            // two steps, after.
            if (!holdsJudged(m_fs, finalPath, judgedTarget))
                return changedWhileSaving();
            // The same name: swapped in one step, so the note is never missing from the folder. The
            // old file is left at the staged name, where a save that dies now leaves it to go with
            // the staging folder: the new one stands.
            auto swapped = m_fs.exchange(planned.stagedPath, finalPath);
            if (swapped) {
                changes.append({Change::Kind::exchanged, finalPath, planned.stagedPath});
                // Another file swapped out goes back by the rollback's own swap.
                if (!holdsJudged(m_fs, planned.stagedPath, judgedTarget))
                    return changedWhileSaving();
                return {};
            }
            if (!isUnsupported(swapped.error()))
                return swapped.error();
            qCDebug(lcSaver, "The volume can't swap files; replacing in two steps");
        }
        const QString toSetAside = target == planned.finalPath ? finalPath : target;
        if (auto setAsideResult = setAside(toSetAside, judgedTarget, site.staging, changes); !setAsideResult)
            return setAsideResult;
        madeWay = judgedTarget.has_value();
    }
    if (auto moved = m_fs.moveNoReplace(planned.stagedPath, finalPath); !moved) {
        // The note's own file was moved from this name a moment ago: a file there now is an edit
        // saved meanwhile.
        if (madeWay && isPosix(moved.error(), EEXIST))
            return changedWhileSaving();
        return moved;
    }
    changes.append({Change::Kind::placed, finalPath, planned.stagedPath});
    return {};
}

Result<void, FileError> FileNoteManager::setAside(const QString &path,
                                                  const std::optional<NoteFilesStamp::File> &judged,
                                                  const QString &stagingPath, QList<Change> &changes)
{
    if (!holdsJudged(m_fs, path, judged))
        return changedWhileSaving();
    auto folder = m_fs.makePrivateDirectory(stagingPath, backupFolderPrefix);
    if (!folder)
        return folder.error();
    const QString backupPath = joined(folder.value(), fileNameOf(path));
    auto movedAside = m_fs.moveNoReplace(path, backupPath);
    if (!movedAside)
        return movedAside.error();
    changes.append({Change::Kind::setAside, path, backupPath});
    // Looked at before the move and again after it: another file moved aside goes back by the
    // rollback, or is rescued beside the note should its name be taken again by then.
    if (!holdsJudged(m_fs, backupPath, judged))
        return changedWhileSaving();
    return {};
}

SaveResult FileNoteManager::rollBack(const FileError &cause, const QList<Change> &changes, const StagingSite &site,
                                     const PlacementJournal &journal)
{
    // Undone last first, so each step finds the folder as it left it. A file the save put in place
    // is taken back only while it still holds the bytes the save put there: on a share another
    // computer may put its own note under that name since, and that note is not the save's to undo.
    const auto holdsWhatWasPlaced = [this, &journal](const Change &change) {
        for (const PlacementJournal::Placement &p : journal.placements) {
            if (fileNameOf(change.finalPath) == p.finalName)
                return p.file.isAt(change.finalPath, m_fs.stat(change.finalPath, false), m_fs);
        }
        return false;
    };
    bool keepStaging = false;
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        if (it->kind != Change::Kind::setAside && !holdsWhatWasPlaced(*it)) {
            qCCritical(lcSaver, "Rollback: leaving %s, which no longer holds the note put there",
                       qUtf8Printable(privatePath(fileNameOf(it->finalPath))));
            // An old file swapped out lies under a staged name, which no rescue looks for.
            if (it->kind == Change::Kind::exchanged
                && !rescueFile(m_fs, it->otherPath, fileNameOf(it->finalPath), site.folder))
                keepStaging = true;
            continue;
        }
        switch (it->kind) {
        case Change::Kind::placed:
            if (auto removed = m_fs.removeFile(it->finalPath); !removed)
                qCCritical(lcSaver, "Rollback: failed to remove moved final at %s: %s",
                           qUtf8Printable(privatePath(fileNameOf(it->finalPath))),
                           qUtf8Printable(removed.error().description));
            break;
        case Change::Kind::exchanged:
            if (auto swapped = m_fs.exchange(it->otherPath, it->finalPath); swapped) {
                m_fs.removeFile(it->otherPath); // the new file, back in staging
            } else {
                qCCritical(lcSaver, "Rollback: failed to restore backup to %s: %s",
                           qUtf8Printable(privatePath(fileNameOf(it->finalPath))),
                           qUtf8Printable(swapped.error().description));
                // The old file lies under a staged name, which no rescue looks for.
                if (!rescueFile(m_fs, it->otherPath, fileNameOf(it->finalPath), site.folder))
                    keepStaging = true;
            }
            break;
        case Change::Kind::setAside:
            if (auto restored = m_fs.moveNoReplace(it->otherPath, it->finalPath); !restored)
                qCCritical(lcSaver, "Rollback: failed to restore backup to %s: %s",
                           qUtf8Printable(privatePath(fileNameOf(it->finalPath))),
                           qUtf8Printable(restored.error().description));
            break;
        }
    }
    if (keepStaging)
        qCCritical(lcSaver, "Keeping staging folder %s: it holds a replaced note that could not be put back",
                   qUtf8Printable(privatePath(joined(site.folderPath, fileNameOf(site.stagingEntry)))));
    else
        clearStaging(m_fs, site, journal, false);
    if (cause.domain == FileError::Domain::Internal && cause.code == changedWhileSavingCode) {
        qCInfo(lcSaver, "Replaced nothing: the amended note was changed while it was being saved");
        return SaveError::noteChanged();
    }
    return SaveError::fileWriteFailed(cause);
}

RecentNote FileNoteManager::recentNote(const FileNote &note, const QString &primaryPath, OutputFormat outputFormat)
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
    recent.noteTypeID = note.noteType.id();
    const QStringList attendees = note.trimmedAttendees();
    if (!attendees.isEmpty())
        recent.attendees = attendees;
    recent.counterparty = note.trimmedCounterparty();
    recent.callDirection = note.callDirection;
    recent.typedDurationMinutes = note.typedDurationMinutes;
    recent.matterFolderPath = note.context.matterRootPath();
    return recent;
}

void FileNoteManager::recordSavedNote(const PendingSave &save, const QString &placedPrimary, const QString &heldFolder,
                                      OutputFormat outputFormat)
{
    // Stamped as the files stand in the folder the save holds, and only while they hold the bytes
    // it placed: the name may lead to someone else's files by now.
    const QStringList held = NoteFilesStamp::notePaths(joined(heldFolder, fileNameOf(placedPrimary)), outputFormat);
    if (!save.files.standsAt(held, m_fs)) {
        qCWarning(lcSaver, "Not recording %s: its files were replaced as soon as they were placed",
                  qUtf8Printable(privatePath(fileNameOf(placedPrimary))));
        return;
    }
    PendingSave placed = save;
    placed.note.fileURL = QUrl::fromLocalFile(placedPrimary);
    m_recentNotes.recordPlaced(save, placed.recordedNote(), NoteFilesStamp::read(held, m_fs));
    placed.index(m_spotlightIndexer);
}

bool FileNoteManager::clearStaging(FileSystem &fs, const StagingSite &site, const PlacementJournal &journal,
                                   bool finished)
{
    const QString shown = privatePath(joined(site.folderPath, fileNameOf(site.stagingEntry)));
    // Everything in it is looked at before anything goes: an entry no save makes keeps the folder, and
    // the journal with it, as they are.
    auto visible = fs.listVisible(site.staging);
    auto hidden = fs.listHidden(site.staging);
    if (!visible || !hidden) {
        qCWarning(lcSaver, "Keeping staging folder %s: it can't be listed", qUtf8Printable(shown));
        return false;
    }
    QSet<QString> stagedNames;
    for (const PlacementJournal::Placement &p : journal.placements)
        stagedNames.insert(p.stagedName);
    QSet<QString> replacedNames;
    for (const PlacementJournal::Replaced &r : journal.replaced)
        replacedNames.insert(fileNameOf(r.path));
    QStringList backupFolders, legacyBackups, files, journals;
    for (const QString &entry : visible.value() + hidden.value()) {
        if (stagedNames.contains(entry)) {
            files.append(entry);
            continue;
        }
        if (entry == PlacementJournal::unfinishedFileName || entry == PlacementJournal::fileName) {
            journals.append(entry);
            continue;
        }
        if (entry.startsWith(backupFolderPrefix)) {
            backupFolders.append(entry);
        } else if (!finished && entry.lastIndexOf(legacyBackupMarker) > 0) {
            legacyBackups.append(entry);
        } else {
            qCWarning(lcSaver, "Keeping staging folder %s: it holds %s, which no save makes", qUtf8Printable(shown),
                      qUtf8Printable(privatePath(entry)));
            return false;
        }
    }

    bool cleared = true;
    for (const QString &name : std::as_const(backupFolders)) {
        const QString path = joined(site.staging, name);
        // Looked into only as the folder a save makes, never through a link.
        auto backups = fs.holdFolder(path, false);
        auto inside = backups ? fs.listVisible(backups.value()->path()) : Result<QStringList, FileError>(QStringList());
        auto insideHidden = backups ? fs.listHidden(backups.value()->path())
                                    : Result<QStringList, FileError>(QStringList());
        if (!backups || !inside || !insideHidden) {
            qCWarning(lcSaver, "Leaving %s where it is: not a folder of backups", qUtf8Printable(privatePath(name)));
            cleared = false;
            continue;
        }
        for (const QString &formerName : inside.value() + insideHidden.value()) {
            const QString backup = backups.value()->entry(formerName);
            const FileInfo backupInfo = fs.stat(backup, false);
            if (!finished && backupInfo.isRegularFile && backupInfo.size == 0
                && fs.stat(joined(site.folder, formerName), false).exists) {
                // The empty file that claimed the name a file was to be set aside under, on a share
                // that offers neither RENAME_NOREPLACE nor links: the file itself never left.
                cleared = fs.removeFile(backup) && cleared;
            } else if (!finished) {
                // The save is undone: what it set aside comes back.
                cleared = rescueFile(fs, backup, formerName, site.folder) && cleared;
            } else if (replacedNames.contains(formerName) && backupInfo.isRegularFile) {
                // The save stands: this is a file of the note it replaced.
                if (auto removed = fs.removeFile(backup); !removed) {
                    qCWarning(lcSaver, "Could not remove a replaced file: %s",
                              qUtf8Printable(removed.error().description));
                    cleared = false;
                }
            } else {
                qCWarning(lcSaver, "Leaving %s where it is: not a file the save replaced",
                          qUtf8Printable(privatePath(formerName)));
                cleared = false;
            }
        }
        backups.value().reset();
        if (auto removed = fs.removeFolder(path); !removed) {
            qCDebug(lcSaver, "Could not remove a backup folder: %s", qUtf8Printable(removed.error().description));
            cleared = false;
        }
    }
    for (const QString &name : std::as_const(legacyBackups))
        cleared = rescueFile(fs, joined(site.staging, name), name.left(name.lastIndexOf(legacyBackupMarker)),
                             site.folder)
                  && cleared;
    if (!cleared) {
        qCCritical(lcSaver,
                   "Keeping staging folder %s: it holds a backup that could be neither put back nor rescued; the "
                   "next save into the folder tries again",
                   qUtf8Printable(shown));
        return false;
    }

    // The staged files (or, once swapped in, the files they replaced), then the journal: only
    // regular files under the names the journal gives.
    // The journal goes last: a folder left without it would never be cleared.
    std::sort(files.begin(), files.end());
    std::sort(journals.begin(), journals.end(), std::greater<>());
    for (const QString &name : std::as_const(files) + journals) {
        const QString path = joined(site.staging, name);
        if (!fs.stat(path, false).isRegularFile) {
            qCWarning(lcSaver, "Keeping staging folder %s: %s is not a file a save makes", qUtf8Printable(shown),
                      qUtf8Printable(privatePath(name)));
            return false;
        }
        if (auto removed = fs.removeFile(path); !removed) {
            qCWarning(lcSaver, "Keeping staging folder %s: %s", qUtf8Printable(shown),
                      qUtf8Printable(removed.error().description));
            return false;
        }
    }
    // Removed by its name in the save folder only while that name still leads to the folder emptied.
    const FileInfo emptied = site.staging == site.stagingEntry ? FileInfo{} : fs.stat(site.staging, true);
    const FileInfo named = site.staging == site.stagingEntry ? FileInfo{} : fs.stat(site.stagingEntry, false);
    if (site.staging != site.stagingEntry
        && (!named.isDirectory || named.device != emptied.device || named.inode != emptied.inode)) {
        qCWarning(lcSaver, "Leaving the empty staging folder %s: its name was taken since", qUtf8Printable(shown));
        return false;
    }
    if (auto removed = fs.removeFolder(site.stagingEntry); !removed) {
        qCDebug(lcSaver, "Could not remove staging folder: %s", qUtf8Printable(removed.error().description));
        return false;
    }
    return true;
}

bool FileNoteManager::rescueFile(FileSystem &fs, const QString &path, const QString &formerName,
                                 const QString &folderPath)
{
    if (!PlacementJournal::isPlainName(formerName) || !fs.stat(path, false).isRegularFile) {
        qCWarning(lcSaver, "Leaving %s where it is: not a file a save set aside",
                  qUtf8Printable(privatePath(formerName)));
        return false;
    }
    // Its own name first: a note that comes back as itself is the note, not a copy of it.
    auto home = fs.moveNoReplace(path, joined(folderPath, formerName));
    if (home) {
        qCWarning(lcSaver, "Put back %s, set aside by a save that did not finish",
                  qUtf8Printable(privatePath(formerName)));
        return true;
    }
    if (!isPosix(home.error(), EEXIST)) {
        qCCritical(lcSaver, "Failed to rescue backup %s: %s", qUtf8Printable(privatePath(formerName)),
                   qUtf8Printable(home.error().description));
        return false;
    }
    // Where a volume moves by a link and then an unlink, a move cut short between the two leaves the
    // file under both names: the one at its former name is this very file, or holds its bytes, and a
    // copy of it beside the note would be a note file without its twin.
    if (isSameFile(fs, path, joined(folderPath, formerName))) {
        if (auto dropped = fs.removeFile(path); !dropped) {
            qCCritical(lcSaver, "Failed to drop the second name of %s: %s", qUtf8Printable(privatePath(formerName)),
                       qUtf8Printable(dropped.error().description));
            return false;
        }
        qCWarning(lcSaver, "Dropped the second name of %s, left by a move cut short",
                  qUtf8Printable(privatePath(formerName)));
        return true;
    }

    const qsizetype dot = formerName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? formerName : formerName.left(dot);
    const QString ext = dot < 0 ? QString() : formerName.mid(dot + 1);
    int counter = 1;
    QString rescueName = recoveredFileName(counter, true, ext, base);
    for (;;) {
        while (fs.stat(joined(folderPath, rescueName), false).exists)
            rescueName = recoveredFileName(++counter, false, ext, base);
        auto movedOut = fs.moveNoReplace(path, joined(folderPath, rescueName));
        if (movedOut) {
            qCCritical(lcSaver, "Rollback could not restore %s; rescued as %s", qUtf8Printable(privatePath(formerName)),
                       qUtf8Printable(privatePath(rescueName)));
            return true;
        }
        if (isPosix(movedOut.error(), EEXIST)) {
            rescueName = recoveredFileName(++counter, false, ext, base); // taken since we looked
            continue;
        }
        qCCritical(lcSaver, "Failed to rescue backup %s: %s", qUtf8Printable(privatePath(formerName)),
                   qUtf8Printable(movedOut.error().description));
        return false;
    }
}

void FileNoteManager::rescueLeftoverStaging(FileSystem &fs, const QString &folderPath)
{
    // Every step goes through the folder as it is opened now, wherever its path leads meanwhile.
    auto folder = fs.holdFolder(folderPath, true);
    if (!folder) {
        qCWarning(lcSaver, "Could not open %s to look for unfinished saves: %s",
                  qUtf8Printable(privatePath(folderPath)), qUtf8Printable(folder.error().description));
        return;
    }
    auto hidden = fs.listHidden(folder.value()->path());
    if (!hidden)
        return;
    QStringList names;
    for (const QString &name : hidden.value()) {
        if (name.startsWith(stagingPrefix))
            names.append(name);
    }
    if (names.isEmpty())
        return;
    const std::optional<JournalKey> key = JournalKey::load();
    for (const QString &name : std::as_const(names))
        rescueStagingFolder(fs, *folder.value(), folderPath, name, key ? &*key : nullptr);
}

void FileNoteManager::rescueStagingFolder(FileSystem &fs, const HeldFolder &folder, const QString &folderPath,
                                          const QString &name, const JournalKey *key)
{
    // Anyone who may write a shared folder may put a folder of this name in it, or give this name to
    // any folder in it, a folder of the user's own among them. Only one whose journal proves that
    // this user's Quillane made it is acted on, and only if it is a real folder, never a link, and,
    // where the volume keeps owners and bits, of the user's own and closed to everyone else's
    // changes. Any other is left exactly as it is.
    const QString shown = joined(folderPath, name);
    const QString path = folder.entry(name);
    auto staging = fs.holdFolder(path, false);
    if (!staging) {
        if (fs.stat(path, false).exists)
            qCWarning(lcSaver, "Leaving %s alone: not a folder", qUtf8Printable(privatePath(shown)));
        return;
    }
    if (!shutToOthers(fs, path, staging.value()->info())) {
        qCWarning(lcSaver, "Leaving %s alone: another user's, or open to others' changes",
                  qUtf8Printable(privatePath(shown)));
        return;
    }
    const StagingSite site{folderPath, folder.path(), staging.value()->path(), path};
    // The journal is sealed for the name the save gave the folder; earlier versions renamed a
    // finished save's folder to end in ".done". Which name it bears says nothing of the save's
    // state, which only the files tell: anyone who may write the save folder may rename it.
    const QString journalPath = joined(site.staging, PlacementJournal::fileName);
    std::optional<PlacementJournal> journal = ownJournal(journalPath, key, folderPath, name);
    if (!journal && name.endsWith(committedSuffix))
        journal = ownJournal(journalPath, key, folderPath, name.chopped(committedSuffix.size()));
    if (!journal) {
        qCWarning(lcSaver, "Leaving %s alone: it holds no journal this user's Quillane sealed there",
                  qUtf8Printable(privatePath(shown)));
        return;
    }
    switch (finishPlacement(fs, *journal, site)) {
    case Finish::notStarted:
        qCWarning(lcSaver, "Undoing a save that did not finish: %s", qUtf8Printable(privatePath(shown)));
        clearStaging(fs, site, *journal, false);
        break;
    case Finish::finished:
        clearStaging(fs, site, *journal, true);
        break;
    case Finish::kept:
        qCCritical(lcSaver,
                   "Keeping staging folder %s: its save could not be finished; the next save into the "
                   "folder tries again",
                   qUtf8Printable(privatePath(shown)));
        break;
    }
}

FileNoteManager::Finish FileNoteManager::finishPlacement(FileSystem &fs, const PlacementJournal &journal,
                                                         const StagingSite &site)
{
    // Only the amended note's files that lie in this very save folder by a plain name, as the path
    // is written: whatever else the journal names stays where it is. (Of a note amended into
    // another folder, the old files then stay in theirs.)
    struct Replaced
    {
        QString name;
        NoteFilesStamp::File file;
    };
    QList<Replaced> replaced;
    const QString inFolder = site.folderPath + QLatin1Char('/');
    for (const PlacementJournal::Replaced &r : journal.replaced) {
        const QString name = r.path.mid(inFolder.size());
        if (r.path.startsWith(inFolder) && PlacementJournal::isPlainName(name))
            replaced.append({name, r.file});
        else
            qCWarning(lcSaver, "Leaving %s where it is: not in the folder of the unfinished save",
                      qUtf8Printable(privatePath(r.path)));
    }
    // The file of this name the save replaces, when the entry at the name is still that file as the
    // save found it. Only that name's: a new file may hold the bytes an old file of another name held.
    const auto replacedAt = [&replaced, &fs, &site](const QString &name) -> const Replaced * {
        const QString path = joined(site.folder, name);
        const FileInfo info = fs.stat(path, false);
        const auto found = std::find_if(replaced.cbegin(), replaced.cend(), [&](const Replaced &r) {
            return r.name == name && isReplacedFile(r.file, path, info, fs);
        });
        return found == replaced.cend() ? nullptr : &*found;
    };

    // A save that died between claiming a name (an empty file, on a share that offers neither
    // RENAME_NOREPLACE nor links) and renaming its file onto it left that claim under the name. It
    // holds nothing of anyone's, and goes, so that the note can have its name.
    for (const PlacementJournal::Placement &p : journal.placements) {
        const QString finalPath = joined(site.folder, p.finalName);
        const FileInfo info = fs.stat(finalPath, false);
        if (info.isRegularFile && info.size == 0 && p.file.size != 0 && !replacedAt(p.finalName)
            && fs.removeFile(finalPath))
            qCWarning(lcSaver, "Removed the empty claim of %s, left by a save that did not finish",
                      qUtf8Printable(privatePath(p.finalName)));
    }

    // Each new file stands at its name or is still staged. Its bytes tell which; a journal of an
    // earlier version has only the identity the file had when staged, which a move keeps. The
    // amended note's own file, still there, is not the new one even where its bytes are the same, so
    // it tells nothing of whether the save had begun; but where the journal names it by its bytes, it
    // already holds what the new one would, and nothing is lost if the new one is not found.
    QList<bool> standing;
    QList<bool> heldByTheOld;
    bool allStaged = true;
    bool allByBytes = true;
    bool lost = false;
    for (const PlacementJournal::Placement &p : journal.placements) {
        const QString finalPath = joined(site.folder, p.finalName);
        const QString stagedPath = joined(site.staging, p.stagedName);
        const Replaced *old = replacedAt(p.finalName);
        const bool holdsItsBytes = p.file.isAt(finalPath, fs.stat(finalPath, false), fs);
        const bool inPlace = holdsItsBytes && !old;
        const bool isStaged = !inPlace && p.file.isAt(stagedPath, fs.stat(stagedPath, false), fs);
        const bool oldHoldsItsBytes = holdsItsBytes && old && !old->file.contentDigest.isEmpty();
        standing.append(inPlace);
        heldByTheOld.append(oldHoldsItsBytes && !isStaged);
        allStaged = allStaged && isStaged;
        allByBytes = allByBytes && !p.file.contentDigest.isEmpty();
        if (!inPlace && !isStaged && !oldHoldsItsBytes) {
            qCWarning(lcSaver, "A file of the unfinished save is neither staged nor in place: %s",
                      qUtf8Printable(privatePath(p.finalName)));
            lost = true;
        }
    }
    if (!standing.contains(true)) {
        // The folder shows none of the new note: the save is undone. Told by the files' bytes, that is
        // certain; by an earlier version's stamps, only while every file is still staged as it was,
        // for a share that numbered the placed files afresh would show none of them either.
        if (allByBytes || allStaged)
            return Finish::notStarted;
        return Finish::kept;
    }
    if (lost)
        return Finish::kept; // part of the note stands and the rest can't be found: nothing to finish it with

    for (qsizetype i = 0; i < journal.placements.size(); ++i) {
        if (standing.at(i) || heldByTheOld.at(i))
            continue;
        const PlacementJournal::Placement &p = journal.placements.at(i);
        const QString stagedPath = joined(site.staging, p.stagedName);
        const QString finalPath = joined(site.folder, p.finalName);
        if (replacedAt(p.finalName)) {
            // The amended note's file of the same name makes way as the save would have made it:
            // left in the staging folder, which goes once the save is finished.
            auto swapped = fs.exchange(stagedPath, finalPath);
            if (swapped) {
                qCWarning(lcSaver, "Finished placing %s for a save that did not finish",
                          qUtf8Printable(privatePath(p.finalName)));
                continue;
            }
            auto backups = isUnsupported(swapped.error()) ? fs.makePrivateDirectory(site.staging, backupFolderPrefix)
                                                          : Result<QString, FileError>(swapped.error());
            if (!backups || !fs.moveNoReplace(finalPath, joined(backups.value(), p.finalName))) {
                qCCritical(lcSaver, "Could not replace %s to finish a save: %s",
                           qUtf8Printable(privatePath(p.finalName)), qUtf8Printable(swapped.error().description));
                return Finish::kept;
            }
        }
        auto moved = fs.moveNoReplace(stagedPath, finalPath);
        if (moved) {
            qCWarning(lcSaver, "Finished placing %s for a save that did not finish",
                      qUtf8Printable(privatePath(p.finalName)));
            continue;
        }
        // Someone else's file took the name since the save died: the note's comes back beside it.
        if (!isPosix(moved.error(), EEXIST) || !rescueFile(fs, stagedPath, p.finalName, site.folder)) {
            qCCritical(lcSaver, "Could not place %s to finish a save: %s", qUtf8Printable(privatePath(p.finalName)),
                       qUtf8Printable(moved.error().description));
            return Finish::kept;
        }
    }

    // The amended note's files the new ones did not take the place of go, as the save would have
    // set them aside; one that changed since is someone's work and stays. Where a new file now
    // stands, whatever is there is the new note's.
    QSet<QString> finalNames;
    for (const PlacementJournal::Placement &p : journal.placements)
        finalNames.insert(p.finalName);
    for (const Replaced &r : std::as_const(replaced)) {
        const QString path = joined(site.folder, r.name);
        if (finalNames.contains(r.name) || !isReplacedFile(r.file, path, fs.stat(path, false), fs))
            continue;
        if (auto removed = fs.removeFile(path); !removed) {
            qCCritical(lcSaver, "Could not remove %s to finish a save: %s", qUtf8Printable(privatePath(r.name)),
                       qUtf8Printable(removed.error().description));
            return Finish::kept;
        }
    }
    if (auto synced = fs.syncDirectory(site.folder); !synced)
        qCWarning(lcSaver, "Could not flush the save folder: %s", qUtf8Printable(synced.error().description));
    return Finish::finished;
}

void FileNoteManager::rescueUnfinishedSaves(const QList<QUrl> &folders, FileSystem &fileSystem,
                                            std::chrono::milliseconds lockTimeout)
{
    QSet<QString> seen;
    for (const QUrl &folder : folders) {
        const QString path = standardizedPath(folder);
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        if (!fileSystem.stat(path, true).isDirectory)
            continue;
        // Only the folder's lock tells a dead save's staging folder from a live one's.
        const auto turn = fileSystem.lockDirectory(path, lockTimeout);
        if (!turn || !turn.value())
            continue;
        rescueLeftoverStaging(fileSystem, path);
    }
}

std::optional<MatterContext> FileNoteManager::placedContext(const MatterContext &context, const QUrl &savedURL)
{
    const QString folder = parentOf(standardizedPath(savedURL));
    if (folder == standardizedPath(context.saveURL))
        return context;
    if (!folder.startsWith(standardizedPath(context.matterRootURL) + QLatin1Char('/')))
        return std::nullopt;
    MatterContext placed = context;
    placed.saveURL = QUrl::fromLocalFile(folder);
    return placed;
}

QString FileNoteManager::recoveredFileName(int counter, bool isFirstTry, const QString &ext, const QString &baseName)
{
    QString suffix = QStringLiteral(" (recovered)");
    if (!isFirstTry)
        suffix += QLatin1Char(' ') + QString::number(counter);
    if (!ext.isEmpty())
        suffix += QLatin1Char('.') + ext;
    return truncatedToUTF8Bytes(baseName, maxNameBytes - text::utf8Length(suffix)) + suffix;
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
