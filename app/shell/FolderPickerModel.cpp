#include "app/shell/FolderPickerModel.h"

#include "Vellumcraft/TextUtils.h"
#include "app/settings/FolderTerm.h"
#include "app/storage/MatterFolderSearch.h"
#include "app/storage/RecentMatterFolders.h"
#include "platform/core/FileSystem.h"
#include "platform/core/RunInBackground.h"
#include "platform/core/VisibleText.h"
#include "platform/desktop/X11ActiveWindowSource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <thread>

namespace quillane {

FolderPickerModel::Environment
FolderPickerModel::Environment::standard(std::function<QString()> mattersFolderPath,
                                         std::function<ParsingPattern::PatternType()> patternType,
                                         PreferenceStore &defaults)
{
    Environment environment;
    environment.mattersFolderPath = std::move(mattersFolderPath);
    environment.patternType = std::move(patternType);
    environment.defaults = &defaults;
    environment.listCandidates = [](const QUrl &root, ParsingPattern::PatternType pattern) {
        return MatterFolderSearch::search(root, pattern);
    };
    environment.isReachable = [](const QUrl &root) { return QFileInfo(root.toLocalFile()).isDir(); };
    // A look a share holds keeps its thread; the next picker's look for that folder waits for it
    // rather than taking another, and one that gets no thread leaves the row out.
    environment.lookForFolder = [](const QUrl &folder, QObject *context, std::function<void(bool)> answer) {
        const QString path = folder.toLocalFile();
        runOnOwnThread(
            OwnThreadRunner::Key{QStringLiteral("recent matter folder"), path},
            [path] { return QFileInfo(path).isDir(); }, context, std::move(answer), false);
    };
    // The matters folder may be on a share that stops answering, and its look-up then never ends:
    // on a thread of its own, which the quit doesn't wait for as it waits for the shared pool's.
    environment.runInBackground = [](std::function<void()> task) { std::thread(std::move(task)).detach(); };
    environment.schedule = [](int delayMs, QObject *context, std::function<void()> task) {
        QTimer::singleShot(delayMs, context, std::move(task));
    };
    // Shared by every picker: it follows a property of the root window for as long as it lives.
    static X11ActiveWindowSource *windows = new X11ActiveWindowSource;
    environment.windows = windows;
    return environment;
}

FolderPickerModel::FolderPickerModel(std::optional<QUrl> suggestedFolder, Environment environment, QObject *parent)
    : QObject(parent), m_suggestedFolder(std::move(suggestedFolder)), m_environment(std::move(environment))
{
}

FolderPickerModel::~FolderPickerModel() = default;

void FolderPickerModel::suggest(const QUrl &folder)
{
    if (m_suggestedFolder == folder)
        return;
    m_suggestedFolder = folder;
    emit suggestedFolderChanged();
}

QString FolderPickerModel::windowTitle() const
{
    return tr("Select %1 Folder").arg(FolderTerm::singular(patternType()));
}

QString FolderPickerModel::introduction() const
{
    return tr("Choose the %1 for this file note.", "Folder picker introduction")
        .arg(FolderTerm::singular(patternType()).toLower());
}

QString FolderPickerModel::searchPlaceholder() const
{
    return tr("Search %1 by number or name", "Folder picker search placeholder")
        .arg(FolderTerm::plural(patternType()).toLower());
}

QString FolderPickerModel::searchAccessibleName() const
{
    return tr("Search %1", "Folder picker search field, spoken").arg(FolderTerm::plural(patternType()).toLower());
}

QString FolderPickerModel::noMattersFolderHint() const
{
    return tr("Set your %1 folder in Settings › Filing to search it here.", "Folder picker without a matters folder")
        .arg(FolderTerm::plural(patternType()).toLower());
}

QString FolderPickerModel::noResultsText() const
{
    // An unplugged drive or a share that is offline lists nothing: that is not "no match".
    if (!m_mattersFolderReachable)
        return unreachableText();
    return tr("No %1 folders match “%2”.", "Folder picker without results")
        .arg(FolderTerm::singular(patternType()).toLower(), m_query);
}

QString FolderPickerModel::unreachableText() const
{
    return tr("Quillane can't reach your %1 folder (%2). It may be disconnected or moved: "
              "reconnect it, or choose it again in Settings › Filing.",
              "Folder picker when the matters folder is offline")
        .arg(FolderTerm::plural(patternType()).toLower(), mattersFolderPath());
}

QString FolderPickerModel::recentHeading() const
{
    return tr("Recent %1").arg(FolderTerm::plural(patternType()));
}

QString FolderPickerModel::openPanelMessage() const
{
    return tr("Select a %1 folder").arg(FolderTerm::singular(patternType()).toLower());
}

QString FolderPickerModel::waitingText(const QUrl &folder) const
{
    return tr("Waiting for %1 to answer. What you type is kept, and goes into the note when it opens.",
              "Folder picker while a picked folder is slow to open; %1 is the folder's name")
        .arg(folderTitle(folder));
}

QString FolderPickerModel::keepingText(const QString &why, const QUrl &folder) const
{
    return why + QLatin1Char(' ')
           + tr("What you type is kept as a draft for %1.",
                "Folder picker when the note for a picked folder can't open; %1 is the folder's name")
                 .arg(folderTitle(folder));
}

QString FolderPickerModel::resultAccessibleName(const MatterSearchResult &result) const
{
    return FolderTerm::singular(patternType()) + QStringLiteral(": ") + VisibleText::of(result.displayName());
}

QString FolderPickerModel::folderTitle(const QUrl &folder) const
{
    return VisibleText::of(MatterFolderSearch::folderDisplayName(folder, patternType()));
}

QList<QUrl> FolderPickerModel::visibleRecentFolders() const
{
    if (!m_suggestedFolder)
        return m_recentFolders;
    const QString suggested = standardizedPath(*m_suggestedFolder);
    QList<QUrl> folders;
    for (const QUrl &folder : m_recentFolders) {
        if (standardizedPath(folder) != suggested)
            folders.append(folder);
    }
    return folders;
}

FolderPickerModel::Middle FolderPickerModel::middle() const
{
    if (text::trimmedBlanksAndTabs(m_query).isEmpty())
        return Middle::sections;
    if (!m_candidates)
        return m_mattersFolderReachable ? Middle::searching : Middle::noResults;
    return m_results.isEmpty() ? Middle::noResults : Middle::results;
}

void FolderPickerModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();

