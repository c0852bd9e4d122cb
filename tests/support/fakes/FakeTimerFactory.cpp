/*
 * Keeps armed timers in a map and fires them from advanceMs(), which moves the clock to each due
 * time before running the callback. Handles and factory point at each other, and whichever is
 * destroyed first breaks the link.
 */
#include "tests/support/fakes/FakeTimerFactory.h"

#include <algorithm>

namespace quillane {

class FakeTimerFactory::Handle final : public OneShotTimer
{
public:
    Handle(FakeTimerFactory *owner, quint64 id) : m_owner(owner), m_id(id) {}
    ~Handle() override
    {
        cancel();
        if (m_owner)
            m_owner->m_handles.erase(m_id);
    }
    void cancel() override
    {
        if (m_owner)
            m_owner->m_pending.erase(m_id);
    }
    bool isActive() const override { return m_owner && m_owner->m_pending.count(m_id) > 0; }
    void detach() { m_owner = nullptr; }

private:
    FakeTimerFactory *m_owner;
    quint64 m_id;
};

FakeTimerFactory::~FakeTimerFactory()
{
    for (auto &[id, handle] : m_handles)
        handle->detach();
}

std::unique_ptr<OneShotTimer> FakeTimerFactory::singleShot(qint64 ms, std::function<void()> fire)
{
    const quint64 id = m_nextId++;
    // A negative delay counts as zero, yet the timer still waits for the next advanceMs().
    m_pending[id] = Entry{m_clock.monotonicMs() + std::max<qint64>(0, ms), std::move(fire)};
    auto handle = std::make_unique<Handle>(this, id);
    m_handles[id] = handle.get();
    return handle;
}

void FakeTimerFactory::advanceMs(qint64 ms)
{
    const qint64 target = m_clock.monotonicMs() + ms;
    // Searches afresh each round because a callback may arm or cancel timers. In advanceMs(100), a
    // 30 ms timer that re-arms itself fires at 30, 60 and 90.
    for (;;) {
        auto next = m_pending.end();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->second.dueMs <= target && (next == m_pending.end() || it->second.dueMs < next->second.dueMs))
                next = it;
        }
        if (next == m_pending.end())
            break;
        const qint64 due = next->second.dueMs;
        // Taken out before it runs, so the callback sees its timer as inactive and may destroy the
        // handle.
        auto fire = std::move(next->second.fire);
        m_pending.erase(next);
        if (due > m_clock.monotonicMs())
            m_clock.advanceMs(due - m_clock.monotonicMs());
        fire();
    }
    if (target > m_clock.monotonicMs())
        m_clock.advanceMs(target - m_clock.monotonicMs());
}

} // namespace quillane
