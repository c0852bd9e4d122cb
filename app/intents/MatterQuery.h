#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/MatterEntity.h"
#include "platform/searchindex/SearchableItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillane {

// Finds matters for scripts and feeds them to the search index. Reads only: it lists, tests and
// parses folders, afresh at every call. Blocking; run it off the main thread (it hops there for
// the settings by itself).
class MatterQuery
{
public:
    static inline const QString domainIdentifier = QStringLiteral("com.quillane.matters");
    static constexpr int searchLimit = 50;

    explicit MatterQuery(IntentEnvironment environment) : m_environment(std::move(environment)) {}

    // The folders named by the ids that are matters this user may name: existing folders inside
    // the matters folder (also once links are followed), or recent matter folders. Others are
    // skipped; the order asked is kept.
    QList<MatterEntity> entitiesFor(const QStringList &ids) const;
    // The recent matter folders and the matters of the recent notes.
    QList<MatterEntity> suggestedEntities() const;
    // The matters whose folder name holds every typed word; at most 50.
    QList<MatterEntity> entitiesMatching(const QString &text) const;

    // Index every suggested matter while indexing is on.
    void reindexAllEntities() const;
    // At start-up: the suggested matters, when there are any.
    void reindexAll() const;
    // reindexAll on a thread of its own, which nothing waits for: the recent matters it looks into
    // may be on a share that doesn't answer, where it would never end, and the quit must not wait
    // for it as it waits for the shared pool.
    static void reindexAllOnOwnThread(IntentEnvironment environment);

    // The index item of a matter, made at `now`.
    static SearchableItem makeItem(const MatterEntity &entity, const QDateTime &now);

private:
    struct Prepared;
    Prepared prepare() const;
    bool indexingEnabled() const;
    void index(const QList<MatterEntity> &entities) const;

    IntentEnvironment m_environment;
};

} // namespace quillane