    ++m_searchGeneration;
    const QString trimmed = text::trimmedBlanksAndTabs(query);
    if (trimmed.isEmpty() || !hasMattersFolder()) {
        if (!m_results.isEmpty()) {
            m_results.clear();
        }
        emit resultsChanged();
        return;
    }
    startSearch(trimmed);
}

void FolderPickerModel::startSearch(const QString &trimmedQuery)
{
    const quint64 generation = m_searchGeneration;
    QPointer<FolderPickerModel> guard(this);

    // The view shows "Searching…" only while no listing exists; later searches keep the old
    // results on screen until their own arrive.
    emit resultsChanged();

    m_environment.schedule(searchDelayMs, this, [guard, generation, trimmedQuery] {
        // A Return may have run this search already, without waiting.
        if (!guard || guard->m_searchGeneration != generation || guard->m_runningGeneration == generation)
            return;
        guard->runSearch(generation, trimmedQuery);
    });
}

void FolderPickerModel::runSearch(quint64 generation, const QString &trimmedQuery)
{
    m_runningGeneration = generation;
    const quint64 check = ++m_reachabilityChecks;
    const QUrl root = QUrl::fromLocalFile(m_environment.mattersFolderPath());
    const ParsingPattern::PatternType pattern = patternType();
    const std::optional<MatterCandidates> cached = m_candidates;
    auto listCandidates = m_environment.listCandidates;
    auto isReachable = m_environment.isReachable;
    QPointer<FolderPickerModel> guard(this);

    m_environment.runInBackground([=] {
        // Asked on every search: the folder may go offline (or come back) while the picker is open.
        const bool reachable = !isReachable || isReachable(root);
        MatterCandidates candidates;
        if (reachable)
            candidates = cached ? *cached : MatterCandidates(listCandidates(root, pattern));
        QStringList words = splitOnWhitespace(trimmedQuery);
        words.removeAll(QString());
        QList<MatterSearchResult> results = candidates.matching(words, maxResults);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, generation, check, reachable, candidates = std::move(candidates),
             results = std::move(results)]() mutable {
                if (guard)
                    guard->searchFinished(generation, check, reachable, std::move(candidates), std::move(results));
            },
            Qt::QueuedConnection);
    });
}

