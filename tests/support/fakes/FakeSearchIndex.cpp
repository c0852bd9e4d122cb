/*
 * Holds items in a map by identifier. Each change counts as one batch and is applied whole or
 * refused whole under the mutex; its completion runs on the calling thread after the unlock, so it
 * can call back into the index. Look-ups return copies, and the "later" forms finish before they
 * return.
 */
#include "tests/support/fakes/FakeSearchIndex.h"

namespace quillane {

// Call with m_mutex held; it takes no lock itself because the mutex cannot be locked twice.
std::optional<QString> FakeSearchIndex::failure() const
{
    if (m_failure.isEmpty())
        return std::nullopt;
    return m_failure;
}

void FakeSearchIndex::indexItems(const QList<SearchableItem> &items, Completion done)
{
    std::optional<QString> error;
    {
        std::lock_guard lock(m_mutex);
        // Counted before the failure check, so refused batches show up in submittedBatches() too.
        ++m_batches;
        error = failure();
        // An item with a known identifier replaces the old one; within one batch the last wins.
        if (!error)
            for (const SearchableItem &item : items)
                m_items.insert(item.uniqueIdentifier, item);
    }
    if (done)
        done(error);
}

void FakeSearchIndex::deleteItems(const QStringList &identifiers, Completion done)
{
    std::optional<QString> error;
    {
        std::lock_guard lock(m_mutex);
        ++m_batches;
        error = failure();
        // Identifiers that are not in the index are passed over without an error.
        if (!error)
            for (const QString &id : identifiers)
                m_items.remove(id);
    }
    if (done)
        done(error);
}

void FakeSearchIndex::deleteAllItems(Completion done)
{
    std::optional<QString> error;
    {
        std::lock_guard lock(m_mutex);
        ++m_batches;
        error = failure();
        if (!error)
            m_items.clear();
    }
    if (done)
        done(error);
}

QList<SearchableItem> FakeSearchIndex::search(const QString &domainIdentifier, const QString &text, int limit)
{
    std::lock_guard lock(m_mutex);
    QList<SearchableItem> out;
    // The map runs in identifier order, so a limit of 2 keeps the two matches with the lowest
    // identifiers. Zero or a negative limit gives an empty list.
    for (const SearchableItem &item : std::as_const(m_items)) {
        if (out.size() >= limit)
            break;
        if (item.domainIdentifier == domainIdentifier
            && (item.title.contains(text, Qt::CaseInsensitive) || item.textContent.contains(text, Qt::CaseInsensitive)))
            out.append(item);
    }
    return out;
}

std::optional<SearchableItem> FakeSearchIndex::item(const QString &identifier)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_items.constFind(identifier);
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

void FakeSearchIndex::searchLater(const QString &domainIdentifier, const QString &text, int limit,
                                  SearchCompletion done)
{
    // A text given to setFailure() does not affect look-ups, only changes.
    const QList<SearchableItem> found = search(domainIdentifier, text, limit);
    if (done)
        done(found);
}

void FakeSearchIndex::itemLater(const QString &identifier, ItemCompletion done)
{
    const std::optional<SearchableItem> found = item(identifier);
    if (done)
        done(found);
}

QMap<QString, SearchableItem> FakeSearchIndex::items() const
{
    std::lock_guard lock(m_mutex);
    return m_items;
}

int FakeSearchIndex::submittedBatches() const
{
    std::lock_guard lock(m_mutex);
    return m_batches;
}

void FakeSearchIndex::setFailure(const QString &error)
{
    std::lock_guard lock(m_mutex);
    m_failure = error;
}

} // namespace quillane
