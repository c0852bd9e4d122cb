#pragma once

#include <QString>

namespace quillane {

// Holds an exclusive flock on a lock file (made with mode 0600 when missing) for its lifetime,
// waiting for another holder to let go. The lock belongs to the open file description, so two
// threads of one process exclude each other as two processes do.
class FileLock
{
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // False when the file could not be opened or locked (logged).
    bool locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace quillane
