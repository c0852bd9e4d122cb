/*
 * Searches matters, creates notes, finds the files of recorded ones and adds text to them. Both
 * writing paths check their input, take settings snapshots on the main thread, resolve a matter
 * context and pass a FileNote to a freshly made saver. The saved file is then looked up in the
 * recent notes, and a record put together here stands in when none is found. appendText also holds
 * a mutex per note path for its whole run and settles unfinished saves before it reads the record,
 * because it rebuilds the note from that record.
 */
#include "app/intents/IntentNoteService.h"

#include "Vellumcraft/NoteFieldRules.h"
#include "Vellumcraft/TextUtils.h"
#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentSettingsSnapshot.h"
#include "app/intents/MainThread.h"
#include "app/intents/NotePanelPresenting.h"
#include "app/settings/AppSettings.h"
#include "app/storage/ExistingNoteReplacement.h"
#include "app/storage/FileNoteManager.h"
#include "app/storage/MatterFolderSearch.h"
#include "app/storage/NoteFilesStamp.h"
#include "app/storage/NoteSaveRequest.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SaveSettingsSnapshot.h"
#include "platform/core/Bookmark.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace quillane {

namespace {

// Enabled from info level up by default, so the refused appends logged with qCInfo show.
Q_LOGGING_CATEGORY(lcIntents, "com.quillane.IntentNoteService", QtInfoMsg)

// The settings of one save, read on the main thread.
SaveSettingsSnapshot takeSaveSettings(const IntentEnvironment &environment)
{
    // The snapshot comes back by value, so the worker can go on with it without touching
    // AppSettings, which belongs to the main thread.
    return onMainThread<SaveSettingsSnapshot>([&] { return SaveSettingsSnapshot::take(*environment.settings); });
}

std::unique_ptr<FileNoteManager> makeSaver(const IntentEnvironment &environment)
{
    // Only the making happens on the main thread; the callers run save() on their own thread, and
    // the saver is destroyed at the end of that statement.
    return onMainThread<std::unique_ptr<FileNoteManager>>([&] { return environment.makeFileNoteManager(); });
}

IntentSettingsSnapshot takeSnapshot(const IntentEnvironment &environment)
{
    return onMainThread<IntentSettingsSnapshot>([&] { return IntentSettingsSnapshot(*environment.settings); });
}

// The intents' one answer for a note whose files no longer are what its record was made from.
QuillaneIntentError changedOutside(const QString &fileName)
{
    return QuillaneIntentError::saveFailed(
        IntentNoteService::tr("%1 was changed outside Quillane after it was saved. Adding to it would undo those "
                              "changes, so nothing was added.")
            .arg(fileName));
}

QuillaneIntentError saveFailure(const SaveError &error)
{
    // An error without a description still gives the user a sentence.
    const QString message = error.errorDescription();
    return QuillaneIntentError::saveFailed(message.isEmpty() ? IntentNoteService::tr("The note couldn't be saved.")
                                                             : message);
}

// One lock per note file, so appends to one note follow each other.
std::shared_ptr<QMutex> noteLock(const QString &path)
{
    // The registry holds weak pointers, so a mutex lives as long as some append owns it.
    // registryLock guards the map alone and is released on return, before the caller locks the
    // note's mutex; waiting for one note thus doesn't hold up appends to others.
    static QMutex registryLock;
    static QHash<QString, std::weak_ptr<QMutex>> registry;
    QMutexLocker locker(&registryLock);
    // An unknown path gives an empty weak pointer and a finished append an expired one; both
    // become null here and lead to a new mutex.
    std::shared_ptr<QMutex> lock = registry.value(path).lock();
    if (!lock) {
        lock = std::make_shared<QMutex>();
        registry.insert(path, lock);
    }
    // Forget the locks nobody holds any more.
    for (auto it = registry.begin(); it != registry.end();)
        it = it.value().expired() ? registry.erase(it) : std::next(it);
    // The sweep can't drop this path's entry, as `lock` still owns its mutex.
    return lock;
}

std::optional<RecentNote> recentNoteWithPath(const QString &path, const IntentEnvironment &environment)
{
    // Compares the path as recorded, without standardising it: "/m/./a.pdf" doesn't find a record
    // for "/m/a.pdf". findRecentNote is the tolerant counterpart.
    for (const RecentNote &note : environment.recentNotes->load())
        if (note.fileURL.path() == path)
            return note;
    return std::nullopt;
}

// Follows a note whose file has moved; the record is moved with it.
std::optional<RecentNote> locateNote(RecentNote note, const IntentEnvironment &environment)
{
    // Anything that exists at the recorded path ends the search, so the bookmark is followed only
    // once that path is empty.
    if (QFileInfo::exists(note.fileURL.toLocalFile()))
        return note;
    const std::optional<QUrl> moved = environment.recentNotes->resolveBookmark(note);
    if (!moved)
        return std::nullopt;
    // The bookmark is renewed for the new place, and the stored record and the local copy get the
    // same URL and bookmark, so the caller can go on without loading the record again.
    const std::optional<QByteArray> bookmark = Bookmark::make(moved->toLocalFile());
    environment.recentNotes->updateNote(note.id, *moved, bookmark, note.noteDescription);
    note.fileURL = *moved;
    note.bookmarkData = bookmark;
    return note;
}

QString trimmedTrailingWhitespace(const QString &s)
{
    // Only the end is cut, so indentation at the start of a body survives: "  a \n" becomes "  a".
    qsizetype end = s.size();
    while (end > 0 && (s.at(end - 1).isSpace()))
        --end;
    return s.left(end);
}

} // namespace

