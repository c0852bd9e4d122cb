#include "app/settings-window/PollTimer.h"

#include <QTimer>

namespace quillane {

namespace {

class QtPollTimer final : public PollTimer
{
public:
    QtPollTimer() { m_timer.setTimerType(Qt::CoarseTimer); }
    void start(int intervalMs, std::function<void()> tick) override
    {
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start(intervalMs);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

PollTimerFactory qtPollTimers()
{
    return [] { return std::make_unique<QtPollTimer>(); };
}

} // namespace quillane
