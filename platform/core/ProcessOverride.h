#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace quillane {

// A process-wide value that replaces what the system says (the time zone, the region) while it is
// set; the seams through which tests pin down the machine's settings. Safe on any thread.
template <typename T>
class ProcessOverride
{
public:
    std::optional<T> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    // Sets (or with nullopt clears) the value and returns the one it replaces.
    std::optional<T> exchange(std::optional<T> value)
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_value, value);
        return value;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<T> m_value;
};

} // namespace quillane
