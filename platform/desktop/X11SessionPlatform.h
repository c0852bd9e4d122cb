#pragma once

#include <functional>

namespace quillane {

// The global shortcut and the front-window test need X11, which a Wayland desktop offers through
// XWayland. Qt would take the Wayland platform there, so before the application object is made this
// asks for X11 (xcb) whenever an X server answers, unless the user chose a platform themselves.
class X11SessionPlatform
{
public:
    enum class Choice {
        asGiven,    // the user's QT_QPA_PLATFORM, or an X11 session: nothing to change
        xcb,        // a Wayland session with an X server that answers
        withoutX11, // a Wayland session without one: Qt's own choice, without the X11 features
    };

    // `variable` reads the environment (empty when unset); `xServerAnswers` is only asked in a
    // Wayland session.
    static Choice choose(const std::function<const char *(const char *)> &variable,
                         const std::function<bool()> &xServerAnswers);
    // Chooses for this process and sets QT_QPA_PLATFORM to match.
    static Choice applyToThisProcess();
    // Whether the X server at DISPLAY accepts a connection.
    static bool xServerAnswers();
};

} // namespace quillane
