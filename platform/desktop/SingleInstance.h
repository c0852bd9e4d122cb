#pragma once

#include "platform/desktop/SingleInstanceAddress.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillane {

// The one running application. It owns the session-bus name "com.quillane.Quillane" and offers, on
// "/com/quillane/Quillane", the interface "com.quillane.Quillane":
//   HandleURL(s url)              a "quillane" link opened anywhere
//   Reopen()                      the application was launched again without anything to open
//   NewNoteForItems(as items)     "start a note for these items", each a path or a file URI
//                                 (percent-encoded, this computer's); fails with "No folder
//                                 selected" when the list holds no usable folder
//   ReportFolderNameRefused()     a launch refused its folder for a line break or another control
//                                 character in its name; the name itself can't be carried whole
// A later launch calls it through SingleInstanceClient. Every caller is another program of the same
// user; what it sends is checked by the handlers as any outside input would be. A call with other
// argument types gets a D-Bus error.
class SingleInstanceService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quillane.Quillane")
public:
    static constexpr const char *kServiceName = SingleInstanceAddress::kServiceName;
    static constexpr const char *kObjectPath = SingleInstanceAddress::kObjectPath;
    static constexpr const char *kInterface = SingleInstanceAddress::kInterface;
    static constexpr int kMaxItems = 256;
    static constexpr int kMaxTextLength = 64 * 1024;

    struct Handlers
    {
        std::function<void(const QString &url)> handleURL;
        std::function<void()> reopen;
        // The error text for the caller, or nothing when the items were taken.
        std::function<std::optional<QString>(const QStringList &paths)> newNoteForItems;
        std::function<void()> folderNameRefused;
    };

    explicit SingleInstanceService(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QString serviceName = QString::fromLatin1(kServiceName), QObject *parent = nullptr);
    ~SingleInstanceService() override;

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

    // Offers the object and asks for the name without waiting in line: true when this process is now
    // the running instance. False when another process owns the name (or the bus can't be reached;
    // `busAvailable` tells the two apart).
    bool claim();
    bool busAvailable() const { return m_bus.isConnected(); }
    void release();

    // The path an item names: a path as it is, a file URI of this computer percent-decoded; nothing
    // for a file URI that names another host or is malformed. The handlers check the path.
    static std::optional<QString> localPathOfItem(const QString &item);

public slots:
    Q_SCRIPTABLE void HandleURL(const QString &url);
    Q_SCRIPTABLE void Reopen();
    Q_SCRIPTABLE void NewNoteForItems(const QStringList &paths);
    Q_SCRIPTABLE void ReportFolderNameRefused();

private:
    QDBusConnection m_bus;
    QString m_serviceName;
    Handlers m_handlers;
    bool m_registered = false;
};

} // namespace quillane
