/*
 * Makes one process the application on the session bus and takes the requests that other launches
 * send it. claim() exports this object and then asks for the service name, so that whoever finds
 * the name can already call the object; release() gives both back and also runs on destruction.
 * The slots check the size of the text they are given, then pass the request to the matching
 * function in m_handlers. Where that function isn't set, the request is dropped without an error
 * to the caller.
 */
#include "platform/desktop/SingleInstance.h"

#include "platform/core/LocalFileURI.h"

#include <QDBusConnectionInterface>
#include <QLoggingCategory>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcInstance, "com.quillane.SingleInstance", QtInfoMsg)
}

SingleInstanceService::SingleInstanceService(QDBusConnection bus, QString serviceName, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_serviceName(std::move(serviceName))
{
}

SingleInstanceService::~SingleInstanceService()
{
    release();
}

bool SingleInstanceService::claim()
{
    if (!m_bus.isConnected()) {
        qCWarning(lcInstance, "No session bus: running without the single-instance service (%s)",
                  qUtf8Printable(m_bus.lastError().message()));
        return false;
    }
    // After an earlier successful claim() the object is still exported, and its path can't be
    // registered twice. The name is then just asked for again, which succeeds for the process that
    // owns it.
    if (!m_registered) {
        m_registered = m_bus.registerObject(QString::fromLatin1(kObjectPath), this,
                                            QDBusConnection::ExportScriptableSlots);
        if (!m_registered) {
            qCWarning(lcInstance, "Could not offer the single-instance object: %s",
                      qUtf8Printable(m_bus.lastError().message()));
            return false;
        }
    }
    // Not queued: when another process has the name, that one is the application.
    const auto reply = m_bus.interface()->registerService(m_serviceName, QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return true;
    // Without the name the object is withdrawn too. The cleared flag lets a later claim() start
    // afresh and keeps release() from giving up a name this process never got.
    m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    m_registered = false;
    return false;
}

void SingleInstanceService::release()
{
    // Between calls the flag stands for the object and the name together, so this does nothing
    // after a failed claim() or a second release().
    if (!m_registered)
        return;
    m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    m_bus.unregisterService(m_serviceName);
    m_registered = false;
}

void SingleInstanceService::HandleURL(const QString &url)
{
    if (url.size() > kMaxTextLength) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("URL too long"));
        return;
    }
    qCInfo(lcInstance, "Another launch forwarded a link");
    if (m_handlers.handleURL)
        m_handlers.handleURL(url);
}

void SingleInstanceService::Reopen()
{
    qCInfo(lcInstance, "Another launch asked to reopen");
    if (m_handlers.reopen)
        m_handlers.reopen();
}

void SingleInstanceService::NewNoteForItems(const QStringList &paths)
{
    if (paths.size() > kMaxItems) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Too many items"));
        return;
    }
    // The whole list is checked before any item is used: one path over the limit refuses the call,
    // and the handler sees none of it.
    for (const QString &path : paths) {
        if (path.size() > kMaxTextLength) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Path too long"));
            return;
        }
    }
    qCInfo(lcInstance, "Another launch forwarded %lld item(s) for a note", qlonglong(paths.size()));
    if (!m_handlers.newNoteForItems)
        return;
    QStringList local;
    for (const QString &item : paths) {
        // An item that names no usable local path is left out silently, so of three items the
        // handler may get two, or an empty list if none is usable.
        if (const auto path = localPathOfItem(item))
            local.append(*path);
    }
    // The handler gives back nothing on success, or a text that goes to the calling process as the
    // error.
    if (const auto error = m_handlers.newNoteForItems(local))
        sendErrorReply(QDBusError::InvalidArgs, *error);
}

void SingleInstanceService::ReportFolderNameRefused()
{
    qCInfo(lcInstance, "Another launch refused a folder for its name");
    if (m_handlers.folderNameRefused)
        m_handlers.folderNameRefused();
}

std::optional<QString> SingleInstanceService::localPathOfItem(const QString &item)
{
    if (!item.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return item;
    // Read as a launch reads its own: QUrl would keep "localhost" in the path ("//localhost/...").
    // A path that can't be carried as text would name another item (U+FFFD for its bytes) or a
    // shorter one (cut at a NUL): it is no item.
    const std::optional<std::string> path = LocalFileURI::path(item.toStdString());
    if (!path || !LocalFileURI::isCarriable(*path))
        return std::nullopt;
    return QString::fromStdString(*path);
}

} // namespace quillane
