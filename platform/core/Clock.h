#pragma once

#include <QDateTime>
#include <QElapsedTimer>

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

} // namespace quillane
