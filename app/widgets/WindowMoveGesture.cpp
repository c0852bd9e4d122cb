#include "app/widgets/WindowMoveGesture.h"

#include "platform/desktop/X11Connection.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace quillane {

namespace {

// Events reach the application late: the motion that starts a move may be read after the button
// has come up. The server knows whether it is still held; other platforms are taken at their word.
bool primaryButtonStillHeld()
{
    X11Connection *x11 = X11Connection::instance();
    if (!x11 || x11->isBroken())
        return true;
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(
        x11->connection(), xcb_query_pointer(x11->connection(), x11->root()), nullptr);
    if (!reply)
        return true;
    const bool held = reply->mask & XCB_BUTTON_MASK_1;
    std::free(reply);
    return held;
}

} // namespace

bool WindowMoveGesture::press(QWidget &area, const QMouseEvent &event)
{
    if (event.button() != Qt::LeftButton)
        return false;
    m_armed = true;
    m_manual = false;
    m_pressPosition = event.globalPosition().toPoint();
    m_pressOffset = m_pressPosition - area.window()->frameGeometry().topLeft();
    return true;
}

bool WindowMoveGesture::move(QWidget &area, const QMouseEvent &event)
{
    if (!(event.buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a grab, a popup): nothing is held any more.
        release();
        return false;
    }
    const QPoint at = event.globalPosition().toPoint();
    if (m_armed) {
        if ((at - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
            return true;
        m_armed = false;
        if (!primaryButtonStillHeld())
            return true;
        // On X11 the window follows the pointer here: a window manager asked to move it on a motion
        // takes over from where the pointer is when it hears of the request, so the travel before
        // that (the drag distance, and all of it when the motions came in one batch) is lost.
        // Elsewhere a window can't place itself, and the compositor is asked.
        if (QWindow *handle = area.window()->windowHandle();
            handle && QGuiApplication::platformName() != QLatin1String("xcb") && handle->startSystemMove()) {
            m_lastMode = Mode::system;
            return true;
        }
        m_lastMode = Mode::manual;
        m_manual = true;
    }
    if (!m_manual)
        return false;
    area.window()->move(at - m_pressOffset);
    return true;
}

void WindowMoveGesture::release()
{
    m_armed = false;
    m_manual = false;
}

} // namespace quillane