Result<std::optional<int>, QuillaneIntentError> IntentNoteService::parseDuration(const std::optional<QString> &text,
                                                                                 int billingUnitMinutes)
{
    // The answer has two layers: the Result tells whether the text was acceptable, the optional
    // inside it whether there was a duration. Absent text is a success without minutes, not an
    // error.
    if (!text)
        return std::optional<int>();
    const NoteFieldRules::DurationParse parsed = NoteFieldRules::parseDurationMinutes(*text);
    if (parsed.isEmpty())
        return std::optional<int>();
    if (parsed.isInvalid())
        return QuillaneIntentError::invalidDuration(text::trimmedWhitespaceAndNewlines(*text));
    // The panel's billing rule, so that a note bills the same whichever road saved it.
    return NoteFieldRules::billedMinutes(*text, billingUnitMinutes);
}

QList<QUrl> IntentNoteService::candidateMatterFolders(const QList<QUrl> &recentFolders,
                                                      const QList<RecentNote> &recentNotes,
                                                      const MatterContextResolver::Configuration &configuration)
{
    QSet<QString> seen;
    QList<QUrl> folders;
    // The first occurrence fixes a folder's place: recent folders A, B and notes from B, C give A,
    // B, C. An empty path, as from a note for which no matter folder is found, is skipped.
    const auto append = [&](const QUrl &folder) {
        const QString path = standardizedPath(folder);
        if (path.isEmpty() || seen.contains(path))
            return;
        seen.insert(path);
        folders.append(QUrl::fromLocalFile(path));
    };
    for (const QUrl &folder : recentFolders)
        append(folder);
    // The matter folder each note was saved for; only a note that names none, or has left it, is
    // given one from the folder holding it (from a matter's "Correspondence" the walk up alone
    // can't tell a matter whose name reads as none).
    for (const RecentNote &note : recentNotes)
        append(QUrl::fromLocalFile(note.withMatterFolder(configuration).matterFolder()));
    return folders;
}

QList<QUrl> IntentNoteService::suggestedMatterFolders(const QList<QUrl> &recentFolders,
                                                      const QList<RecentNote> &recentNotes,
                                                      const MatterContextResolver::Configuration &configuration)
{
    // Unlike the candidate list, this asks the file system about each folder, so it can wait on a
    // slow share.
    return existingFolders(candidateMatterFolders(recentFolders, recentNotes, configuration));
}