void FolderPickerModel::searchFinished(quint64 generation, quint64 check, bool reachable, MatterCandidates candidates,
                                       QList<MatterSearchResult> results)
{
    const bool reachabilityChanged = noteReachability(check, reachable);
    // A Return pressed for this query takes its first result even when the user has typed on since.
    const std::optional<QUrl> submitted = generation == m_submitGeneration && !results.isEmpty()
                                              ? std::optional<QUrl>(results.first().url)
                                              : std::nullopt;
    const bool unanswered = generation == m_submitGeneration && !submitted;
    if (generation == m_submitGeneration)
        m_submitGeneration = 0;

    if (generation == m_searchGeneration) {
        // An offline folder's empty listing is not kept: the next search lists it again.
        if (reachable)
            m_candidates = std::move(candidates);
        else
            m_candidates.reset();
        m_results = std::move(results);
        m_resultsGeneration = generation;
        emit resultsChanged();
    } else if (reachabilityChanged) {
        emit mattersFolderReachabilityChanged();
    }
    // Last: choosing ends the picker.
    if (submitted)
        select(*submitted);
    else if (unanswered)
        emit submitUnanswered();
}

bool FolderPickerModel::noteReachability(quint64 check, bool reachable)
{
    if (check <= m_reachabilityApplied)
        return false;
    m_reachabilityApplied = check;
    const bool changed = reachable != m_mattersFolderReachable;
    m_mattersFolderReachable = reachable;
    return changed;
}

void FolderPickerModel::checkMattersFolder()
{
    if (!hasMattersFolder() || !m_environment.isReachable)
        return;
    const quint64 check = ++m_reachabilityChecks;
    const QUrl root = QUrl::fromLocalFile(m_environment.mattersFolderPath());
    auto isReachable = m_environment.isReachable;
    QPointer<FolderPickerModel> guard(this);
    m_environment.runInBackground([=] {
        const bool reachable = isReachable(root);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, check, reachable] {
                if (guard && guard->noteReachability(check, reachable))
                    emit guard->mattersFolderReachabilityChanged();
            },
            Qt::QueuedConnection);
    });
}

void FolderPickerModel::loadRecentFolders()
{
    if (!m_environment.defaults || !m_environment.lookForFolder)
        return;
    const quint64 load = ++m_recentFolderLoads;
    m_rememberedFolders = RecentMatterFolders::load(*m_environment.defaults);
    // A row on show stays until its folder answers otherwise; the others come as theirs answer, so
    // a folder on a share that doesn't answer holds back no other.
    m_rememberedThere.clear();
    for (const QUrl &folder : std::as_const(m_rememberedFolders))
        m_rememberedThere.append(m_recentFolders.contains(folder) ? std::optional<bool>(true) : std::nullopt);
    QPointer<FolderPickerModel> guard(this);
    for (qsizetype index = 0; index < m_rememberedFolders.size(); ++index) {
        m_environment.lookForFolder(m_rememberedFolders.at(index), this, [guard, load, index](bool there) {
            if (guard && load == guard->m_recentFolderLoads)
                guard->recentFolderAnswered(index, there);
        });
    }
}

void FolderPickerModel::recentFolderAnswered(qsizetype index, bool there)
{
    m_rememberedThere[index] = there;
    QList<QUrl> folders;
    for (qsizetype i = 0; i < m_rememberedFolders.size() && folders.size() < maxRecentFolders; ++i) {
        if (m_rememberedThere.at(i).value_or(false))
            folders.append(m_rememberedFolders.at(i));
    }
    // The same list again leaves the picker as it is, rows and default action alike.
    if (folders == m_recentFolders)
        return;
    m_recentFolders = folders;
    emit recentFoldersChanged();
}

void FolderPickerModel::cancelSearch()
{
    ++m_searchGeneration;
    m_submitGeneration = 0;
}

void FolderPickerModel::select(const QUrl &folder)
{
    if (m_environment.defaults)
        RecentMatterFolders::remember(folder, *m_environment.defaults);
    emit selected(folder);
}

void FolderPickerModel::submitFirstResult()
{
    const QString trimmed = text::trimmedBlanksAndTabs(m_query);
    if (trimmed.isEmpty() || !hasMattersFolder())
        return;
    if (m_resultsGeneration == m_searchGeneration) {
        if (!m_results.isEmpty())
            select(m_results.first().url);
        return;
    }
    // The results on show, if any, are of an earlier query: answer this one instead, without
    // waiting for the pause that the list waits for.
    m_submitGeneration = m_searchGeneration;
    emit submitPending();
    if (m_runningGeneration != m_searchGeneration)
        runSearch(m_searchGeneration, trimmed);
}

void FolderPickerModel::cancel()
{
    emit cancelled();
}

} // namespace quillane
