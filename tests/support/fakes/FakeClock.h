#pragma once

#include "platform/core/Clock.h"

#include <QDateTime>

#include <atomic>

namespace quillane {

// A clock that tests move by hand; safe to read from any thread.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2026, 1, 8), QTime(14, 30)))
        : m_wallMs(start.toMSecsSinceEpoch())
    {
    }
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_wallMs.load()); }
    qint64 monotonicMs() const override { return m_monoMs.load(); }

    // Moves both clocks forward.
    void advanceMs(qint64 ms)
    {
        m_wallMs += ms;
        m_monoMs += ms;
    }
    void advanceSeconds(double s) { advanceMs(qint64(s * 1000.0)); }
    // Sets the wall clock alone, as a user changing the time would.
    void setNow(const QDateTime &t) { m_wallMs = t.toMSecsSinceEpoch(); }

private:
    std::atomic<qint64> m_wallMs;
    std::atomic<qint64> m_monoMs{1'000'000};
};

} // namespace quillane
