#pragma once

#include <string>
#include <string_view>

namespace quillane {

// The lock that makes one launch the running instance, with or without a session bus: an advisory
// lock (flock) on a file in a private folder of the user, held for the life of the process and let
// go by the kernel when it ends, however it ends. Plain C++, so that the launcher looks at it before
// any Qt library is loaded; InstanceLock gives it to the application.
class InstanceLockFile
{
public:
    enum class State {
        acquired,      // this process is the running instance
        heldElsewhere, // another process is
        unavailable,   // no lock could be taken (no private folder, or the volume refuses locks)
    };

    // "$XDG_RUNTIME_DIR/quillane/instance.lock" when the runtime folder is the user's own (0700);
    // else the same name under the user's cache folder ($XDG_CACHE_HOME, or ~/.cache). The folder is
    // made 0700 and must be a real folder of this user. Empty when neither can be used.
    static std::string defaultPath();

    explicit InstanceLockFile(std::string path);
    ~InstanceLockFile();
    InstanceLockFile(const InstanceLockFile &) = delete;
    InstanceLockFile &operator=(const InstanceLockFile &) = delete;

    // Takes the lock without waiting. Once acquired, it stays until the object goes.
    State tryAcquire();
    const std::string &path() const { return m_path; }
    // Why the last try gave `unavailable`, for the log, naming the lock as `shownPath`; empty after
    // any other outcome.
    std::string failure(std::string_view shownPath) const;

private:
    enum class Step { none, folder, open, lock };

    std::string m_path;
    int m_fd = -1;
    Step m_failedStep = Step::none;
    int m_error = 0;
};

} // namespace quillane
