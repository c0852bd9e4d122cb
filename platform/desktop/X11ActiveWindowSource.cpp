#include "platform/desktop/X11ActiveWindowSource.h"

#include "platform/desktop/X11Connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcActiveWindow, "com.quillane.ActiveWindow", QtInfoMsg)

std::optional<quint32> firstWindowIn(const std::optional<QByteArray> &bytes)
{
    if (!bytes || bytes->size() < int(sizeof(quint32)))
        return std::nullopt;
    return *reinterpret_cast<const quint32 *>(bytes->constData());
}
// How long a request refused while the application has the keyboard waits for the window manager's
// word before it is made undated.
constexpr int keyboardRetryMs = 1000;

bool isOurs(quint32 id)
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [id](const QWindow *window) { return window->handle() && window->winId() == id; });
}

// Runs `act` once `window` is on screen; never if the window goes first.
class WhenExposed final : public QObject
{
public:
    WhenExposed(QWindow &window, std::function<void()> act) : QObject(&window), m_act(std::move(act))
    {
        if (window.isExposed()) {
            actSoon();
            return;
        }
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            actSoon();
        }
        return false;
    }

private:
    void actSoon()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                const auto act = std::move(m_act);
                deleteLater();
                act();
            },
            Qt::QueuedConnection);
    }

    std::function<void()> m_act;
};
} // namespace

