#pragma once

#include "app/settings/ParsingPattern.h"
#include "app/storage/MatterCandidates.h"
#include "app/storage/MatterSearchResult.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quillane {

class ActiveWindowSource;
class PreferenceStore;

// The state of the matter folder picker, free of widgets: the search of the matters folder by
// number or name, the folder the file manager last showed, and the recently used matter folders.
// The matters folder is listed once per picker, off the main thread; later searches filter that
// list. A search overtaken by a newer query never shows its results.
class FolderPickerModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    static constexpr int searchDelayMs = 150;
    static constexpr int maxResults = 50;
    static constexpr int maxRecentFolders = 5;

    // What the picker reads of the rest of the application. Tests replace the listing, the worker
    // and the delay so that they never wait.
    struct Environment
    {
        std::function<QString()> mattersFolderPath;
        std::function<ParsingPattern::PatternType()> patternType;
        PreferenceStore *defaults = nullptr;
        // Lists every candidate matter folder under the matters folder (slow: runs off the main thread).
        std::function<QList<MatterSearchResult>(const QUrl &, ParsingPattern::PatternType)> listCandidates;
        // Whether the matters folder is there to be listed (slow: runs off the main thread); absent:
        // it always is.
        std::function<bool(const QUrl &)> isReachable;
        // Tells `answer` on the main thread, unless `context` is gone by then, whether a remembered
        // folder is there. One on a share that doesn't answer tells late, or never. Absent: no
        // recent folder is offered.
        std::function<void(const QUrl &folder, QObject *context, std::function<void(bool)> answer)> lookForFolder;
        // Runs a task on a worker thread.
        std::function<void(std::function<void()>)> runInBackground;
        // Runs a task on the main thread after a delay, unless `context` is gone by then.
        std::function<void(int delayMs, QObject *context, std::function<void()>)> schedule;
        // The window the window manager counts as active. The picker's window leaves the screen
        // only once the manager has made another window active; absent: at once.
        ActiveWindowSource *windows = nullptr;

        // The real matter search, a thread of its own for each task, Qt's single-shot timers and the
        // window system's active window.
        static Environment standard(std::function<QString()> mattersFolderPath,
                                    std::function<ParsingPattern::PatternType()> patternType,
                                    PreferenceStore &defaults);
    };

    // What the middle of the picker shows.
    enum class Middle { sections, searching, results, noResults };

    FolderPickerModel(std::optional<QUrl> suggestedFolder, Environment environment, QObject *parent = nullptr);
    ~FolderPickerModel() override;

    ParsingPattern::PatternType patternType() const { return m_environment.patternType(); }
    QString windowTitle() const;
    QString introduction() const;
    QString searchPlaceholder() const;
    QString searchAccessibleName() const;
    QString noMattersFolderHint() const;
    // What the picker says when a search finds nothing, or when the matters folder can't be reached.
    QString noResultsText() const;
    QString unreachableText() const;
    bool isMattersFolderReachable() const { return m_mattersFolderReachable; }
    QString recentHeading() const;
    QString openPanelMessage() const;
    // What the picker says while the folder picked takes long to open.
    QString waitingText(const QUrl &folder) const;
    // What the picker says while it keeps the keys typed for a folder whose note can't open: `why`,
    // then where they are kept.
    QString keepingText(const QString &why, const QUrl &folder) const;
    QString resultAccessibleName(const MatterSearchResult &result) const;
    QString folderTitle(const QUrl &folder) const;

    const std::optional<QUrl> &suggestedFolder() const { return m_suggestedFolder; }
    // The file manager named its folder after the picker opened: it is offered first from now on.
    void suggest(const QUrl &folder);
    // The recent folders that exist, newest first, without the suggested folder.
    QList<QUrl> visibleRecentFolders() const;
    const QList<MatterSearchResult> &results() const { return m_results; }
    bool hasMattersFolder() const { return !m_environment.mattersFolderPath().isEmpty(); }
    // The matters folder as it will be searched; empty when none is set.
    QString mattersFolderPath() const { return m_environment.mattersFolderPath(); }
    Middle middle() const;

    QString query() const { return m_query; }
    void setQuery(const QString &query);

    // Runs each time the picker is shown: looks for the remembered folders that still exist, each
    // on its own (they may be on a share that doesn't answer); `recentFoldersChanged` tells each
    // answer that changes the rows.
    void loadRecentFolders();
    // Runs each time the picker is shown: finds out, off the main thread, whether the matters folder
    // can be reached, so that an offline one is said before the user types.
    void checkMattersFolder();
    // Runs when the picker leaves the screen.
    void cancelSearch();

    // Remembers the folder as a recent matter folder and reports it.
    void select(const QUrl &folder);
    // Return in the search field: the first result of the query as it stands, when there is one. A
    // search still waiting for a pause in the typing runs at once, and its first result is taken
    // when it arrives.
    void submitFirstResult();
    void cancel();

signals:
    void queryChanged();
    void resultsChanged();
    void recentFoldersChanged();
    void suggestedFolderChanged();
    void mattersFolderReachabilityChanged();
    void selected(const QUrl &folder);
    void cancelled();
    // Return was pressed before its query's results were in: they are on their way, and the first
    // one is taken when it comes.
    void submitPending();
    // The results a pending Return waited for came with nothing to take.
    void submitUnanswered();

private:
    void startSearch(const QString &trimmedQuery);
    void runSearch(quint64 generation, const QString &trimmedQuery);
    void searchFinished(quint64 generation, quint64 check, bool reachable, MatterCandidates candidates,
                        QList<MatterSearchResult> results);
    // Takes the answer of a reachability check unless a later check has answered; true when the
    // answer changed.
    bool noteReachability(quint64 check, bool reachable);
    // Takes the answer of the look for the remembered folder at `index`.
    void recentFolderAnswered(qsizetype index, bool there);

    std::optional<QUrl> m_suggestedFolder;
    Environment m_environment;
    QList<QUrl> m_recentFolders;
    // The remembered folders of the latest load, newest first, and what each look has told so far.
    QList<QUrl> m_rememberedFolders;
    QList<std::optional<bool>> m_rememberedThere;
    QString m_query;
    QList<MatterSearchResult> m_results;
    std::optional<MatterCandidates> m_candidates;
    bool m_mattersFolderReachable = true;
    // Each query change starts a new generation; work of an older one is dropped.
    quint64 m_searchGeneration = 0;
    // The latest generation whose search has started, and the one whose results are on show.
    quint64 m_runningGeneration = 0;
    quint64 m_resultsGeneration = 0;
    // The generation whose first result a Return waits for; 0 when none does.
    quint64 m_submitGeneration = 0;
    // Reachability checks are numbered as they start, so a slow early one can't undo a later one.
    quint64 m_reachabilityChecks = 0;
    quint64 m_recentFolderLoads = 0;
    quint64 m_reachabilityApplied = 0;
};

} // namespace quillane
