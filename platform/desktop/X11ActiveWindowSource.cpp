#include "platform/desktop/X11ActiveWindowSource.h"

#include "platform/desktop/X11Connection.h"

#include <QLoggingCategory>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcActiveWindow, "com.quillane.ActiveWindow", QtInfoMsg)

std::optional<quint32> firstWindowIn(const std::optional<QByteArray> &bytes)
{
    if (!bytes || bytes->size() < int(sizeof(quint32)))
        return std::nullopt;
    return *reinterpret_cast<const quint32 *>(bytes->constData());
}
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
}

X11ActiveWindowSource::~X11ActiveWindowSource()
{
    if (m_x11 && m_listener)
        m_x11->removeListener(m_listener);
}

bool X11ActiveWindowSource::onEvent(const xcb_generic_event_t *event)
{
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (notify->window != m_x11->root() || notify->atom != m_x11->atom("_NET_ACTIVE_WINDOW"))
        return false;
    const DesktopWindow window = activeWindow();
    if (window.id != m_lastActive) {
        m_lastActive = window.id;
        emit activeWindowChanged(window);
    }
    return false; // Qt follows root properties too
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
