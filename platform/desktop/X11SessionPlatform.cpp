/*
 * Decides from the environment and a trial connection whether Qt should run on xcb.
 * applyToThisProcess feeds the real environment and server probe to choose, which itself touches
 * neither, and must run before the application object, when Qt reads the variable.
 */
#include "platform/desktop/X11SessionPlatform.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace quillane {

namespace {

bool isSet(const char *value)
{
    return value && *value;
}

} // namespace

X11SessionPlatform::Choice X11SessionPlatform::choose(const std::function<const char *(const char *)> &variable,
                                                      const std::function<bool()> &xServerAnswers)
{
    if (isSet(variable("QT_QPA_PLATFORM")))
        return Choice::asGiven;
    const char *sessionType = variable("XDG_SESSION_TYPE");
    const bool wayland = isSet(variable("WAYLAND_DISPLAY"))
                         || (sessionType && std::strcmp(sessionType, "wayland") == 0);
    if (!wayland)
        return Choice::asGiven;
    // DISPLAY is checked first, so no connection is attempted without it.
    return isSet(variable("DISPLAY")) && xServerAnswers() ? Choice::xcb : Choice::withoutX11;
}

X11SessionPlatform::Choice X11SessionPlatform::applyToThisProcess()
{
    const Choice choice = choose([](const char *name) { return std::getenv(name); }, xServerAnswers);
    if (choice == Choice::xcb)
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return choice;
}

bool X11SessionPlatform::xServerAnswers()
{
    // xcb_connect reports failure through the returned connection's error state, and even a failed
    // connection has to be disconnected.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

} // namespace quillane
