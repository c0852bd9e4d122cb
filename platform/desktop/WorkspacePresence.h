#pragma once

#include <QWidget>

namespace quillane {

// On which workspaces (virtual desktops) a top-level window shows. The window manager reads the
// request when the window is mapped, so it is made on every show, just before the mapping.
class WorkspacePresence
{
public:
    virtual ~WorkspacePresence() = default;
    // Asks for the native window, not mapped yet, to show on every workspace.
    virtual void joinAllWorkspaces(WId window) = 0;

    // The window system's: X11 when the application runs there, otherwise one that does nothing.
    static WorkspacePresence &system();
    // Keeps a top-level widget on every workspace each time it is shown, for as long as it lives.
    static void keepOnAllWorkspaces(QWidget *window, WorkspacePresence &presence = system());
};

} // namespace quillane
