#pragma once

#include "platform/desktop/ActiveWindowSource.h"

#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <functional>
#include <vector>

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
    void giveKeyboardUnlessUserMovedOn(QWindow &window, quint32 asOf, std::function<void(bool given)> done) override;
    quint32 userMoment() const override { return m_userHereAt; }
    void bringIntoSight(QWindow &window) override;

    // Reads the description of one window.
    DesktopWindow describe(xcb_window_t window) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onEvent(const xcb_generic_event_t *event);
    void userWasHereAt(xcb_timestamp_t time);
    void offerKeyboard();

    struct KeyboardWanted
    {
        QPointer<QWindow> window;
        std::function<void(bool)> done;
        xcb_timestamp_t asOf = XCB_CURRENT_TIME;
        bool retried = false;
    };

    X11Connection *m_x11 = nullptr;
    int m_listener = 0;
    quint32 m_lastActive = 0;
    // The server time of the user's last press in this application, or of the window manager's
    // last making one of its windows active: the moment the user was last known to be here.
    xcb_timestamp_t m_userHereAt = XCB_CURRENT_TIME;
    // The server time of the window manager's last naming one of the application's windows active.
    xcb_timestamp_t m_namedOursAt = XCB_CURRENT_TIME;
    std::vector<KeyboardWanted> m_keyboardWanted;
};

} // namespace quillane
