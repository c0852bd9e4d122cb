#pragma once

#include "platform/searchindex/SearchableItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quillane {

// The application's searchable index. Changes are submitted and return at once; their
// completions run later on a thread of the index's choosing with the error text, if any.
// Operations are carried out in the order they were submitted, and a search sees every change
// submitted before it.
class SearchIndex
{
public:
    using Completion = std::function<void(const std::optional<QString> &error)>;
    using SearchCompletion = std::function<void(const QList<SearchableItem> &items)>;
    using ItemCompletion = std::function<void(const std::optional<SearchableItem> &item)>;

    virtual ~SearchIndex() = default;

    virtual void indexItems(const QList<SearchableItem> &items, Completion done) = 0;
    virtual void deleteItems(const QStringList &identifiers, Completion done) = 0;
    // Every item of the application, whatever its domain.
    virtual void deleteAllItems(Completion done) = 0;

    // Full-text search over title and text content of the unexpired items of one domain, best
    // match first. The text is read as plain words (no query syntax): every word must occur, the
    // last one also as the start of a longer word. Blocks until the answer is known; must not
    // be called from a completion.
    virtual QList<SearchableItem> search(const QString &domainIdentifier, const QString &text, int limit) = 0;

    // The item stored under an identifier; blocks like search().
    virtual std::optional<SearchableItem> item(const QString &identifier) = 0;

    // search() and item() without waiting: they return at once and hand the answer to `done`
    // later, on a thread of the index's choosing, like the completions of changes.
    virtual void searchLater(const QString &domainIdentifier, const QString &text, int limit,
                             SearchCompletion done) = 0;
    virtual void itemLater(const QString &identifier, ItemCompletion done) = 0;
};

} // namespace quillane
