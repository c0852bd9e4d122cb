/*
 * Records what a note's files are on disk and later tests whether the same files still stand. A
 * file is stamped either from stat, by device, inode, size and time, or from its bytes, by size
 * and SHA-256; an empty digest marks the first kind, and isAt compares accordingly. Files are
 * matched to paths by position alone, so paths must come in the order they were stamped, which
 * notePaths fixes as PDF, then Markdown. The JSON form keeps that order and both kinds of stamp.
 */
#include "app/storage/NoteFilesStamp.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>

namespace quillane {

namespace {

// 64-bit numbers travel as text: JSON numbers are doubles and would round them.
QJsonValue number(qint64 n)
{
    return QString::number(n);
}

std::optional<qint64> numberFrom(const QJsonValue &value)
{
    // A value that is no JSON string becomes an empty string here, so a plain JSON number is
    // refused as well.
    bool ok = false;
    const qint64 n = value.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

const QString contentDigestKey = QStringLiteral("sha256");

} // namespace

NoteFilesStamp::File NoteFilesStamp::File::ofBytes(const QByteArray &bytes)
{
    // Device, inode and time stay 0, so stamps of the same bytes are equal whatever volume holds
    // them.
    File file;
    file.exists = true;
    file.size = bytes.size();
    file.contentDigest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return file;
}

Result<NoteFilesStamp::File, FileError> NoteFilesStamp::File::ofContent(const QString &path, FileSystem &fs)
{
    const FileInfo info = fs.stat(path, false);
    // A link or folder at the path gives EINVAL, nothing there ENOENT.
    if (!info.isRegularFile)
        return FileError::posix(info.exists ? EINVAL : ENOENT);
    auto digest = fs.contentDigest(path);
    if (!digest)
        return digest.error();
    File file;
    file.exists = true;
    file.size = info.size;
    file.contentDigest = digest.value();
    return file;
}

bool NoteFilesStamp::File::isAt(const QString &path, const FileInfo &info, FileSystem &fs) const
{
    if (!exists || !info.exists || !info.isRegularFile)
        return false;
    if (contentDigest.isEmpty())
        return File::of(info) == *this;
    // Comparing sizes first spares reading the whole file when they differ.
    if (info.size != size)
        return false;
    // A file whose bytes can't be read counts as not matching.
    const auto read = fs.contentDigest(path);
    return read && read.value() == contentDigest;
}

bool NoteFilesStamp::standsAt(const QStringList &paths, FileSystem &fs) const
{
    if (paths.size() != m_files.size())
        return false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!fileStandsAt(i, paths.at(i), fs))
            return false;
    }
    return true;
}

bool NoteFilesStamp::fileStandsAt(qsizetype index, const QString &path, FileSystem &fs) const
{
    if (index < 0 || index >= m_files.size())
        return false;
    const File &file = m_files.at(index);
    const FileInfo info = fs.stat(path, false);
    // A file stamped missing needs nothing at all at its path: a folder or a link there fails too.
    return file.exists ? file.isAt(path, info, fs) : !info.exists;
}

QStringList NoteFilesStamp::notePaths(const QString &primaryPath, OutputFormat format)
{
    if (format != OutputFormat::both)
        return {primaryPath};
    const QString name = QFileInfo(primaryPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot in the file name counts, not one in a folder's name: for "/a.b/Note.pdf" the name
    // has 8 characters with the dot at 4, so the last 4 go and "/a.b/Note" remains.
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
            // The null holds the missing file's place, so later entries keep their index.
            array.append(QJsonValue::Null);
            continue;
        }
        // A device or inode above the qint64 maximum is written as a negative number, and
        // fromJson's cast restores it: 2^64 - 1 travels as "-1".
        QJsonObject o{{QStringLiteral("dev"), number(qint64(f.device))},
                      {QStringLiteral("ino"), number(qint64(f.inode))},
                      {QStringLiteral("size"), number(f.size)},
                      {QStringLiteral("mtimeNs"), number(f.modifiedNs)}};
        if (!f.contentDigest.isEmpty())
            o.insert(contentDigestKey, QString::fromLatin1(f.contentDigest));
        array.append(o);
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
        // One bad entry refuses the whole stamp; skipping it would shift later files onto the
        // wrong paths. An entry that is no object ends here too, having none of the four.
        if (!dev || !ino || !size || !mtime)
            return std::nullopt;
        // Stamps written before files were stamped by their bytes carry no digest, and are read as
        // stamps of identity.
        const QByteArray digest = o.value(contentDigestKey).toString().toLatin1();
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
        if (!digest.isEmpty() && !hex.match(QString::fromLatin1(digest)).hasMatch())
            return std::nullopt;
        files.append(File{true, quint64(*dev), quint64(*ino), *size, *mtime, digest});
    }
    return NoteFilesStamp(std::move(files));
}

} // namespace quillane