X11ActiveWindowSource::X11ActiveWindowSource(QObject *parent)
    : ActiveWindowSource(parent), m_x11(X11Connection::instance())
{
    qRegisterMetaType<DesktopWindow>();
    if (!m_x11)
        return;
    m_x11->selectEvents(m_x11->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_listener = m_x11->addListener([this](const xcb_generic_event_t *event) { return onEvent(event); });
    m_lastActive = activeWindow().id;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

X11ActiveWindowSource::~X11ActiveWindowSource()
{
    if (m_x11 && m_listener)
        m_x11->removeListener(m_listener);
}

bool X11ActiveWindowSource::onEvent(const xcb_generic_event_t *event)
{
    // A key reaches the application through its windows or as one of its global shortcuts.
    if ((event->response_type & ~0x80) == XCB_KEY_PRESS) {
        userWasHereAt(reinterpret_cast<const xcb_key_press_event_t *>(event)->time);
        return false;
    }
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (notify->window != m_x11->root() || notify->atom != m_x11->atom("_NET_ACTIVE_WINDOW"))
        return false;
    const DesktopWindow window = activeWindow();
    if (window.isValid() && isOurs(window.id)) {
        m_namedOursAt = notify->time;
        userWasHereAt(notify->time);
    }
    if (window.id != m_lastActive) {
        m_lastActive = window.id;
        emit activeWindowChanged(window);
    }
    return false; // Qt follows root properties too
}

bool X11ActiveWindowSource::eventFilter(QObject *, QEvent *event)
{
    // Buttons come to Qt as XInput events, dated alike.
    if (event->type() == QEvent::MouseButtonPress && event->spontaneous())
        userWasHereAt(xcb_timestamp_t(static_cast<const QInputEvent *>(event)->timestamp()));
    return false;
}

void X11ActiveWindowSource::userWasHereAt(xcb_timestamp_t time)
{
    // Server time wraps after 49 days: later is what is less than half the clock ahead.
    if (time == XCB_CURRENT_TIME || (m_userHereAt != XCB_CURRENT_TIME && qint32(time - m_userHereAt) <= 0))
        return;
    m_userHereAt = time;
    if (!m_keyboardWanted.empty())
        QMetaObject::invokeMethod(this, &X11ActiveWindowSource::offerKeyboard, Qt::QueuedConnection);
}

void X11ActiveWindowSource::giveKeyboardUnlessUserMovedOn(QWindow &window, quint32 asOf,
                                                          std::function<void(bool given)> done)
{
    QPointer<QWindow> target(&window);
    new WhenExposed(window, [this, target, asOf, done = std::move(done)]() mutable {
        if (!target)
            return;
        if (!m_x11 || m_x11->isBroken() || m_userHereAt == XCB_CURRENT_TIME) {
            target->requestActivate();
            done(true);
            return;
        }
        m_keyboardWanted.push_back({target, std::move(done), xcb_timestamp_t(asOf), false});
        offerKeyboard();
    });
}

void X11ActiveWindowSource::offerKeyboard()
{
    std::vector<KeyboardWanted> wanted = std::exchange(m_keyboardWanted, {});
    for (KeyboardWanted &request : wanted) {
        if (!request.window)
            continue;
        // Dated with the press it answers (or the manager's later naming one of our windows
        // active), the request is one the X server refuses once the window manager has given the
        // keyboard to a window clicked since; sent before such a move, it is undone by it. Either
        // way the focus that follows is the user's answer. A key that reached the application after
        // such a click, before the manager moved the focus, is no sign the user is here and does
        // not date it. A request that names no press is dated with the user's last moment here.
        xcb_timestamp_t time = m_userHereAt;
        if (request.asOf != XCB_CURRENT_TIME) {
            time = request.asOf;
            if (m_namedOursAt != XCB_CURRENT_TIME && qint32(m_namedOursAt - time) > 0)
                time = m_namedOursAt;
        }
        xcb_connection_t *c = m_x11->connection();
        const auto id = xcb_window_t(request.window->winId());
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, time);
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
        const xcb_window_t now = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
        qCDebug(lcActiveWindow) << "keyboard for" << id << "as of" << time << "is with" << now;
        if (now == id) {
            request.window->raise();
            request.done(true);
        } else if (!isOurs(now)) {
            request.done(false);
        } else if (!request.retried) {
            // Another window of ours has it, given by the window manager after the user's last
            // press here: the manager's word that it did so, due any moment, dates the next try.
            request.retried = true;
            m_keyboardWanted.push_back(std::move(request));
            QTimer::singleShot(keyboardRetryMs, this, &X11ActiveWindowSource::offerKeyboard);
        } else {
            request.window->requestActivate();
            request.done(true);
        }
    }
}

void X11ActiveWindowSource::bringIntoSight(QWindow &window)
{
    // The toolkit's own request is dated with the last event it saw, which a global shortcut's press
    // never is, and is held back while the window is unmapped: a window manager that hid the window
    // then never hears it. This one goes to the manager in any case, dated with the user's press.
    if (!m_x11 || m_x11->isBroken() || !window.handle())
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.winId());
    event.type = m_x11->atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1; // asked by the application
    event.data.data32[1] = m_userHereAt;
    event.data.data32[2] = XCB_WINDOW_NONE;
    xcb_connection_t *c = m_x11->connection();
    xcb_send_event(c, false, m_x11->root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    qCDebug(lcActiveWindow) << "asked to bring" << event.window << "into sight as of" << m_userHereAt;
}

DesktopWindow X11ActiveWindowSource::activeWindow() const
{
    if (!m_x11)
        return {};
    const auto id = firstWindowIn(m_x11->property(m_x11->root(), m_x11->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW));
    if (!id || *id == XCB_WINDOW_NONE)
        return {};
    return describe(*id);
}

QList<DesktopWindow> X11ActiveWindowSource::windowsFrontToBack() const
{
    QList<DesktopWindow> result;
    if (!m_x11)
        return result;
    const auto bytes = m_x11->property(m_x11->root(), m_x11->atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW,
                                       4 * 1024);
    if (!bytes)
        return result;
    const auto *ids = reinterpret_cast<const quint32 *>(bytes->constData());
    const int count = int(bytes->size() / sizeof(quint32));
    // The list runs from bottom to top.
    for (int i = count - 1; i >= 0; --i)
        result.append(describe(ids[i]));
    return result;
}

DesktopWindow X11ActiveWindowSource::describe(xcb_window_t window) const
{
    DesktopWindow result;
    if (!m_x11 || window == XCB_WINDOW_NONE)
        return result;
    result.id = window;
    if (const auto wmClass = m_x11->property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        // "instance\0class\0"
        const QList<QByteArray> parts = wmClass->split('\0');
        result.instanceName = QString::fromLocal8Bit(parts.value(0));
        result.className = QString::fromLocal8Bit(parts.value(1));
    }
    const xcb_atom_t utf8 = m_x11->atom("UTF8_STRING");
    if (const auto name = m_x11->property(window, m_x11->atom("_NET_WM_NAME"), utf8))
        result.title = QString::fromUtf8(*name);
    else if (const auto legacy = m_x11->property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY))
        result.title = QString::fromLocal8Bit(*legacy);
    if (const auto path = m_x11->property(window, m_x11->atom("_GTK_WINDOW_OBJECT_PATH"), utf8))
        result.objectPath = QString::fromUtf8(*path);
    qCDebug(lcActiveWindow) << "window" << window << result.instanceName << result.className;
    return result;
}

} // namespace quillane
