#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>

namespace quillane {

// Reading a file that another program, or anyone, may have put in place: a FIFO or a device under
// its name is refused, never waited on or read for ever, and no more than a bound is read.
class RegularFile
{
public:
    struct Read
    {
        enum class Outcome { read, missing, notAFile, unreadable };
        Outcome outcome = Outcome::unreadable;
        QByteArray bytes;                  // at most the bound
        bool cut = false;                  // the file held more than the bound
        QString error;                     // why it was missing or unreadable
        std::optional<struct stat> status; // what was opened, when it could be

        // `bytes` up to the end of its last whole line when the file was cut, so that a line cut at
        // the bound is not taken for a whole one.
        QByteArray wholeLines() const;
    };

    RegularFile() = delete;
    // Opens without blocking and checks that what was opened is a regular file, so nothing can be
    // swapped in between the check and the read; then reads at most `maxBytes`, one byte more
    // telling a longer file (even one grown since it was opened). Without `followLinks` a link is
    // not a file either.
    static Read read(const QString &path, qint64 maxBytes, bool followLinks = true);
};

} // namespace quillane
