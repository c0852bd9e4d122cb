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

        // What `info` says of the file, or a missing one.
        static File of(const FileInfo &info)
        {
            if (!info.exists)
                return {};
            return {true, info.device, info.inode, info.size, info.modifiedNs};
        }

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

    QJsonValue toJson() const;
    // Nothing for anything but what toJson wrote.
    static std::optional<NoteFilesStamp> fromJson(const QJsonValue &value);

    bool operator==(const NoteFilesStamp &) const = default;

private:
    QList<File> m_files;
};

} // namespace quillane
