/*
 * Keeps the active window and a front-to-back list under one mutex, and hands out copies of them.
 * activate() updates both and then signals, while setWindows() replaces the list and leaves the
 * active window as it was.
 */
#include "tests/support/fakes/FakeActiveWindowSource.h"

#include <QWindow>

namespace quillane {

DesktopWindow FakeActiveWindowSource::activeWindow() const
{
    QMutexLocker lock(&m_mutex);
    return m_active;
}

QList<DesktopWindow> FakeActiveWindowSource::windowsFrontToBack() const
{
    QMutexLocker lock(&m_mutex);
    return m_windows;
}

void FakeActiveWindowSource::giveKeyboardUnlessUserMovedOn(QWindow &window, quint32,
                                                           std::function<void(bool given)> done)
{
    if (!userMovedOn)
        window.requestActivate();
    done(!userMovedOn);
}

void FakeActiveWindowSource::activate(const DesktopWindow &window)
{
    {
        QMutexLocker lock(&m_mutex);
        m_active = window;
        // An invalid window becomes the active one but leaves the list alone. With A, B, C open,
        // activating B gives B, A, C.
        if (window.isValid()) {
            m_windows.removeIf([&](const DesktopWindow &w) { return w.id == window.id; });
            m_windows.prepend(window);
        }
    }
    // Emitted once the mutex is released: it isn't recursive, so a directly connected slot calling
    // activeWindow() would deadlock.
    emit activeWindowChanged(window);
}

void FakeActiveWindowSource::setWindows(const QList<DesktopWindow> &frontToBack)
{
    QMutexLocker lock(&m_mutex);
    m_windows = frontToBack;
}

} // namespace quillane
