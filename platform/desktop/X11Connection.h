#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

#include <xcb/xcb.h>

namespace quillane {

// The application's own X11 connection (Qt's, when it runs on the xcb platform) and the events that
// arrive on it. Every window-system layer goes through here, so all of them see the same events in
// the same order and none opens a second connection. Requests are safe from any thread (xcb is);
// listeners run on the main thread.
class X11Connection final : public QAbstractNativeEventFilter
{
public:
    // Handles one event; true consumes it: Qt then doesn't see it, the other listeners still do.
    using Listener = std::function<bool(const xcb_generic_event_t *event)>;

    // Null when the application does not run on X11 (another platform, or no display). The first
    // call must come from the main thread, after the application object exists.
    static X11Connection *instance();

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    // True once the server has gone away or the connection failed; every request is then skipped.
    bool isBroken() const;

    xcb_atom_t atom(const char *name) const;
    // Raw bytes of a property of the given type (XCB_ATOM_ANY for any), absent when unset or unreadable.
    std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                       quint32 maxLength = 4096) const;
    // Adds the events of `mask` to what this client receives for the window, keeping what it had.
    void selectEvents(xcb_window_t window, quint32 mask);

    int addListener(Listener listener);
    void removeListener(int id);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11Connection(xcb_connection_t *connection, xcb_window_t root);

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    mutable QMutex m_atomLock;
    mutable QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<int, Listener> m_listeners;
    int m_nextListener = 1;
};

} // namespace quillane
