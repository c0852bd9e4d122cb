#include "platform/desktop/DistributedNotificationSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcNotify, "com.quillane.DistributedNotification", QtInfoMsg)

// One registration: the bus calls its slot, which runs the action on the object's thread.
class SignalReceiver final : public QObject
{
    Q_OBJECT
public:
    SignalReceiver(DistributedNotificationCenter::SignalAddress address, std::function<void()> action)
        : m_address(std::move(address)), m_action(std::move(action))
    {
    }

    bool connectToBus()
    {
        // An empty service matches every sender.
        return QDBusConnection::sessionBus().connect(QString(), m_address.path, m_address.interface, m_address.member,
                                                     this, SLOT(fire()));
    }

    void disconnectFromBus()
    {
        QDBusConnection::sessionBus().disconnect(QString(), m_address.path, m_address.interface, m_address.member, this,
                                                 SLOT(fire()));
    }

public slots:
    void fire()
    {
        if (m_action)
            m_action();
    }

private:
    DistributedNotificationCenter::SignalAddress m_address;
    std::function<void()> m_action;
};

} // namespace

DistributedNotificationSessionBus::~DistributedNotificationSessionBus()
{
    // Receivers are children of their contexts; the shared centre outlives most of them, and those
    // still alive at exit go with their parents.
}

bool DistributedNotificationSessionBus::post(const QString &name)
{
    const SignalAddress address = signalAddress(name);
    if (address.member.isEmpty()) {
        qCWarning(lcNotify, "Refusing to post invalid notification name %s", qUtf8Printable(name));
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcNotify, "Session bus unavailable: %s", qUtf8Printable(bus.lastError().message()));
        return false;
    }
    if (!bus.send(QDBusMessage::createSignal(address.path, address.interface, address.member)))
        return false;
    // Sending only queues the signal on Qt's bus thread, and a program that posts and then ends (the
    // file-manager helper) could end before it is written: on a busy machine the application then
    // never heard of the request. A call on the same connection is answered only after everything
    // sent before it has reached the bus.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    return bus.call(ping, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

DistributedNotificationCenter::ObserverToken
DistributedNotificationSessionBus::addObserver(const QString &name, QObject *context, std::function<void()> action)
{
    const SignalAddress address = signalAddress(name);
    if (address.member.isEmpty() || !context)
        return 0;
    auto *receiver = new SignalReceiver(address, std::move(action));
    receiver->moveToThread(context->thread());
    receiver->setParent(context);
    if (!receiver->connectToBus()) {
        qCWarning(lcNotify, "Could not listen for %s: %s", qUtf8Printable(name),
                  qUtf8Printable(QDBusConnection::sessionBus().lastError().message()));
        delete receiver;
        return 0;
    }
    QMutexLocker lock(&m_mutex);
    const ObserverToken token = m_nextToken++;
    m_receivers.insert(token, receiver);
    return token;
}

void DistributedNotificationSessionBus::removeObserver(ObserverToken token)
{
    QPointer<QObject> receiver;
    {
        QMutexLocker lock(&m_mutex);
        receiver = m_receivers.take(token);
    }
    if (auto *r = qobject_cast<SignalReceiver *>(receiver.data())) {
        r->disconnectFromBus();
        r->deleteLater();
    }
}

} // namespace quillane

#include "DistributedNotificationSessionBus.moc"
