#include "app/storage/RecentNotesManager.h"

#include "app/settings/AppSettings.h"
#include "platform/core/Bookmark.h"
#include "platform/core/PreferenceStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QUuid>

#include <unistd.h>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcRecent, "com.quillane.RecentNotes", QtInfoMsg)
}

RecentNotesManager &RecentNotesManager::shared()
{
    static RecentNotesManager manager(AppSettings::shared().defaults());
    return manager;
}

RecentNotesManager::RecentNotesManager(PreferenceStore &defaults, QString key, FileSystem &fileSystem)
    : m_defaults(defaults)
    , m_key(std::move(key))
    , m_session(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_fs(fileSystem)
{
}

QList<RecentNote> RecentNotesManager::load() const
{
    const std::optional<QByteArray> data = m_defaults.data(m_key);
    if (!data)
        return {};
    // The store keeps ten notes within the bound, so a longer list (written elsewhere, or by an
    // earlier version that kept no bound) is read only that far: every opening of the tray menu reads
    // it, and parsing it all stalled the menu for seconds.
    const bool cut = data->size() > maxStoredBytes;
    json::ArrayHead head = json::arrayHead(cut ? data->first(maxStoredBytes) : *data, maxNotes);
    if (head.endedEarly && cut)
        qCCritical(lcRecent, "Recent notes read only as far as %lld bytes", static_cast<long long>(maxStoredBytes));
    else if (head.endedEarly)
        head.text = *data; // not a whole list: the parse says so
    const auto parsed = json::parse(head.text);
    if (!parsed || !parsed.value().isArray()) {
        const QString why = parsed ? QStringLiteral("Expected an array of recent notes.") : parsed.error().toString();
        qCCritical(lcRecent).noquote() << "Failed to decode recent notes:" << why;
        return {};
    }
    // Entry by entry, so one damaged entry does not cost the others.
    const QJsonArray array = parsed.value().toArray();
    QList<RecentNote> notes;
    std::optional<json::DecodingError> firstError;
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto note = RecentNote::fromJson(array.at(i));
        if (note)
            notes.append(std::move(note).value());
        else if (!firstError)
            firstError = note.error().prefixed(QString::number(i));
    }
    if (!firstError)
        return notes;
    if (notes.isEmpty())
        qCCritical(lcRecent).noquote() << "Failed to decode recent notes:" << firstError->toString();
    else
        qCCritical(lcRecent, "Recent notes partially decoded: kept %ld of %ld", long(notes.size()), long(array.size()));
    return notes;
}

void RecentNotesManager::save(const QList<RecentNote> &notes)
{
    // No more is kept than a read takes in: the notes in order while the list stays within the
    // bound. A note left out is still in its folder; only its entry is gone.
    QList<QByteArray> elements;
    for (const RecentNote &note : notes)
        elements.append(json::encode(note.toJson()));
    const json::ArrayWithin encoded = json::arrayWithin(elements, maxStoredBytes);
    for (qsizetype i = 0; i < encoded.leftOut.size(); ++i)
        qCCritical(lcRecent, "A recent note is left out: the list would be longer than %lld bytes",
                   static_cast<long long>(maxStoredBytes));
    m_defaults.setData(m_key, encoded.text);
}

void RecentNotesManager::record(const RecentNote &note)
{
    const std::optional<NoteFilesStamp> files = presentFiles(note);
    QMutexLocker locker(&m_lock);
    // The note of an amendment under a new name takes the place of the amended note's entry in the
    // same write: the amended file is gone by now, and a process that dies right after this must
    // not leave the list naming it.
    const QString path = note.fileURL.toLocalFile();
    const QString amended = pendingEntries().value(path).toObject().value(QStringLiteral("amended")).toString();
    recordLocked(note, amended != path ? amended : QString(), files);
}

void RecentNotesManager::recordLocked(const RecentNote &note, const QString &replacedPath,
                                      const std::optional<NoteFilesStamp> &files)
{
    QList<RecentNote> notes = load();
    notes.removeIf([&](const RecentNote &n) {
        return n.fileURL == note.fileURL || (!replacedPath.isEmpty() && n.fileURL.toLocalFile() == replacedPath);
    });
    notes.prepend(note);
    if (notes.size() > maxNotes)
        notes.resize(maxNotes);
    save(notes);
    saveFileStamps(notes, note.fileURL, files);
    forgetPending({note.fileURL.toLocalFile()});
}

