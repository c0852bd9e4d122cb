#include "app/panel/RunningSaves.h"

#include <chrono>

namespace quillane {

RunningSaves &RunningSaves::shared()
{
    static RunningSaves saves;
    return saves;
}

void RunningSaves::begin()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void RunningSaves::end()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_count > 0)
            --m_count;
    }
    m_idle.notify_all();
}

int RunningSaves::count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

bool RunningSaves::waitForRunningSaves(QDeadlineTimer deadline)
{
    std::unique_lock lock(m_mutex);
    while (m_count > 0) {
        if (deadline.isForever()) {
            m_idle.wait(lock);
            continue;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        m_idle.wait_for(lock, std::chrono::milliseconds(left));
    }
    return true;
}

} // namespace quillane
