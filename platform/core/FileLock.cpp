/*
 * Takes an exclusive flock on construction and drops it on destruction by closing the descriptor.
 */
#include "platform/core/FileLock.h"

#include "platform/core/Logging.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFileLock, "com.quillane.FileLock")

namespace quillane {

FileLock::FileLock(const QString &path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        qCWarning(lcFileLock) << "Could not open the lock" << logging::privatePath(path) << std::strerror(errno);
        return;
    }
    int rc;
    do {
        // A signal may interrupt the wait, which is no failure.
        rc = ::flock(m_fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        qCWarning(lcFileLock) << "Could not lock" << logging::privatePath(path) << std::strerror(errno);
        ::close(m_fd);
        // Makes locked() false and keeps the destructor from closing a number that may by then
        // belong to another file.
        m_fd = -1;
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

} // namespace quillane
