#pragma once

#include "platform/desktop/ActiveWindowSource.h"

#include <xcb/xcb.h>

namespace quillane {

class X11Connection;

// The active window from the root window's _NET_ACTIVE_WINDOW, kept up to date through its
// property-change events. Without an X11 connection no window is ever active.
class X11ActiveWindowSource final : public ActiveWindowSource
{
    Q_OBJECT
public:
    explicit X11ActiveWindowSource(QObject *parent = nullptr);
    ~X11ActiveWindowSource() override;

    DesktopWindow activeWindow() const override;
    QList<DesktopWindow> windowsFrontToBack() const override;

    // Reads the description of one window.
    DesktopWindow describe(xcb_window_t window) const;

private:
    bool onEvent(const xcb_generic_event_t *event);

    X11Connection *m_x11 = nullptr;
    int m_listener = 0;
    quint32 m_lastActive = 0;
};

} // namespace quillane
