#pragma once

#include "platform/searchindex/SearchIndex.h"

#include <QMap>

#include <mutex>

namespace quillane {

// An in-memory index for tests: completes synchronously, records the calls, and can be told to
// fail. Its search is a plain case-insensitive substring match over title and text.
class FakeSearchIndex final : public SearchIndex
{
public:
    void indexItems(const QList<SearchableItem> &items, Completion done) override;
    void deleteItems(const QStringList &identifiers, Completion done) override;
    void deleteAllItems(Completion done) override;
    QList<SearchableItem> search(const QString &domainIdentifier, const QString &text, int limit) override;
    std::optional<SearchableItem> item(const QString &identifier) override;
    void searchLater(const QString &domainIdentifier, const QString &text, int limit, SearchCompletion done) override;
    void itemLater(const QString &identifier, ItemCompletion done) override;

    QMap<QString, SearchableItem> items() const;
    int submittedBatches() const;
    // Every later change fails with this text instead of being applied (empty: succeed again).
    void setFailure(const QString &error);

private:
    std::optional<QString> failure() const;

    mutable std::mutex m_mutex;
    QMap<QString, SearchableItem> m_items;
    int m_batches = 0;
    QString m_failure;
};

} // namespace quillane
