/*
 * Supplies the process-wide clock, whose monotonic reading counts milliseconds from the first time
 * it is asked.
 */
#include "platform/core/Clock.h"

namespace quillane {

qint64 SystemClock::monotonicMs() const
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace quillane
