#include "app/storage/NoteFilesStamp.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace quillane {

namespace {

// 64-bit numbers travel as text: JSON numbers are doubles and would round them.
QJsonValue number(qint64 n)
{
    return QString::number(n);
}

std::optional<qint64> numberFrom(const QJsonValue &value)
{
    bool ok = false;
    const qint64 n = value.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

QStringList NoteFilesStamp::notePaths(const QString &primaryPath, OutputFormat format)
{
    if (format != OutputFormat::both)
        return {primaryPath};
    const QString name = QFileInfo(primaryPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? primaryPath : primaryPath.left(primaryPath.size() - (name.size() - dot));
    return {stem + QStringLiteral(".pdf"), stem + QStringLiteral(".md")};
}

NoteFilesStamp NoteFilesStamp::read(const QStringList &paths, FileSystem &fs)
{
    QList<File> files;
    for (const QString &path : paths)
        files.append(File::of(fs.stat(path, false)));
    return NoteFilesStamp(std::move(files));
}

NoteFilesStamp NoteFilesStamp::read(const QString &primaryPath, OutputFormat format, FileSystem &fs)
{
    return read(notePaths(primaryPath, format), fs);
}

QJsonValue NoteFilesStamp::toJson() const
{
    QJsonArray array;
    for (const File &f : m_files) {
        if (!f.exists) {
            array.append(QJsonValue::Null);
            continue;
        }
        array.append(QJsonObject{{QStringLiteral("dev"), number(qint64(f.device))},
                                 {QStringLiteral("ino"), number(qint64(f.inode))},
                                 {QStringLiteral("size"), number(f.size)},
                                 {QStringLiteral("mtimeNs"), number(f.modifiedNs)}});
    }
    return array;
}

std::optional<NoteFilesStamp> NoteFilesStamp::fromJson(const QJsonValue &value)
{
    if (!value.isArray() || value.toArray().isEmpty())
        return std::nullopt;
    QList<File> files;
    for (const QJsonValue &entry : value.toArray()) {
        if (entry.isNull()) {
            files.append(File{});
            continue;
        }
        const QJsonObject o = entry.toObject();
        const auto dev = numberFrom(o.value(QStringLiteral("dev")));
        const auto ino = numberFrom(o.value(QStringLiteral("ino")));
        const auto size = numberFrom(o.value(QStringLiteral("size")));
        const auto mtime = numberFrom(o.value(QStringLiteral("mtimeNs")));
        if (!dev || !ino || !size || !mtime)
            return std::nullopt;
        files.append(File{true, quint64(*dev), quint64(*ino), *size, *mtime});
    }
    return NoteFilesStamp(std::move(files));
}

} // namespace quillane
