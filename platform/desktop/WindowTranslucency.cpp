/*
 * Decides by window system: Wayland answers yes at once, a platform without a working X11
 * connection no, and X11 asks the server who owns the compositing manager's selection for the
 * screen.
 */
#include "platform/desktop/WindowTranslucency.h"

#include "platform/desktop/X11Connection.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>

namespace quillane {

bool WindowTranslucency::isAvailable()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true; // every Wayland compositor composites
    X11Connection *x11 = X11Connection::instance();
    if (!x11 || x11->isBroken())
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    const char *display = std::getenv("DISPLAY");
    std::string screen = "0";
    if (display) {
        const std::string d(display);
        const auto dot = d.rfind('.');
        const auto colon = d.rfind(':');
        // Only a dot after the last colon starts a screen number: ":0.1" gives "1", ":0" keeps
        // "0", and a dot in a host name is passed over.
        if (dot != std::string::npos && colon != std::string::npos && dot > colon)
            screen = d.substr(dot + 1);
    }
    const xcb_atom_t selection = x11->atom(("_NET_WM_CM_S" + screen).c_str());
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        x11->connection(), xcb_get_selection_owner(x11->connection(), selection), nullptr);
    // A failed request gives a null reply, which counts as no compositing manager.
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace quillane
