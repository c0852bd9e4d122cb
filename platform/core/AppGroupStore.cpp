#include "platform/core/AppGroupStore.h"

#include "platform/core/PreferenceFile.h"

#include "platform/core/Logging.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillane {

namespace {

// Holds an exclusive flock on the lock file for its lifetime. The lock belongs to the open file
// description, so two threads of one process exclude each other as two processes do.
class FileLock
{
public:
    explicit FileLock(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            qCWarning(lcQuillanePreferences) << "Could not open the app-group lock"
                                             << logging::privatePath(path) << std::strerror(errno);
            return;
        }
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            qCWarning(lcQuillanePreferences) << "Could not lock the app group" << std::strerror(errno);
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // releases the lock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace

AppGroupStore::AppGroupStore(const QString &directory, const QString &group)
    : m_directory(directory)
    , m_path(QDir(directory).filePath(group + QStringLiteral(".json")))
    , m_lockPath(QDir(directory).filePath(group + QStringLiteral(".lock")))
{
}

std::unique_ptr<AppGroupStore> AppGroupStore::openShared()
{
    const QString dir = PreferenceFile::configDirectory();
    if (dir.isEmpty())
        return nullptr;
    return std::make_unique<AppGroupStore>(dir);
}

PreferenceMap AppGroupStore::load() const
{
    // Writers replace the file by renaming a finished one over it, so a read never sees half a
    // file and needs no lock.
    return PreferenceFile::decode(PreferenceFile::readAll(m_path)).values;
}

bool AppGroupStore::transact(const std::function<void(PreferenceMap &)> &change)
{
    if (!PreferenceFile::ensurePrivateDirectory(m_directory))
        return false;
    FileLock lock(m_lockPath);
    if (!lock.locked())
        return false;
    PreferenceFile::Contents contents = PreferenceFile::decode(PreferenceFile::readAll(m_path));
    PreferenceMap next = contents.values;
    change(next);
    if (next == contents.values)
        return true;
    return PreferenceFile::writeAtomically(m_path, PreferenceFile::encode(next, contents.unreadable));
}

} // namespace quillane
