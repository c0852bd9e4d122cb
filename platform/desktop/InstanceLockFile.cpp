#include "platform/desktop/InstanceLockFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane {

namespace {

std::string environmentVariable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A real folder (not a link) of this user that only the user can enter.
bool isPrivateFolder(const std::string &folder, bool tighten)
{
    struct stat st
    {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return tighten && ::chmod(folder.c_str(), 0700) == 0;
}

// Makes `folder` and the folders above it that are missing.
bool makeFolders(const std::string &folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st
    {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string lockIn(const std::string &base)
{
    if (!base.starts_with('/'))
        return {};
    const std::string folder = base + "/quillane";
    if (!makeFolders(folder) || !isPrivateFolder(folder, true))
        return {};
    return folder + "/instance.lock";
}

} // namespace

std::string InstanceLockFile::defaultPath()
{
    const std::string runtime = environmentVariable("XDG_RUNTIME_DIR");
    if (runtime.starts_with('/') && isPrivateFolder(runtime, false)) {
        if (std::string path = lockIn(runtime); !path.empty())
            return path;
    }
    // The cache folder is the user's own and lasts across logins, which a lock doesn't need: the
    // kernel lets a lock go with its process, whatever the file.
    std::string cache = environmentVariable("XDG_CACHE_HOME");
    if (!cache.starts_with('/')) {
        const std::string home = environmentVariable("HOME");
        cache = home.starts_with('/') ? home + "/.cache" : std::string();
    }
    return lockIn(cache);
}

InstanceLockFile::InstanceLockFile(std::string path) : m_path(std::move(path)) {}

InstanceLockFile::~InstanceLockFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLockFile::State InstanceLockFile::tryAcquire()
{
    m_failedStep = Step::none;
    if (m_fd >= 0)
        return State::acquired;
    if (m_path.empty()) {
        m_failedStep = Step::folder;
        return State::unavailable;
    }
    // Close-on-exec: a program started from here must not keep the lock after this process ends.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_failedStep = Step::open;
        m_error = errno;
        return State::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return State::heldElsewhere;
        m_failedStep = Step::lock;
        m_error = error;
        return State::unavailable;
    }
    m_fd = fd;
    return State::acquired;
}

std::string InstanceLockFile::failure(std::string_view shownPath) const
{
    switch (m_failedStep) {
    case Step::none:
        return {};
    case Step::folder:
        return "No private folder for the instance lock";
    case Step::open:
        return "Could not open the instance lock " + std::string(shownPath) + ": " + std::strerror(m_error);
    case Step::lock:
        return std::string("Could not take the instance lock: ") + std::strerror(m_error);
    }
    return {};
}

} // namespace quillane