QList<QUrl> IntentNoteService::existingFolders(const QList<QUrl> &folders)
{
    QList<QUrl> existing;
    // isDir() is false for a missing path and for a plain file alike, and true for a link to a
    // folder.
    for (const QUrl &folder : folders)
        if (QFileInfo(folder.toLocalFile()).isDir())
            existing.append(folder);
    return existing;
}

QList<MatterSearchResult> IntentNoteService::searchMatters(const QString &query,
                                                           const std::optional<QUrl> &mattersFolder,
                                                           const QList<QUrl> &candidates,
                                                           ParsingPattern::PatternType patternType, int limit)
{
    QStringList tokens = splitOnWhitespace(query);
    // std::all_of over no tokens is true, so without this check a query without words would match
    // every folder.
    if (tokens.isEmpty() || limit <= 0)
        return {};
    // Words and folder names go through the same folding, so that contains() below compares like
    // with like.
    for (QString &token : tokens)
        token = text::foldedForSearch(token);

    // The matters folder's own results go first and so win over the candidates when the limit cuts
    // the list.
    QList<MatterSearchResult> combined;
    if (mattersFolder)
        combined = MatterFolderSearch::search(*mattersFolder, patternType);
    // Holds the search results only. Candidates aren't checked against each other, so the caller
    // should pass each once, as candidateMatterFolders returns them.
    QSet<QString> listed;
    for (const MatterSearchResult &result : std::as_const(combined))
        listed.insert(standardizedPath(result.url));
    for (const QUrl &candidate : candidates) {
        if (listed.contains(standardizedPath(candidate)))
            continue;
        // A folder whose name doesn't parse stays in the list without matter details, since the
        // match below needs only its name.
        MatterSearchResult result{candidate, std::nullopt, std::nullopt, std::nullopt};
        if (const auto parsed = MatterFolderSearch::parseFolderName(QFileInfo(standardizedPath(candidate)).fileName(),
                                                                    patternType)) {
            result.matterNumber = parsed->matterNumber;
            result.clientName = parsed->clientName;
            result.matterType = parsed->matterType;
        }
        combined.append(result);
    }

    QList<MatterSearchResult> kept;
    for (const MatterSearchResult &result : std::as_const(combined)) {
        // Only the last path component counts, and each word may stand anywhere in it, in any
        // order: "smith 12" matches "2012 Smith", but a parent folder called "Smith" doesn't help.
        const QString name = text::foldedForSearch(QFileInfo(standardizedPath(result.url)).fileName());
        const bool all = std::all_of(tokens.cbegin(), tokens.cend(),
                                     [&](const QString &token) { return name.contains(token); });
        if (!all)
            continue;
        kept.append(result);
        // The limit is positive here and one result is added at a time, so a test for equality is
        // enough.
        if (kept.size() == limit)
            break;
    }
    return kept;
}

