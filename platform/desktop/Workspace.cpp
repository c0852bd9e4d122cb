/*
 * Carries out the Workspace interface with desktop services: open() hands the file to Qt's URL
 * opener, and reveal() makes an asynchronous D-Bus call to the file manager. That call's outcome
 * arrives later through the event loop, where an error falls back to opening the containing
 * folder, so the caller of reveal() learns nothing of it.
 */
#include "platform/desktop/Workspace.h"

#include "platform/core/Logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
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
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs and a startup id; percent-encoding keeps names with
        // spaces or non-ASCII letters valid.
        call << QStringList{file.toString(QUrl::FullyEncoded)} << QUuid::createUuid().toString(QUuid::WithoutBraces);
        // A file manager started for this can take a while; nothing waits for it.
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 10000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [file](QDBusPendingCallWatcher *w) {
            // The watcher has no parent, so it must delete itself, on success as well as on error.
            w->deleteLater();
            if (!w->isError())
                return;
            qCInfo(lcWorkspace) << "No file manager selects files; opening the folder instead:" << w->error().name();
            // absolutePath drops the file name: /home/a/notes/x.txt opens /home/a/notes.
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
        });
    }
};

} // namespace

Workspace &Workspace::system()
{
    static DesktopWorkspace workspace;
    return workspace;
}

} // namespace quillane
