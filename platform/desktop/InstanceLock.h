#pragma once

#include <QString>

namespace quillane {

// The lock that makes one launch the running instance, with or without a session bus: an advisory
// lock (flock) on a file in a private folder of the user, held for the life of the process and let
// go by the kernel when it ends, however it ends.
class InstanceLock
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
    static QString defaultPath();

    explicit InstanceLock(QString path = defaultPath());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock without waiting. Once acquired, it stays until the object goes.
    State tryAcquire();
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace quillane
