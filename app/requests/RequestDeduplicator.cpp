/*
 * Remembers when each identifier was accepted, and drops expired entries before each look-up.
 */
#include "app/requests/RequestDeduplicator.h"

#include <cmath>

namespace quillane {

RequestDeduplicator::RequestDeduplicator(double windowSeconds)
    : m_windowMs(qint64(std::llround(windowSeconds * 1000.0)))
{
}

bool RequestDeduplicator::shouldProcess(const QUuid &requestID, qint64 nowMonotonicMs)
{
    std::lock_guard lock(m_mutex);
    const qint64 cutoff = nowMonotonicMs - m_windowMs;
    // With a window of 2000 ms, an identifier accepted at 5000 is refused at 6999 and accepted
    // again at 7000.
    m_processed.removeIf([cutoff](const auto &entry) { return entry.value() <= cutoff; });
    if (m_processed.contains(requestID))
        return false;
    m_processed.insert(requestID, nowMonotonicMs);
    return true;
}

} // namespace quillane
