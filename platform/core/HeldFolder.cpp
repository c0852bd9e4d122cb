/*
 * Takes ownership of an open descriptor, derives its path once, and closes it on destruction.
 */
#include "platform/core/HeldFolder.h"

#include <unistd.h>

namespace quillane {

HeldFolder::HeldFolder(int fd, const FileInfo &info)
    : m_fd(fd), m_info(info), m_path(QStringLiteral("/proc/self/fd/") + QString::number(fd))
{
}

HeldFolder::~HeldFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace quillane
