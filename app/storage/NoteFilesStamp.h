#pragma once

#include "app/settings/FilingChoices.h"
#include "platform/core/FileSystem.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// What the files of one saved note are on disk, file by file in a fixed order (the primary file,
// then the Markdown twin of a note saved as both): which file it is on which volume, its size and
// modification time, or that it is missing. Two stamps of a note are equal only when none of its
// files was replaced, rewritten, edited or removed in between; a note rebuilt from its record may
// replace its files only while they still carry the stamp the record was made with. The paths take
// no part, so a note that moved keeps its stamp.
//
// A file a save is about to place is stamped by its bytes instead (their digest and their size):
// a share that numbers its files afresh when it is mounted again (FUSE without use_ino, CIFS with
// noserverino) gives the placed file another identity, but never other bytes.
class NoteFilesStamp
{
public:
    struct File
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        // SHA-256 (hex) of the bytes, for a file stamped by them; then only it and the size count.
        QByteArray contentDigest{};

        // What `info` says of the file, or a missing one.
        static File of(const FileInfo &info)
        {
            if (!info.exists)
                return {};
            return {true, info.device, info.inode, info.size, info.modifiedNs};
        }
        // A file that will hold these bytes, wherever and on whatever volume it comes to lie.
        static File ofBytes(const QByteArray &bytes);
        // The regular file at `path` (links not followed) by the bytes it holds now, as ofBytes
        // names them.
        static Result<File, FileError> ofContent(const QString &path, FileSystem &fs);

        // Whether the entry at `path`, which `info` describes (links not followed), is this file: a
        // regular file with these bytes, or for a stamp of identity, this very file unchanged.
        bool isAt(const QString &path, const FileInfo &info, FileSystem &fs) const;

        bool operator==(const File &) const = default;
    };

    NoteFilesStamp() = default;
    explicit NoteFilesStamp(QList<File> files) : m_files(std::move(files)) {}

    // The files a note saved in `format` consists of, primary first: "<stem>.pdf" and "<stem>.md"
    // for both, the primary file alone otherwise.
    static QStringList notePaths(const QString &primaryPath, OutputFormat format);

    // The files as they are now, links not followed.
    static NoteFilesStamp read(const QStringList &paths, FileSystem &fs = FileSystem::real());
    static NoteFilesStamp read(const QString &primaryPath, OutputFormat format, FileSystem &fs = FileSystem::real());

    const QList<File> &files() const { return m_files; }

    // Whether each of the files stands at its path (links not followed) as stamped, and a file
    // stamped missing is missing there; false when the counts differ.
    bool standsAt(const QStringList &paths, FileSystem &fs = FileSystem::real()) const;
    // Whether the file stamped at `index` stands at `path`.
    bool fileStandsAt(qsizetype index, const QString &path, FileSystem &fs = FileSystem::real()) const;

    QJsonValue toJson() const;
    // Nothing for anything but what toJson wrote.
    static std::optional<NoteFilesStamp> fromJson(const QJsonValue &value);

    bool operator==(const NoteFilesStamp &) const = default;

private:
    QList<File> m_files;
};

} // namespace quillane
