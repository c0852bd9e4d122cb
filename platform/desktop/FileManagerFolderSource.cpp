/*
 * Asks the file manager over the session bus which locations its windows show, and turns the reply
 * into a map. A lookup makes two blocking calls in a fixed order: first whether the service name
 * has an owner, then the property itself. fromDBusValue unpacks the reply without touching the
 * bus. A failure at any step gives an absent result, which differs from an empty map: that one
 * means the file manager answered and listed no window.
 */
#include "platform/desktop/FileManagerFolderSource.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcFolderSource, "com.quillane.FileManagerFolderSource", QtInfoMsg)

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kObjectPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");
const QString kProperty = QStringLiteral("OpenWindowsWithLocations");
} // namespace

FileManager1FolderSource::FileManager1FolderSource(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

std::optional<FileManagerFolderSource::WindowLocations> FileManager1FolderSource::openWindowLocations() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;

    // Asking a name that nobody owns would start the file manager through bus activation; a lookup
    // must never open windows, so only a running owner is asked.
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(kBusService, QStringLiteral("/org/freedesktop/DBus"),
                                                           kBusService, QStringLiteral("NameHasOwner"));
    hasOwner << m_service;
    // The timeout applies to each call separately, so with the default of 1000 ms a lookup can
    // block for about two seconds.
    const QDBusMessage ownerReply = bus.call(hasOwner, QDBus::Block, m_timeoutMs);
    // value(0) of an empty argument list is an invalid QVariant, which reads as false and so
    // counts as "no owner".
    if (ownerReply.type() != QDBusMessage::ReplyMessage || ownerReply.arguments().value(0).toBool() != true)
        return std::nullopt;

    QDBusMessage get = QDBusMessage::createMethodCall(
        m_service, kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // The owner may quit between the two calls; without this flag the bus could then start the
    // service after all.
    get.setAutoStartService(false);
    get << kInterface << kProperty;
    const QDBusMessage reply = bus.call(get, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // Other file managers own the name without offering the property; that is no fault.
        qCDebug(lcFolderSource, "No window locations from the file manager: %s", qUtf8Printable(reply.errorName()));
        return std::nullopt;
    }
    auto locations = fromDBusValue(reply.arguments().value(0));
    if (!locations)
        qCWarning(lcFolderSource, "The file manager's window locations are not in the expected form; ignored");
    return locations;
}

std::optional<FileManagerFolderSource::WindowLocations> FileManager1FolderSource::fromDBusValue(const QVariant &value)
{
    QVariant inner = value;
    // Properties.Get wraps its result in a variant, which is taken off here; a value passed
    // without that wrapper goes straight on to the next check.
    if (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    if (inner.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    // The const matters: on a non-const QDBusArgument, beginMapEntry and endMapEntry would pick
    // the overloads that write.
    const QDBusArgument arg = qvariant_cast<QDBusArgument>(inner);
    // Checked before anything is extracted, because the loop below reads string and string list
    // pairs without testing their types.
    if (arg.currentSignature() != QLatin1String("a{sas}"))
        return std::nullopt;

    WindowLocations result;
    arg.beginMap();
    while (!arg.atEnd()) {
        QString window;
        QStringList locations;
        arg.beginMapEntry();
        arg >> window >> locations;
        arg.endMapEntry();
        result.insert(window, locations);
    }
    arg.endMap();
    return result;
}

} // namespace quillane
