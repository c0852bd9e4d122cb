#pragma once

#include "platform/desktop/InstanceLockFile.h"

#include <QString>

namespace quillane {

// The instance lock (InstanceLockFile) for the application: Qt names, and its failures logged.
class InstanceLock
{
public:
    using State = InstanceLockFile::State;

    // See InstanceLockFile::defaultPath.
    static QString defaultPath();

    // The lock at the default path.
    InstanceLock();
    explicit InstanceLock(const QString &path);
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock without waiting. Once acquired, it stays until the object goes.
    State tryAcquire();
    QString path() const;

private:
    InstanceLockFile m_file;
};

} // namespace quillane
