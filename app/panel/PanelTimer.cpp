/*
 * Runs the panel's waits on a single-shot QTimer whose timeout goes through fire(), which looks up
 * the callback only then.
 */
#include "app/panel/PanelTimer.h"

#include <QTimer>

namespace quillane {

QtPanelTimer::QtPanelTimer()
    : m_timer(std::make_unique<QTimer>())
{
    m_timer->setSingleShot(true);
    // The connection ends with m_timer, which this object owns.
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { fire(); });
}

QtPanelTimer::~QtPanelTimer() = default;

void QtPanelTimer::start(int milliseconds) { m_timer->start(milliseconds); }
void QtPanelTimer::stop() { m_timer->stop(); }
bool QtPanelTimer::isActive() const { return m_timer->isActive(); }

PanelTimerFactory QtPanelTimer::factory()
{
    return [] { return std::make_unique<QtPanelTimer>(); };
}

} // namespace quillane