QJsonObject RecentNotesManager::pendingEntries() const
{
    if (const auto data = m_defaults.data(pendingKey())) {
        if (const auto parsed = json::parse(*data); parsed && parsed.value().isObject())
            return parsed.value().toObject();
    }
    return {};
}

QString RecentNotesManager::pendingKey() const
{
    return m_key + QStringLiteral("Pending");
}

void RecentNotesManager::forgetPending(const QStringList &keys)
{
    QJsonObject pending = pendingEntries();
    bool changed = false;
    for (const QString &key : keys)
        changed = pending.take(key) != QJsonValue::Undefined || changed;
    if (changed)
        m_defaults.setData(pendingKey(), json::encode(pending));
}

void RecentNotesManager::recordPending(const PendingSave &save)
{
    QMutexLocker locker(&m_lock);
    QJsonObject pending = pendingEntries();
    QJsonObject entry = save.toJson();
    entry.insert(QStringLiteral("session"), m_session);
    pending.insert(save.note.fileURL.toLocalFile(), entry);
    m_defaults.setData(pendingKey(), json::encode(pending));
}

void RecentNotesManager::recordPlaced(const PendingSave &pending, const RecentNote &note, const NoteFilesStamp &files)
{
    QMutexLocker locker(&m_lock);
    // The amended note's entry goes as record() has it go; the pending entry is the one the save
    // made, under the name it was given, wherever the note stands now.
    const QString pendingPath = pending.note.fileURL.toLocalFile();
    const QString path = note.fileURL.toLocalFile();
    const QString amended = pendingEntries().value(pendingPath).toObject().value(QStringLiteral("amended")).toString();
    recordLocked(note, amended != path ? amended : QString(), files);
    forgetPending({pendingPath});
}

QList<PendingSave> RecentNotesManager::pendingSaves() const
{
    QList<PendingSave> saves;
    const QJsonObject pending = pendingEntries();
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        if (auto save = PendingSave::fromJson(it.value()))
            saves.append(std::move(*save));
    }
    return saves;
}

RecentNotesManager::Settled RecentNotesManager::settled(const PendingSave &save) const
{
    // An amendment under a new name takes the place of the amended note's entry, as the panel's save
    // has it dropped.
    const QString amended = save.amendedURL ? save.amendedURL->toLocalFile() : QString();
    const RecentNote note = save.recordedNote();
    return {note, amended != save.note.fileURL.toLocalFile() ? amended : QString(), presentFiles(note)};
}

void RecentNotesManager::settlePending(const QUrl &fileURL)
{
    // Judged with no lock held, and recorded only if the entry is still the one judged: another
    // save of the note may have recorded it, or begun again, while its files were read.
    const QJsonObject pending = pendingEntries();
    const QString path = fileURL.toLocalFile();
    QString key;
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        if (it.key() == path || it.value().toObject().value(QStringLiteral("amended")).toString() == path) {
            key = it.key();
            break;
        }
    }
    if (key.isEmpty()) {
        // None to settle, or one the start's rescue is settling: that forgets the entry and then
        // records the note, under the lock, so the record is whole once the lock is free. Read
        // before that, it would still carry the amended note's stamp.
        QMutexLocker locker(&m_lock);
        return;
    }
    const QJsonValue judged = pending.value(key);
    const std::optional<PendingSave> save = PendingSave::fromJson(judged);
    const std::optional<QUrl> amendedURL = save ? save->amendedURL : std::nullopt;
    const std::optional<NoteFilesStamp> amendedFiles = amendedURL ? recordedFiles(*amendedURL) : std::nullopt;
    bool leftToTheRescue = false;
    const std::optional<Settled> recorded = [&]() -> std::optional<Settled> {
        if (!save)
            return std::nullopt;
        const QStringList paths = notePaths(save->note);
        if (paths.size() != save->files.files().size())
            return std::nullopt;
        // Its staging folder still there, the rescue has yet to finish the save, and would change
        // the files after they were recorded as they stand now: the save stays pending until then.
        if (!save->stagingPath.isEmpty() && m_fs.stat(save->stagingPath, false).isDirectory
            && !save->files.standsAt(paths, m_fs)) {
            leftToTheRescue = true;
            return std::nullopt;
        }

        // The amended note's own files, as recorded: where the amendment did not get to them yet.
        const QString amended = amendedURL ? amendedURL->toLocalFile() : QString();
        std::optional<NoteFilesStamp> before;
        for (const RecentNote &n : load()) {
            if (!amended.isEmpty() && n.fileURL.toLocalFile() == amended && notePaths(n) == paths)
                before = amendedFiles;
        }
        bool anyPlaced = false;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (save->files.fileStandsAt(i, paths.at(i), m_fs)) {
                anyPlaced = true;
                continue;
            }
            if (before && before->fileStandsAt(i, paths.at(i), m_fs))
                continue;
            qCInfo(lcRecent, "An unfinished save's note was changed since; leaving its record as it was");
            return std::nullopt;
        }
        if (!anyPlaced)
            return std::nullopt; // it never got as far as the folder
        return settled(*save);
    }();
    if (leftToTheRescue)
        return;

    QMutexLocker locker(&m_lock);
    if (pendingEntries().value(key) != judged || (amendedURL && recordedFiles(*amendedURL) != amendedFiles))
        return;
    forgetPending({key});
    if (!recorded)
        return;
    qCWarning(lcRecent, "Recording the note of a save that was cut short");
    recordLocked(recorded->note, recorded->replacedPath, recorded->files);
}

