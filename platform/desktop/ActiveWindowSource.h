#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>

class QWindow;

namespace quillane {

// One top-level window as the window system describes it.
struct DesktopWindow
{
    quint32 id = 0;       // 0: no window
    QString instanceName; // first text of WM_CLASS
    QString className;    // second text of WM_CLASS
    QString title;        // _NET_WM_NAME, else WM_NAME
    // _GTK_WINDOW_OBJECT_PATH: where a GTK application publishes the window on D-Bus; it names the
    // window in the file manager's own list of open windows.
    QString objectPath;

    bool isValid() const { return id != 0; }
    bool operator==(const DesktopWindow &) const = default;
};

// Which window has the focus, and which windows are open front to back. On X11 these are the root
// window's _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST_STACKING, followed through property-change events.
class ActiveWindowSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ActiveWindowSource() override = default;

    // The window that has the focus now, asked of the window system at the time of the call; an
    // invalid window when none has it or the window system can't be reached. Safe from any thread.
    virtual DesktopWindow activeWindow() const = 0;
    // Every managed top-level window, the front one first. Safe from any thread.
    virtual QList<DesktopWindow> windowsFrontToBack() const = 0;
    // Gives `window` of this application the keyboard once it is on screen, unless the user has
    // pressed a key or a button in another window since `asOf`, the press in this application it
    // answers (a moment from userMoment(); 0: their last press here). The window system judges it by
    // the times of those presses, so a click on another window made while the window was on its way
    // wins whichever reaches the window system first, and keys typed on through the click that reached
    // this application before the window manager moved the focus don't count. `done` (main thread)
    // says whether the window was given the keyboard; it is not called if the window goes first.
    virtual void giveKeyboardUnlessUserMovedOn(QWindow &window, quint32 asOf, std::function<void(bool given)> done) = 0;
    // The window system's time of the user's last press in this application, or of the window
    // manager's last naming one of its windows active; 0 where the window system tells none.
    virtual quint32 userMoment() const { return 0; }
    // Asks again for `window` to be activated, as the answer to the user's last press in this
    // application and dated with it, wherever the window manager has put it (minimised, or hidden
    // as a tool window of an application the user left): a manager shows a window as it activates
    // it. Nothing where the window system has no such request.
    virtual void bringIntoSight(QWindow &window) { Q_UNUSED(window); }

signals:
    // Another window became active (main thread). The window is invalid when none is.
    void activeWindowChanged(const quillane::DesktopWindow &window);
};

} // namespace quillane

Q_DECLARE_METATYPE(quillane::DesktopWindow)
