/*
 * Wraps the xcb connection that Qt already holds and shares it between the window-system classes.
 * instance() builds the one object and hooks it into Qt's native event stream, from where
 * nativeEventFilter passes each event to the registered listeners. Atom lookups, property reads
 * and event selection go the other way, to the server, and give up early once isBroken() reports a
 * failed connection.
 */
#include "platform/desktop/X11Connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <memory>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcX11, "com.quillane.X11", QtInfoMsg)
}

X11Connection::X11Connection(xcb_connection_t *connection, xcb_window_t root) : m_connection(connection), m_root(root)
{
}

X11Connection *X11Connection::instance()
{
    // The static is initialised by the first call and a null result is kept too, so a call made
    // before the QGuiApplication exists would leave null for the rest of the process.
    static X11Connection *shared = []() -> X11Connection * {
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
        if (!connection || xcb_connection_has_error(connection)) {
            qCInfo(lcX11, "Not running on X11: global shortcuts and the active window are not available");
            return nullptr;
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (!screen) {
            qCWarning(lcX11, "The X server reported no screen");
            return nullptr;
        }
        auto *made = new X11Connection(connection, screen->root);
        // Qt does not take ownership of a native event filter; the static pointer above is what
        // holds the object.
        QCoreApplication::instance()->installNativeEventFilter(made);
        return made;
    }();
    return shared;
}

bool X11Connection::isBroken() const
{
    // xcb never clears a connection error, so once this is non-zero it stays so; the flag below
    // keeps the warning to one, as nearly every request asks here first.
    const int error = xcb_connection_has_error(m_connection);
    if (error) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            qCWarning(lcX11, "The X11 connection is broken (error %d); window-system features are off", error);
        }
    }
    return error != 0;
}

xcb_atom_t X11Connection::atom(const char *name) const
{
    QMutexLocker lock(&m_atomLock);
    const QByteArray key(name);
    if (auto it = m_atoms.constFind(key); it != m_atoms.cend())
        return *it;
    // The lock is not held during the server round trip, so cached lookups on other threads need
    // not wait. Two threads may ask for the same name at once; the server gives both the same
    // atom, and the second insert changes nothing.
    lock.unlock();
    if (isBroken())
        return XCB_ATOM_NONE;
    const auto cookie = xcb_intern_atom(m_connection, 0, quint16(key.size()), key.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // The request creates a missing atom, so none here means that the request failed. It is not
    // cached, and the next call asks again.
    if (atom != XCB_ATOM_NONE) {
        lock.relock();
        m_atoms.insert(key, atom);
    }
    return atom;
}

// The limit is rounded up to whole units: 4096 bytes ask for 1024 units, 5 bytes for 2, which may
// return 8. A longer value is cut off there without notice.
std::optional<QByteArray> X11Connection::property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                                  quint32 maxLength) const
{
    if (window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE || isBroken())
        return std::nullopt;
    // The length is counted in 32-bit units.
    const auto cookie = xcb_get_property(m_connection, 0, window, property, type, 0, (maxLength + 3) / 4);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
    // The server reports type none for a property that is not set. One of another type than asked
    // for comes back with its real type and no bytes, so the result is then empty, not absent.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
}

void X11Connection::selectEvents(xcb_window_t window, quint32 mask)
{
    if (isBroken())
        return;
    const auto cookie = xcb_get_window_attributes(m_connection, window);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(m_connection, cookie, nullptr), &std::free);
    // The event mask is per client: Qt has selected its own events on the root window, and replacing
    // them would silence Qt's screen and settings tracking.
    const quint32 value = (reply ? reply->your_event_mask : 0) | mask;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &value);
    xcb_flush(m_connection);
}

int X11Connection::addListener(Listener listener)
{
    // Ids count up from 1 and are not reused, so a stale id cannot remove a later listener.
    const int id = m_nextListener++;
    m_listeners.insert(id, std::move(listener));
    return id;
}

void X11Connection::removeListener(int id)
{
    m_listeners.remove(id);
}

bool X11Connection::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_listeners.isEmpty())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // A listener may remove itself (or another) while it runs. Each sees every event, whether an
    // earlier one consumed it or not: a global shortcut's press is also the user's last moment here.
    const auto listeners = m_listeners;
    // Removal changes only m_listeners, so a listener removed during the loop still gets this
    // event. The call stands left of the || to run even when consumed is already true.
    bool consumed = false;
    for (const Listener &listener : listeners)
        consumed = listener(event) || consumed;
    return consumed;
}

} // namespace quillane
