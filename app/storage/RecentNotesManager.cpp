#include "app/storage/RecentNotesManager.h"

#include "app/settings/AppSettings.h"
#include "platform/core/Bookmark.h"
#include "platform/core/PreferenceStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QMutexLocker>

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

RecentNotesManager::RecentNotesManager(PreferenceStore &defaults, QString key)
    : m_defaults(defaults), m_key(std::move(key))
{
}

QList<RecentNote> RecentNotesManager::load() const
{
    const std::optional<QByteArray> data = m_defaults.data(m_key);
    if (!data)
        return {};
    const auto parsed = json::parse(*data);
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
    QJsonArray array;
    for (const RecentNote &note : notes)
        array.append(note.toJson());
    m_defaults.setData(m_key, json::encode(array));
}

void RecentNotesManager::record(const RecentNote &note)
{
    QMutexLocker locker(&m_lock);
    recordLocked(note);
}

void RecentNotesManager::recordLocked(const RecentNote &note)
{
    QList<RecentNote> notes = load();
    notes.removeIf([&](const RecentNote &n) { return n.fileURL == note.fileURL; });
    notes.prepend(note);
    if (notes.size() > maxNotes)
        notes.resize(maxNotes);
    save(notes);
    saveFileStamps(notes, note.fileURL);
    QJsonObject pending = pendingAmendments();
    if (pending.contains(note.fileURL.toLocalFile())) {
        pending.remove(note.fileURL.toLocalFile());
        m_defaults.setData(m_key + QStringLiteral("Pending"), json::encode(pending));
    }
}

QJsonObject RecentNotesManager::pendingAmendments() const
{
    if (const auto data = m_defaults.data(m_key + QStringLiteral("Pending"))) {
        if (const auto parsed = json::parse(*data); parsed && parsed.value().isObject())
            return parsed.value().toObject();
    }
    return {};
}

void RecentNotesManager::recordPending(const QUrl &amendedURL, const RecentNote &note, const NoteFilesStamp &files)
{
    QMutexLocker locker(&m_lock);
    QJsonObject pending = pendingAmendments();
    pending.insert(note.fileURL.toLocalFile(), QJsonObject{{QStringLiteral("amended"), amendedURL.toLocalFile()},
                                                           {QStringLiteral("note"), note.toJson()},
                                                           {QStringLiteral("files"), files.toJson()}});
    m_defaults.setData(m_key + QStringLiteral("Pending"), json::encode(pending));
}

void RecentNotesManager::settlePending(const QUrl &fileURL)
{
    QMutexLocker locker(&m_lock);
    QJsonObject pending = pendingAmendments();
    const QString path = fileURL.toLocalFile();
    QString key;
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        if (it.key() == path || it.value().toObject().value(QStringLiteral("amended")).toString() == path) {
            key = it.key();
            break;
        }
    }
    if (key.isEmpty())
        return;
    const QJsonObject entry = pending.take(key).toObject();
    m_defaults.setData(m_key + QStringLiteral("Pending"), json::encode(pending));

    auto decoded = RecentNote::fromJson(entry.value(QStringLiteral("note")));
    const std::optional<NoteFilesStamp> placed = NoteFilesStamp::fromJson(entry.value(QStringLiteral("files")));
    if (!decoded || !placed)
        return;
    RecentNote note = std::move(decoded).value();
    const OutputFormat format = OutputFormat::fromStoredValue(note.outputFormat).value_or(OutputFormat::pdf);
    const QStringList paths = NoteFilesStamp::notePaths(note.fileURL.toLocalFile(), format);
    const NoteFilesStamp now = NoteFilesStamp::read(paths);
    if (now.files().size() != placed->files().size())
        return;

    // The amended note's own files, as recorded: where the amendment did not get to them yet.
    const QString amended = entry.value(QStringLiteral("amended")).toString();
    std::optional<NoteFilesStamp> before;
    for (const RecentNote &n : load()) {
        if (n.fileURL.toLocalFile() != amended)
            continue;
        const OutputFormat oldFormat = OutputFormat::fromStoredValue(n.outputFormat).value_or(OutputFormat::pdf);
        if (NoteFilesStamp::notePaths(amended, oldFormat) == paths)
            before = recordedFiles(n.fileURL);
    }
    bool anyPlaced = false;
    for (qsizetype i = 0; i < now.files().size(); ++i) {
        const NoteFilesStamp::File &file = now.files().at(i);
        if (file == placed->files().at(i)) {
            anyPlaced = true;
            continue;
        }
        if (before && i < before->files().size() && file == before->files().at(i))
            continue;
        qCInfo(lcRecent, "An unfinished amendment's note was changed since; leaving its record as it was");
        return;
    }
    if (!anyPlaced)
        return; // it never got as far as the folder
    qCWarning(lcRecent, "Recording the note of an amendment that was cut short");
    note.bookmarkData = Bookmark::make(note.fileURL.toLocalFile());
    if (amended != note.fileURL.toLocalFile()) {
        QList<RecentNote> notes = load();
        notes.removeIf([&](const RecentNote &n) { return n.fileURL.toLocalFile() == amended; });
        save(notes);
    }
    recordLocked(note);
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
            if (stamp) {
                kept.insert(path, stamp->toJson());
            } else {
                const OutputFormat format = OutputFormat::fromStoredValue(n.outputFormat).value_or(OutputFormat::pdf);
                const NoteFilesStamp files = NoteFilesStamp::read(path, format);
                if (files.files().first().exists)
                    kept.insert(path, files.toJson());
            }
        } else if (stamps.contains(path)) {
            kept.insert(path, stamps.value(path));
        }
    }
    m_defaults.setData(key, json::encode(kept));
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
    saveFileStamps(notes, fileURL, stamp);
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
    m_defaults.remove(m_key + QStringLiteral("Pending"));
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