QList<PendingSave> RecentNotesManager::settleEarlierSaves(const QString &folderPath)
{
    // Each save is judged with no lock held, and settled only if its entry is still the one judged:
    // a save of this run may have recorded the same note, or begun it again, while its files were
    // read.
    struct Judged
    {
        QString key;
        QJsonValue entry;
        std::optional<PendingSave> save{};
        std::optional<Settled> recorded{};
    };
    QList<Judged> judged;
    const QJsonObject pending = pendingEntries();
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        if (it.value().toObject().value(QStringLiteral("session")).toString() == m_session)
            continue; // under way in this run
        std::optional<PendingSave> save = PendingSave::fromJson(it.value());
        if (!save) {
            judged.append({it.key(), it.value()});
            continue;
        }
        if (QFileInfo(save->note.fileURL.toLocalFile()).path() != QDir::cleanPath(folderPath))
            continue;
        if (save->files.standsAt(notePaths(save->note), m_fs)) {
            const Settled recorded = settled(*save);
            judged.append({it.key(), it.value(), std::move(save), recorded});
            continue;
        }
        // Its staging folder still there: the rescue has yet to finish the save (the folder was busy,
        // or a step failed), and the next one may.
        const QString staging = save->stagingPath;
        if (!staging.isEmpty() && m_fs.stat(staging, false).isDirectory)
            continue;
        qCInfo(lcRecent, "Forgetting a save that was cut short and undone");
        judged.append({it.key(), it.value()});
    }

    QMutexLocker locker(&m_lock);
    const QJsonObject now = pendingEntries();
    judged.removeIf([&](const Judged &j) { return now.value(j.key) != j.entry; });
    QStringList dropped;
    for (const Judged &j : std::as_const(judged))
        dropped.append(j.key);
    forgetPending(dropped);
    QList<PendingSave> standing;
    for (const Judged &j : std::as_const(judged)) {
        if (!j.recorded)
            continue;
        qCWarning(lcRecent, "Recording the note of a save that was cut short and finished since");
        recordLocked(j.recorded->note, j.recorded->replacedPath, j.recorded->files);
        standing.append(*j.save);
    }
    return standing;
}

QStringList RecentNotesManager::notePaths(const RecentNote &note)
{
    const OutputFormat format = OutputFormat::fromStoredValue(note.outputFormat).value_or(OutputFormat::pdf);
    return NoteFilesStamp::notePaths(note.fileURL.toLocalFile(), format);
}

void RecentNotesManager::saveFileStamps(const QList<RecentNote> &notes, const std::optional<QUrl> &stamped,
                                        const std::optional<NoteFilesStamp> &stamp)
{
    const QString key = m_key + QStringLiteral("FileTimes");
    QJsonObject stamps;
    if (const auto data = m_defaults.data(key)) {
        if (const auto parsed = json::parse(*data); parsed && parsed.value().isObject())
            stamps = parsed.value().toObject();
    }
    QJsonObject kept;
    for (const RecentNote &n : notes) {
        const QString path = n.fileURL.toLocalFile();
        if (stamped && n.fileURL == *stamped) {
            if (stamp)
                kept.insert(path, stamp->toJson());
        } else if (stamps.contains(path)) {
            kept.insert(path, stamps.value(path));
        }
    }
    m_defaults.setData(key, json::encode(kept));
}

