#pragma once

#include "platform/desktop/WorkspacePresence.h"

namespace quillane {

class X11Connection;

// The window manager's hints for every workspace: _NET_WM_DESKTOP 0xFFFFFFFF, which window
// managers that number their desktops read, and the sticky state, which the others read.
class X11WorkspacePresence final : public WorkspacePresence
{
public:
    explicit X11WorkspacePresence(X11Connection &x11);

    void joinAllWorkspaces(WId window) override;

private:
    X11Connection &m_x11;
};

} // namespace quillane
