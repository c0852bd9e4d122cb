#pragma once

#include <QDateTime>
#include <QElapsedTimer>

#include <atomic>

namespace quillane {

// Time as the rules see it. Wall time is for what crosses processes or reaches the disk (timestamps,
// dates in notes); the monotonic reading is for ages measured inside the process, which must not
// move when someone sets the wall clock.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never goes back; only differences mean anything.
    virtual qint64 monotonicMs() const = 0;

    // The real clock, shared by everything that was not given another.
    static Clock &system();
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override;
};

// A clock that tests move by hand; safe to read from any thread.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2026, 1, 8), QTime(14, 30)))
        : m_wallMs(start.toMSecsSinceEpoch()) {}
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_wallMs.load()); }
    qint64 monotonicMs() const override { return m_monoMs.load(); }

    // Moves both clocks forward.
    void advanceMs(qint64 ms) { m_wallMs += ms; m_monoMs += ms; }
    void advanceSeconds(double s) { advanceMs(qint64(s * 1000.0)); }
    // Sets the wall clock alone, as a user changing the time would.
    void setNow(const QDateTime &t) { m_wallMs = t.toMSecsSinceEpoch(); }

private:
    std::atomic<qint64> m_wallMs;
    std::atomic<qint64> m_monoMs{1'000'000};
};

} // namespace quillane