Result<IntentNoteService::CreatedNote, QuillaneIntentError>
IntentNoteService::createNote(const NewNote &newNote, const IntentEnvironment &environment)
{
    const QString text = text::trimmedWhitespaceAndNewlines(newNote.text);
    // A blank description becomes an empty string here and no description at all when the FileNote
    // is built.
    const std::optional<QString> description = newNote.noteDescription ? std::optional<QString>(
                                                   text::trimmedWhitespaceAndNewlines(*newNote.noteDescription))
                                                                       : std::nullopt;
    if (!NoteFieldRules::hasContent(text, description.value_or(QString())))
        return QuillaneIntentError::of(QuillaneIntentError::Kind::emptyText);

    // Duration, default type and resolver all use this one snapshot, so a settings change halfway
    // through can't mix old and new values among them.
    const IntentSettingsSnapshot snapshot = takeSnapshot(environment);
    const auto minutes = parseDuration(newNote.durationText, snapshot.billingUnitMinutes);
    if (!minutes)
        return minutes.error();
    const NoteType noteType = newNote.noteType.value_or(snapshot.defaultNoteType);

    // Tested before resolving, so that a missing folder is reported as missing and not as
    // unresolvable.
    if (!QFileInfo(newNote.folder.toLocalFile()).isDir())
        return QuillaneIntentError::of(QuillaneIntentError::Kind::matterFolderMissing);
    const std::optional<MatterContext> context =
        MatterContextResolver(snapshot.resolverConfiguration).resolve(newNote.folder);
    if (!context)
        return QuillaneIntentError::of(QuillaneIntentError::Kind::unresolvableFolder);

    const SaveSettingsSnapshot settings = takeSaveSettings(environment);
    // One instant serves as the note's creation time and as the request's time; appendText passes
    // two different ones.
    const QDateTime now = QDateTime::currentDateTime();
    const FileNote note{.context = *context,
                        .noteType = noteType,
                        .noteDescription = description && !description->isEmpty() ? description : std::nullopt,
                        .durationMinutes = minutes.value(),
                        .bodyText = text,
                        .createdAt = now};
    // The file goes to the saveURL that the resolver chose, not straight to newNote.folder.
    const SaveResult saved = makeSaver(environment)
                                 ->save(NoteSaveRequest::make(note, settings.outputFormat, context->saveURL, settings,
                                                              now));
    if (!saved)
        return saveFailure(saved.error());

    const QUrl primary = saved.value();
    // Reached only after a successful save, so a failed one leaves the recent folders alone. The
    // matter's root is remembered, not the folder the file was written to.
    environment.recordRecentFolder(context->matterRootURL);
    if (auto recorded = findRecentNote(primary, environment))
        return CreatedNote{*recorded, *context};
    // The file is written but no record for it is listed. Failing now could make the caller save
    // the note twice, so a record is put together for the answer; it isn't added to the recent
    // notes.
    RecentNote fallback;
    fallback.id = QUuid::createUuid();
    fallback.fileURL = primary;
    fallback.matterNumber = context->matterNumber;
    fallback.clientName = context->clientName;
    fallback.noteTypeName = noteType.name();
    fallback.bodyText = text;
    // Read off the file that was written: "call.md" gives "markdown", another suffix "pdf".
    fallback.outputFormat = QFileInfo(primary.path()).suffix() == QLatin1String("md") ? QStringLiteral("markdown")
                                                                                      : QStringLiteral("pdf");
    fallback.createdAt = QDateTime::currentDateTime();
    fallback.noteTypeID = noteType.id();
    return CreatedNote{fallback, *context};
}

std::optional<RecentNote> IntentNoteService::findRecentNote(const QUrl &fileURL, const IntentEnvironment &environment)
{
    // Both sides are standardised, so two spellings of one path still match.
    const QString wanted = standardizedPath(fileURL);
    for (const RecentNote &note : environment.recentNotes->load())
        if (standardizedPath(note.fileURL) == wanted)
            return note;
    return std::nullopt;
}

Result<QUrl, QuillaneIntentError> IntentNoteService::resolveRecentNoteURL(const QString &notePath,
                                                                          const IntentEnvironment &environment)
{
    const auto notFound = QuillaneIntentError::of(QuillaneIntentError::Kind::noteNotFound);
    const std::optional<RecentNote> note = recentNoteWithPath(notePath, environment);
    if (!note)
        return notFound;
    // This can rewrite the stored record. After a move the record has the new path, so callers
    // should go on with the returned URL and not with notePath.
    const std::optional<RecentNote> located = locateNote(*note, environment);
    if (!located)
        return notFound;
    return located->fileURL;
}

