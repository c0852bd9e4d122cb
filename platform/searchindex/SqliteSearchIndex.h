#pragma once

#include "platform/searchindex/SearchIndex.h"

#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;

namespace quillane {

class Clock;

// The search index in a SQLite database with an FTS5 table over title and text. Every operation
// runs on one worker thread of its own, one at a time, in submission order. The folder is made 0700
// and the database 0600: the index holds the full text of confidential notes, and the words of a
// removed note (and the old words of one stored again with others) are wiped from the file, not
// merely unlinked: its row at once, its words in the full-text segments by merge steps that run on
// the worker between operations until every segment is merged (one step with the removal, which on
// a small index is all of it; a merge cut short by the end of the process goes on when the file is
// next opened). A file in the first layout is moved to the current one when it is opened, keeping
// every item. Only a file that is not an index of ours is started afresh: not a plain file (a FIFO
// is never opened), not a database, a damaged one, one whose objects are not exactly those of one of
// this index's layouts, or one whose full-text data fails the check run once, on the worker, after
// it is opened; a file laid out by this index is never taken for one. It is set aside beside the new
// one and the owner is told to submit its items again; of the copies set aside the newest three are
// kept and older ones removed, as the log says. One that is busy or can't be opened for now is tried
// again by the next operation, and nothing is moved.
class SqliteSearchIndex final : public SearchIndex
{
public:
    // $XDG_DATA_HOME/quillane/search-index.sqlite
    static QString defaultPath();

    // `busyTimeout`: how long an operation waits for another connection that
    // holds the database.
    explicit SqliteSearchIndex(const QString &databasePath = defaultPath(), Clock *clock = nullptr,
                               std::chrono::milliseconds busyTimeout = std::chrono::seconds(2));
    ~SqliteSearchIndex() override; // finishes the submitted work first

    void indexItems(const QList<SearchableItem> &items, Completion done) override;
    void deleteItems(const QStringList &identifiers, Completion done) override;
    void deleteAllItems(Completion done) override;
    QList<SearchableItem> search(const QString &domainIdentifier, const QString &text, int limit) override;
    std::optional<SearchableItem> item(const QString &identifier) override;
    void searchLater(const QString &domainIdentifier, const QString &text, int limit, SearchCompletion done) override;
    void itemLater(const QString &identifier, ItemCompletion done) override;

    // Runs on the worker when the file was set aside and a new, empty one begun:
    // what the index should hold must be submitted again. Set after that
    // happened, it runs at once.
    void setStartedAfreshHandler(std::function<void()> handler);

    // Turns user text into an FTS5 query of quoted words (public for its tests).
    static QString ftsQuery(const QString &text);

private:
    struct Database;
    void submit(std::function<void()> work);
    void continueUpkeep();
    void startedAfresh();
    template <typename T>
    T runBlocking(std::function<T()> work);

    std::unique_ptr<Database> m_db; // touched on the worker thread only
    bool m_mergeQueued = false;     // likewise
    bool m_checkQueued = false;     // likewise
    std::atomic<bool> m_stopping = false;
    std::mutex m_handlerLock;
    std::function<void()> m_startedAfreshHandler; // guarded by m_handlerLock
    bool m_startedAfreshUnheard = false;          // likewise
    QThreadPool m_worker;
};

} // namespace quillane
