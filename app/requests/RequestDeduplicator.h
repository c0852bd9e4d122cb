#pragma once

#include <QHash>
#include <QUuid>

#include <mutex>

namespace quillane {

// Lets each request identifier through once within a window, so a request that reaches the
// application both by the helper's notification and by a URL naming it is served once. Times are
// readings of the monotonic clock (Clock::monotonicMs): the window is an age measured inside this
// process and must not stretch or shrink when the wall clock is set. Safe to call from any thread;
// each decision is made whole before the call returns.
class RequestDeduplicator
{
public:
    explicit RequestDeduplicator(double windowSeconds);

    // Forgets identifiers let through at least a window ago, refuses one still remembered, and
    // remembers and accepts a new one. A refusal does not renew the entry.
    bool shouldProcess(const QUuid &requestID, qint64 nowMonotonicMs);

    double windowSeconds() const { return m_windowMs / 1000.0; }

private:
    const qint64 m_windowMs;
    std::mutex m_mutex;
    QHash<QUuid, qint64> m_processed;
};

} // namespace quillane
