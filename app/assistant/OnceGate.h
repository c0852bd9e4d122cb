#pragma once

#include <mutex>

namespace quillane {

// Lets exactly one of several racers through: the first to claim it wins, every later claim loses.
class OnceGate
{
public:
    bool claim()
    {
        std::lock_guard lock(m_mutex);
        const bool first = !m_claimed;
        m_claimed = true;
        return first;
    }

private:
    std::mutex m_mutex;
    bool m_claimed = false;
};

} // namespace quillane
