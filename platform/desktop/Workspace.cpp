#include "platform/desktop/Workspace.h"

#include "platform/core/Logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcWorkspace, "com.quillane.Workspace")

class DesktopWorkspace final : public Workspace
{
public:
    bool open(const QUrl &file) override
    {
        const bool opened = QDesktopServices::openUrl(file);
        if (!opened)
            qCWarning(lcWorkspace) << "No application opened" << logging::privatePath(file.toLocalFile());
        return opened;
    }

    void reveal(const QUrl &file) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                           QStringLiteral("/org/freedesktop/FileManager1"),
                                                           QStringLiteral("org.freedesktop.FileManager1"),
                                                           QStringLiteral("ShowItems"));
        call << QStringList{file.toString(QUrl::FullyEncoded)} << QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
        qCInfo(lcWorkspace) << "No file manager selects files; opening the folder instead:" << reply.errorName();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
    }
};

} // namespace

Workspace &Workspace::system()
{
    static DesktopWorkspace workspace;
    return workspace;
}

} // namespace quillane
