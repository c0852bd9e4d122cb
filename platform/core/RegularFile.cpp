/*
 * Opens the path first and then judges the open descriptor with fstat, so check and read concern
 * the same file. The outcome starts as unreadable, and the early returns that leave it so only
 * fill in the error. Bytes are handed on only with the outcome read.
 */
#include "platform/core/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quillane {

QByteArray RegularFile::Read::wholeLines() const
{
    // Cut bytes without a line break give -1 + 1 = 0, so the result is empty.
    return cut ? bytes.first(bytes.lastIndexOf('\n') + 1) : bytes;
}

RegularFile::Read RegularFile::read(const QString &path, qint64 maxBytes, bool followLinks)
{
    Read read;
    // O_NONBLOCK makes opening a FIFO that has no writer return at once instead of waiting for
    // one.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        if (errno == ELOOP && !followLinks) {
            read.outcome = Read::Outcome::notAFile;
            return read;
        }
        read.outcome = errno == ENOENT ? Read::Outcome::missing : Read::Outcome::unreadable;
        read.error = QString::fromLocal8Bit(std::strerror(errno));
        return read;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        read.error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return read;
    }
    read.status = status;
    if (!S_ISREG(status.st_mode)) {
        read.outcome = Read::Outcome::notAFile;
        ::close(fd);
        return read;
    }
    QFile file;
    // From a successful open on, the QFile closes fd; until then each early return must.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        read.error = file.errorString();
        ::close(fd);
        return read;
    }
    // With a bound of 10, an 11th byte read sets cut and is then dropped.
    read.bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        read.error = file.errorString();
        read.bytes.clear();
        return read;
    }
    read.cut = read.bytes.size() > maxBytes;
    if (read.cut)
        read.bytes.truncate(maxBytes);
    read.outcome = Read::Outcome::read;
    return read;
}

} // namespace quillane