std::optional<NoteFilesStamp> RecentNotesManager::presentFiles(const RecentNote &note) const
{
    const NoteFilesStamp files = NoteFilesStamp::read(notePaths(note), m_fs);
    return files.files().first().exists ? std::optional<NoteFilesStamp>(files) : std::nullopt;
}

std::optional<NoteFilesStamp> RecentNotesManager::recordedFiles(const QUrl &fileURL) const
{
    const auto data = m_defaults.data(m_key + QStringLiteral("FileTimes"));
    if (!data)
        return std::nullopt;
    const auto parsed = json::parse(*data);
    if (!parsed || !parsed.value().isObject())
        return std::nullopt;
    return NoteFilesStamp::fromJson(parsed.value().toObject().value(fileURL.toLocalFile()));
}

void RecentNotesManager::updateNote(const QUuid &id, const QUrl &fileURL, const std::optional<QByteArray> &bookmarkData,
                                    const std::optional<QString> &noteDescription)
{
    // For a note whose stamp is unknown: its files where they are now, read before the lock.
    std::optional<NoteFilesStamp> present;
    for (RecentNote n : load()) {
        if (n.id == id && !recordedFiles(n.fileURL)) {
            n.fileURL = fileURL;
            present = presentFiles(n);
        }
    }

    QMutexLocker locker(&m_lock);
    QList<RecentNote> notes = load();
    const auto it = std::find_if(notes.begin(), notes.end(), [&](const RecentNote &n) { return n.id == id; });
    if (it == notes.end())
        return;
    // A move keeps the files' identity, size and time, so the stamp recorded for the old place
    // still tells whether they were changed since.
    const std::optional<NoteFilesStamp> stamp = recordedFiles(it->fileURL);
    it->fileURL = fileURL;
    it->bookmarkData = bookmarkData;
    it->noteDescription = noteDescription;
    save(notes);
    saveFileStamps(notes, fileURL, stamp ? stamp : present);
}

void RecentNotesManager::removeNote(const QUuid &id)
{
    QMutexLocker locker(&m_lock);
    QList<RecentNote> notes = load();
    notes.removeIf([&](const RecentNote &n) { return n.id == id; });
    save(notes);
}

void RecentNotesManager::removeNoteAtURL(const QUrl &url)
{
    QMutexLocker locker(&m_lock);
    QList<RecentNote> notes = load();
    notes.removeIf([&](const RecentNote &n) { return n.fileURL == url; });
    save(notes);
}

void RecentNotesManager::clear()
{
    QMutexLocker locker(&m_lock);
    m_defaults.remove(m_key);
    m_defaults.remove(m_key + QStringLiteral("FileTimes"));
    m_defaults.remove(pendingKey());
}

std::optional<QUrl> RecentNotesManager::resolveBookmark(const RecentNote &note)
{
    if (!note.bookmarkData)
        return std::nullopt;
    const auto resolved = Bookmark::resolve(*note.bookmarkData);
    if (!resolved || isInTrash(resolved->path) || !QFileInfo::exists(resolved->path))
        return std::nullopt;
    return QUrl::fromLocalFile(resolved->path);
}

bool RecentNotesManager::hasLeftItsMatter(const RecentNote &note, const QString &mattersFolder)
{
    const QString folder = QFileInfo(note.fileURL.toLocalFile()).absolutePath();
    const QString real = QFileInfo(folder).canonicalFilePath();
    // Strictly below: the matters folder is no matter, and a matter folder vouches for its subfolders
    // only, not for whatever its own name leads to.
    const auto isBelow = [](const QString &path, const QString &bound) {
        return !path.isEmpty() && !bound.isEmpty() && path.startsWith(bound + QLatin1Char('/'));
    };
    bool writtenInside = false;
    for (const QString &bound : {mattersFolder, note.matterFolder()}) {
        const QString written = bound.isEmpty() ? QString() : QDir::cleanPath(bound);
        if (!isBelow(folder, written))
            continue;
        writtenInside = true;
        if (isBelow(real, QFileInfo(written).canonicalFilePath()))
            return false;
    }
    return writtenInside;
}

bool RecentNotesManager::isInTrash(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const QString trashPrefix = QStringLiteral(".Trash-") + QString::number(::getuid());
    for (const QString &component : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String(".Trash") || component == QLatin1String(".Trashes") || component == trashPrefix)
            return true;
    }
    // The user's own trash lives in the data folder, under a name with no leading dot.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString homeTrash = QDir::cleanPath(data) + QStringLiteral("/Trash/");
    return clean.startsWith(homeTrash);
}

} // namespace quillane
