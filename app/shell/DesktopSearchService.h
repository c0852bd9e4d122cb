#pragma once

#include "Vellumcraft/FileNoteEntity.h"
#include "app/intents/MatterEntity.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace quillane {

// Lets the desktop's own search find saved notes and the user's matters: a GNOME Shell search
// provider (org.gnome.Shell.SearchProvider2) and a KRunner runner (org.kde.krunner1), both answered
// from the application's index on the application's bus name, matters first. Choosing a result
// continues in the application, which opens the note, or the note panel for the matter.
//
// Anything on the session bus may call, with anything: only the first few words of a request are
// read, the index is asked off the main thread and the answer goes back when it comes, so no
// request holds up the application.
class DesktopSearchService : public QDBusVirtualObject
{
    Q_OBJECT

public:
    static constexpr const char *objectPath = "/com/quillane/Quillane/Search";
    // What a request is read as: its first words, each cut to a length, each once.
    static constexpr int maxWords = 16;
    static constexpr int maxWordLength = 256;
    // GNOME Shell lists five results of a provider; more are never looked at.
    static constexpr int gnomeShellResults = 5;
    // KRunner mixes every runner's matches into one list, of which the top ten or so are seen.
    static constexpr int runnerResults = 10;

    template <typename T>
    using Answer = std::function<void(const QList<T> &)>;

    struct Environment
    {
        // The indexed notes that hold every word, best match first, at most `limit`. Returns at
        // once; `done` may run on any thread.
        std::function<void(const QString &text, int limit, Answer<FileNoteEntity> done)> search;
        // Opens the note with that identifier (its path), when it is one. Returns at once.
        std::function<void(const QString &identifier)> activate;
        // The indexed matters whose name holds every word, like `search`; without it only notes are
        // offered.
        std::function<void(const QString &text, int limit, Answer<MatterEntity> done)> searchMatters;
        // The indexed matter stored under an identifier, or nothing. Returns at once; `done` may
        // run on any thread.
        std::function<void(const QString &identifier, std::function<void(const std::optional<MatterEntity> &)> done)>
            findMatter;
        // Opens the note panel for a matter's folder, by the road every new note takes.
        std::function<void(const QUrl &folder)> openMatter;
        // The user asked for more results than the desktop shows.
        std::function<void(const QStringList &terms)> launchSearch;
    };

    explicit DesktopSearchService(Environment environment, QObject *parent = nullptr);

    // Serves both interfaces at `objectPath` on the connection.
    bool registerOn(QDBusConnection connection);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    // The words a request is read as: the first `maxWords` of the terms, split at white space,
    // each cut to `maxWordLength` characters, without words of punctuation alone and without
    // repeats (whatever their case). Only as much of the terms is read as these words need.
    static QStringList searchWords(const QStringList &terms);
    static QStringList searchWords(const QString &query);

    // One result as the desktop shows it.
    struct Result
    {
        QString identifier;
        QString name;
        QString description;
        QString iconName;
    };

private:
    // Finds the results for the words off the main thread; `send` replies with them, on the main
    // thread, once they are known.
    void findThenReply(const QDBusMessage &message, const QDBusConnection &connection, const QStringList &words,
                       int limit, std::function<QList<QVariant>(const QList<Result> &)> send);
    void remember(const QList<Result> &results);

    Environment m_environment;
    // What was reported last is what the desktop may ask to describe next.
    QHash<QString, Result> m_reported;
};

} // namespace quillane