Result<RecentNote, QuillaneIntentError> IntentNoteService::appendText(const QString &added, const QString &notePath,
                                                                      const IntentEnvironment &environment)
{
    const QString text = text::trimmedWhitespaceAndNewlines(added);
    if (text.isEmpty())
        return QuillaneIntentError::of(QuillaneIntentError::Kind::emptyText);

    // Held from reading the record to recording the new one: a second append waits and then
    // builds on the first one's body.
    const std::shared_ptr<QMutex> lock = noteLock(notePath);
    // `lock` is declared before the locker and so destroyed after it: the mutex is unlocked before
    // its last owner can let go of it.
    QMutexLocker locker(lock.get());

    // An amendment cut short (the process died while it moved the files in) is finished or
    // forgotten first, so its files are not taken for an edit made elsewhere: the folder's rescue
    // finishes its files (or waits for the start's rescue to), and then its note is recorded.
    FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(QFileInfo(notePath).absolutePath())});
    environment.recentNotes->settlePending(QUrl::fromLocalFile(notePath));

    const auto notFound = QuillaneIntentError::of(QuillaneIntentError::Kind::noteNotFound);
    // Must come after the lock and the rescue, since an earlier append or a finished amendment may
    // just have changed the record.
    const std::optional<RecentNote> listed = recentNoteWithPath(notePath, environment);
    if (!listed)
        return notFound;
    const std::optional<RecentNote> located = locateNote(*listed, environment);
    if (!located)
        return notFound;
    // Refers to the located copy, so the URL and bookmark used from here on are those after a
    // move.
    const RecentNote &record = *located;
    const QFileInfo file(record.fileURL.toLocalFile());
    const IntentSettingsSnapshot snapshot = takeSnapshot(environment);
    // `named` serves the questions about the matter; `record` keeps the stored values for the
    // comparisons and the rebuilt note.
    const RecentNote named = record.withMatterFolder(snapshot.resolverConfiguration);

    // The note is saved again where its folder's name leads now: once that folder was moved away and
    // a link or someone else's folder put under its name, that is no longer the matter's.
    if (RecentNotesManager::hasLeftItsMatter(named,
                                             snapshot.mattersRoot ? snapshot.mattersRoot->toLocalFile() : QString())) {
        qCInfo(lcIntents, "Not appending to %s: its folder no longer lies in the matter",
               qUtf8Printable(logging::privatePath(file.filePath())));
        return QuillaneIntentError::saveFailed(
            tr("%1 is no longer in its matter: its folder was moved or replaced since the note was saved, so "
               "nothing was added.")
                .arg(file.fileName()));
    }

    // The panel's save would replace the note with the text it opened, without what is added now.
    const bool openInPanel = onMainThread<bool>([&] {
        // The note's id decides, not its path, so a note that was just found in a new place is
        // recognised too. Without a presenter the note counts as not open.
        NotePanelPresenting *presenter = environment.currentPresenter();
        return presenter && presenter->isNotePanelVisible() && presenter->editingNoteID() == record.id;
    });
    if (openInPanel) {
        qCInfo(lcIntents, "Not appending to %s: open in the note panel",
               qUtf8Printable(logging::privatePath(file.filePath())));
        return QuillaneIntentError::of(QuillaneIntentError::Kind::noteOpenInPanel);
    }

    // The note is rebuilt from its record, so files changed since it was saved would lose those
    // changes: every file of the note must still be as recorded. Looked at now to spare building
    // the note, and again by the saver while it holds the folder.
    const OutputFormat filesFormat = ExistingNoteReplacement::formatFromStoredText(record.outputFormat);
    const NoteFilesStamp filesNow = NoteFilesStamp::read(file.filePath(), filesFormat);
    const std::optional<NoteFilesStamp> recordedFiles = environment.recentNotes->recordedFiles(record.fileURL);
    // With no recorded stamp there is nothing to compare, so the append goes on. filesNow then
    // becomes the state the saver checks against, which covers changes from this point on.
    if (recordedFiles && *recordedFiles != filesNow) {
        qCInfo(lcIntents, "Not appending to %s: changed since it was saved",
               qUtf8Printable(logging::privatePath(file.filePath())));
        return changedOutside(file.fileName());
    }

    // The matter is resolved from the matter folder the note was saved for, not from the subfolder
    // it lies in, which would name that subfolder as the matter; the note stays where it lies.
    const QUrl folder = QUrl::fromLocalFile(file.absolutePath());
    std::optional<MatterContext> context =
        MatterContextResolver(snapshot.resolverConfiguration).resolve(QUrl::fromLocalFile(named.matterFolder()));
    if (!context)
        return QuillaneIntentError::of(QuillaneIntentError::Kind::unresolvableFolder);
    // For a note in /m/Smith/Letters that was saved for /m/Smith, the context names Smith while
    // the file stays in Letters.
    context->saveURL = folder;

    // The recorded id is tried first, then the recorded name, for a record without an id or with
    // one the settings no longer know. The default type comes last, so a removed type doesn't
    // block the append.
    std::optional<NoteType> noteType;
    if (record.noteTypeID)
        noteType = snapshot.noteType(*record.noteTypeID);
    if (!noteType) {
        for (const NoteType &type : snapshot.allNoteTypes) {
            if (type.name() == record.noteTypeName) {
                noteType = type;
                break;
            }
        }
    }
    const NoteType type = noteType.value_or(snapshot.defaultNoteType);

    // "Called. \n" plus "Left a message" gives "Called.", a blank line and "Left a message". A
    // blank body is replaced by the new text, so the note doesn't begin with empty lines.
    const QString body = text::trimmedWhitespaceAndNewlines(record.bodyText).isEmpty()
                             ? text
                             : trimmedTrailingWhitespace(record.bodyText) + QStringLiteral("\n\n") + text;

    const SaveSettingsSnapshot settings = takeSaveSettings(environment);
    // The recorded format goes before the current setting, so adding text doesn't turn a note into
    // another format because the setting changed. The setting is used only when the stored value
    // isn't recognised.
    const std::optional<OutputFormat> recordedFormat = OutputFormat::fromStoredValue(record.outputFormat);
    const OutputFormat format = recordedFormat.value_or(settings.outputFormat);
    // filesFormat describes the files being replaced, `format` the ones to be written; the two are
    // worked out separately and needn't agree. The stamp is the state the old files must still be
    // in when the saver checks them.
    const ExistingNoteReplacement replacement{record.fileURL, filesFormat, recordedFiles.value_or(filesNow)};
    // The creation time and the duration are taken from the record unchanged, so an addition
    // neither redates the note nor rounds its minutes again. The time of the addition goes into
    // the request instead.
    const FileNote note{.context = *context,
                        .noteType = type,
                        .noteDescription = record.noteDescription,
                        .telephoneNumber = record.telephoneNumber,
                        .durationMinutes = record.durationMinutes,
                        .bodyText = body,
                        .createdAt = record.createdAt,
                        .attendees = record.attendees.value_or(QStringList()),
                        .counterparty = record.counterparty,
                        .callDirection = record.callDirection,
                        .typedDurationMinutes = record.typedDurationMinutes};
    const SaveResult saved = makeSaver(environment)
                                 ->save(NoteSaveRequest::make(note, format, folder, settings,
                                                              QDateTime::currentDateTime(), replacement));
    // The saver's own check caught a change that came after the one above. It gets the same
    // answer, so the user reads one message whichever check noticed.
    if (!saved && saved.error().kind() == SaveError::Kind::noteChanged) {
        qCInfo(lcIntents, "Not appending to %s: changed while the note was being added to",
               qUtf8Printable(logging::privatePath(file.filePath())));
        return changedOutside(file.fileName());
    }
    if (!saved)
        return saveFailure(saved.error());

    const QUrl primary = saved.value();
    // If the save ended at another URL, the old record and search item would stay beside the new
    // ones, so both are removed.
    if (primary != record.fileURL) {
        environment.recentNotes->removeNoteAtURL(record.fileURL);
        environment.removeSpotlightIndex(record.fileURL);
    }
    if (auto recorded = findRecentNote(primary, environment))
        return *recorded;
    // What was just saved, not the record it was built from.
    RecentNote fallback = named;
    // Starting from `named` keeps the id, the creation time and the call details; the lines below
    // replace what this save may have changed.
    fallback.fileURL = primary;
    fallback.bodyText = body;
    fallback.noteTypeName = type.name();
    fallback.noteTypeID = type.id();
    fallback.outputFormat = format.storedValue();
    // The earlier bookmark was made for the file before this save, so a new one is taken from the
    // saved file.
    fallback.bookmarkData = Bookmark::make(primary.toLocalFile());
    return fallback;
}

} // namespace quillane
