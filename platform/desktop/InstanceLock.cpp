#include "platform/desktop/InstanceLock.h"

#include "platform/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcLock, "com.quillane.InstanceLock", QtInfoMsg)

// A real folder (not a link) of this user that only the user can enter.
bool isPrivateFolder(const QString &folder, bool tighten)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat st
    {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return tighten && ::chmod(name.constData(), 0700) == 0;
}

QString lockIn(const QString &base)
{
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return {};
    const QString folder = base + QStringLiteral("/quillane");
    if (!QDir().mkpath(folder) || !isPrivateFolder(folder, true))
        return {};
    return folder + QStringLiteral("/instance.lock");
}

} // namespace

QString InstanceLock::defaultPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, false)) {
        if (const QString path = lockIn(runtime); !path.isEmpty())
            return path;
    }
    // The cache folder is the user's own and lasts across logins, which a lock doesn't need: the
    // kernel lets a lock go with its process, whatever the file.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        const QString home = qEnvironmentVariable("HOME");
        cache = home.isEmpty() || !QDir::isAbsolutePath(home) ? QString() : home + QStringLiteral("/.cache");
    }
    return lockIn(cache);
}

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::State InstanceLock::tryAcquire()
{
    if (m_fd >= 0)
        return State::acquired;
    if (m_path.isEmpty()) {
        qCWarning(lcLock, "No private folder for the instance lock");
        return State::unavailable;
    }
    // Close-on-exec: a program started from here must not keep the lock after this process ends.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcLock, "Could not open the instance lock %s: %s", qUtf8Printable(logging::privatePath(m_path)),
                  std::strerror(errno));
        return State::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return State::heldElsewhere;
        qCWarning(lcLock, "Could not take the instance lock: %s", std::strerror(error));
        return State::unavailable;
    }
    m_fd = fd;
    return State::acquired;
}

} // namespace quillane
