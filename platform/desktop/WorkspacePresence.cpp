#include "platform/desktop/WorkspacePresence.h"

#include "platform/desktop/X11Connection.h"
#include "platform/desktop/X11WorkspacePresence.h"

#include <QEvent>

namespace quillane {

namespace {

class NoWorkspaces final : public WorkspacePresence
{
public:
    void joinAllWorkspaces(WId) override {}
};

// A widget's show event comes after its native window exists and before it is mapped: the one
// moment the window manager still takes the request as the window's own.
class JoinOnShow final : public QObject
{
public:
    JoinOnShow(QWidget *window, WorkspacePresence &presence) : QObject(window), m_presence(presence) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            m_presence.joinAllWorkspaces(static_cast<QWidget *>(watched)->winId());
        return false;
    }

private:
    WorkspacePresence &m_presence;
};

} // namespace

WorkspacePresence &WorkspacePresence::system()
{
    if (X11Connection *x11 = X11Connection::instance()) {
        static X11WorkspacePresence presence(*x11);
        return presence;
    }
    static NoWorkspaces none;
    return none;
}

void WorkspacePresence::keepOnAllWorkspaces(QWidget *window, WorkspacePresence &presence)
{
    window->installEventFilter(new JoinOnShow(window, presence));
}

} // namespace quillane
