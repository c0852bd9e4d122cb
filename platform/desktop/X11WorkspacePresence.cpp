/*
 * Marks a window as present on every workspace by writing two properties on it through the shared
 * connection. The desktop number is simply replaced, while the state list is read, extended and
 * written back, and one flush sends it all.
 */
#include "platform/desktop/X11WorkspacePresence.h"

#include "platform/desktop/X11Connection.h"

#include <QList>

#include <cstring>

namespace quillane {

X11WorkspacePresence::X11WorkspacePresence(X11Connection &x11) : m_x11(x11) {}

void X11WorkspacePresence::joinAllWorkspaces(WId window)
{
    if (m_x11.isBroken() || window == 0)
        return;
    xcb_connection_t *c = m_x11.connection();
    const auto id = xcb_window_t(window);
    const quint32 everyDesktop = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, m_x11.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &everyDesktop);

    // Added to the states already asked for (Qt writes its own, keeping what it finds), once.
    const xcb_atom_t stateAtom = m_x11.atom("_NET_WM_STATE");
    const xcb_atom_t sticky = m_x11.atom("_NET_WM_STATE_STICKY");
    QList<xcb_atom_t> states;
    if (const auto current = m_x11.property(id, stateAtom, XCB_ATOM_ATOM)) {
        // The property arrives as raw bytes, four per atom: 12 bytes make three states. An absent
        // property leaves the list empty.
        states.resize(current->size() / qsizetype(sizeof(xcb_atom_t)));
        std::memcpy(states.data(), current->constData(), states.size() * sizeof(xcb_atom_t));
    }
    // The replace below writes the whole list, so the states read above must be in it or they
    // would be lost.
    if (!states.contains(sticky)) {
        states.append(sticky);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, stateAtom, XCB_ATOM_ATOM, 32, quint32(states.size()),
                            states.constData());
    }
    xcb_flush(c);
}

} // namespace quillane
