#pragma once

#include "Vellumcraft/FileNoteEntity.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace quillane {

// Lets the desktop's own search find saved notes: a GNOME Shell search provider
// (org.gnome.Shell.SearchProvider2) and a KRunner runner (org.kde.krunner1), both answered from
// the application's note index on the application's bus name. Choosing a result continues in the
// application, which opens the note.
class DesktopSearchService : public QDBusVirtualObject
{
    Q_OBJECT

public:
    static constexpr const char *objectPath = "/com/quillane/Quillane/Search";
    static constexpr int maxResults = 20;

    struct Environment
    {
        // The indexed notes that hold every word, best match first.
        std::function<QList<FileNoteEntity>(const QString &text)> search;
        // Opens the note with that identifier (its path); false when not handled.
        std::function<bool(const QString &identifier)> activate;
        // The user asked for more results than the desktop shows.
        std::function<void(const QStringList &terms)> launchSearch;
    };

    explicit DesktopSearchService(Environment environment, QObject *parent = nullptr);

    // Serves both interfaces at `objectPath` on the connection.
    bool registerOn(QDBusConnection connection);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    // The identifiers (note paths) of the notes that match the words.
    QStringList resultIdentifiers(const QStringList &terms);

private:
    Environment m_environment;
    QHash<QString, FileNoteEntity> m_reported;
};

} // namespace quillane
