/*
 * Backs each one-shot handle with a QTimer of its own on the thread that asks for it. The caller
 * owns the handle, and the handle stops its timer when it goes.
 */
#include "platform/core/TimerFactory.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace quillane {

namespace {

class QtOneShotTimer final : public OneShotTimer
{
public:
    QtOneShotTimer(qint64 ms, std::function<void()> fire) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        // The timer is sender and context at once, so the callback is released with it.
        QObject::connect(m_timer.data(), &QTimer::timeout, m_timer.data(), std::move(fire));
        // A negative wait fires on the next pass of the event loop, and one beyond int's range is
        // cut to about 24.8 days.
        m_timer->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    }
    ~QtOneShotTimer() override
    {
        // The handle may be dropped from inside its own timeout.
        if (m_timer) {
            // Deletion waits for the event loop, so the timer must be stopped now to keep it from
            // firing in between.
            m_timer->stop();
            m_timer->deleteLater();
        }
    }
    void cancel() override
    {
        if (m_timer)
            m_timer->stop();
    }
    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    QPointer<QTimer> m_timer;
};

class QtTimerFactory final : public TimerFactory
{
public:
    std::unique_ptr<OneShotTimer> singleShot(qint64 ms, std::function<void()> fire) override
    {
        return std::make_unique<QtOneShotTimer>(ms, std::move(fire));
    }
};

} // namespace

TimerFactory &TimerFactory::system()
{
    static QtTimerFactory factory;
    return factory;
}

} // namespace quillane
