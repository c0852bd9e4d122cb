/*
 * Looks up matters by path, by suggestion or by typed text, and writes the suggested ones to the
 * search index. Each lookup starts with prepare(), which takes a settings snapshot on the main
 * thread and gathers candidate folders; the checks on disk follow on the calling thread.
 * Reindexing first asks whether indexing is on, then makes an item of each suggestion and hands
 * the batch to the index without passing on the outcome.
 */
#include "app/intents/MatterQuery.h"

#include "app/intents/IntentNoteService.h"
#include "app/intents/IntentSettingsSnapshot.h"
#include "app/intents/MainThread.h"
#include "app/settings/AppSettings.h"
#include "app/storage/RecentNotesManager.h"
#include "platform/core/FileSystem.h"
#include "platform/searchindex/SearchIndex.h"

#include <QDateTime>
#include <QFileInfo>

#include <thread>

namespace quillane {

// The inputs of one lookup, taken together so that the matters folder and the pattern come from
// the same reading of the settings.
struct MatterQuery::Prepared
{
    IntentSettingsSnapshot snapshot;
    // Not looked at: each may be on a share that doesn't answer.
    QList<QUrl> candidates;
};

MatterQuery::Prepared MatterQuery::prepare() const
{
    const IntentSettingsSnapshot snapshot = onMainThread<IntentSettingsSnapshot>(
        [&] { return IntentSettingsSnapshot(*m_environment.settings); });
    QList<QUrl> recent = m_environment.recentFolders();
    // With 12 folders the last four are dropped; with 5 nothing changes. The test is needed
    // because resize() would also lengthen a shorter list, with empty URLs.
    if (recent.size() > 8)
        recent.resize(8);
    const QList<QUrl> candidates = IntentNoteService::candidateMatterFolders(recent, m_environment.recentNotes->load(),
                                                                             snapshot.resolverConfiguration);
    return {snapshot, candidates};
}

// Only the folders asked for, and the matters folder when one lies inside it, are looked at: a
// matter on a local disk is found while another recent matter, or the matters folder, is on a share
// that doesn't answer.
QList<MatterEntity> MatterQuery::entitiesFor(const QStringList &ids) const
{
    const Prepared prepared = prepare();
    QSet<QString> candidatePaths;
    for (const QUrl &c : prepared.candidates)
        candidatePaths.insert(standardizedPath(c));
    std::optional<QString> root;
    std::optional<QString> canonicalRoot;
    if (prepared.snapshot.mattersRoot)
        root = standardizedPath(*prepared.snapshot.mattersRoot);
    const auto inside = [](const QString &path, const QString &folder) {
        // The added slash keeps siblings out: /m/matters-old isn't inside /m/matters, while
        // /m/matters/12 is. The folder / already ends in one. An empty folder holds nothing, which
        // counts because canonicalFilePath() is empty for a path that doesn't exist.
        return !folder.isEmpty() && (path == folder || path.startsWith(folder == u'/' ? folder : folder + u'/'));
    };
    const auto insideRoot = [&](const QString &path, const QFileInfo &info) {
        if (!root || !inside(path, *root))
            return false;
        // Resolved for the first id that lies inside by name, then reused for the rest of the
        // list.
        if (!canonicalRoot)
            canonicalRoot = QFileInfo(*root).canonicalFilePath();
        return inside(info.canonicalFilePath(), *canonicalRoot);
    };

    QList<MatterEntity> entities;
    for (const QString &id : ids) {
        // Ids arrive as text, so one that isn't an absolute path is dropped before anything on
        // disk is looked at.
        if (id.isEmpty() || id.contains(QChar(0)) || !id.startsWith(u'/'))
            continue;
        const QUrl url = QUrl::fromLocalFile(id);
        const QString path = standardizedPath(url);
        const QFileInfo info(path);
        // isDir() follows links, so a link to a folder passes here and insideRoot() then goes by
        // its target.
        if (!info.isDir())
            continue;
        // A link inside the matters folder may lead anywhere: the folder counts as inside only
        // where it really is.
        if (!insideRoot(path, info) && !candidatePaths.contains(path))
            continue;
        entities.append(MatterEntity::make(QUrl::fromLocalFile(path), prepared.snapshot.pattern));
    }
    return entities;
}

QList<MatterEntity> MatterQuery::suggestedEntities() const
{
    const Prepared prepared = prepare();
    QList<MatterEntity> entities;
    // Here the candidates themselves are looked at, so one on a share that doesn't answer can hold
    // up this call; entitiesFor() avoids that for folders nobody asked for.
    for (const QUrl &folder : IntentNoteService::existingFolders(prepared.candidates))
        entities.append(MatterEntity::make(folder, prepared.snapshot.pattern));
    return entities;
}

QList<MatterEntity> MatterQuery::entitiesMatching(const QString &text) const
{
    const Prepared prepared = prepare();
    QList<MatterEntity> entities;
    for (const MatterSearchResult &result : IntentNoteService::searchMatters(
             text, prepared.snapshot.mattersRoot, IntentNoteService::existingFolders(prepared.candidates),
             prepared.snapshot.pattern, searchLimit))
        entities.append(MatterEntity::make(result));
    return entities;
}

bool MatterQuery::indexingEnabled() const
{
    return onMainThread<bool>([&] { return m_environment.settings->spotlightIndexingEnabled(); });
}

SearchableItem MatterQuery::makeItem(const MatterEntity &entity, const QDateTime &now)
{
    SearchableItem item;
    // MatterIndexReader::entity() compares this identifier with the folder in the JSON stored
    // below and checks the domain too. The three must stay in step, or the item no longer reads as
    // a matter.
    item.uniqueIdentifier = entity.id;
    item.domainIdentifier = domainIdentifier;
    item.contentType = QStringLiteral("inode/directory");
    item.title = entity.title();
    item.displayName = entity.title();
    item.keywords = entity.keywords();
    item.contentURL = entity.folderURL.toString();
    item.metadataModificationDate = now;
    item.associatedEntity = QJsonDocument(entity.toJson()).toJson(QJsonDocument::Compact);
    return item;
}

void MatterQuery::index(const QList<MatterEntity> &entities) const
{
    if (!m_environment.matterIndex)
        return;
    QList<SearchableItem> items;
    const QDateTime now = QDateTime::currentDateTime();
    for (const MatterEntity &entity : entities)
        items.append(makeItem(entity, now));
    m_environment.matterIndex->indexItems(items, [](const std::optional<QString> &) {});
}

void MatterQuery::reindexAllEntities() const
{
    // Unlike reindexAll(), this calls index() even when there are no suggestions.
    if (indexingEnabled())
        index(suggestedEntities());
}

void MatterQuery::reindexAll() const
{
    if (!indexingEnabled())
        return;
    const QList<MatterEntity> entities = suggestedEntities();
    if (!entities.isEmpty())
        index(entities);
}

void MatterQuery::reindexAllOnOwnThread(IntentEnvironment environment)
{
    // The thread holds its own environment, because it goes on after this function has returned.
    std::thread([environment = std::move(environment)] { MatterQuery(environment).reindexAll(); }).detach();
}

} // namespace quillane
