#pragma once

#include "app/intents/MatterEntity.h"
#include "platform/searchindex/SearchableItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class SearchIndex;

// Reads back the matters that MatterQuery puts in the search index, for the desktop's search.
// Nothing here waits: every answer comes later, on the index's thread.
class MatterIndexReader
{
public:
    explicit MatterIndexReader(std::shared_ptr<SearchIndex> index);

    // The indexed matters whose name holds every word of `text` (the last also as a word start),
    // best match first, at most `limit`.
    void searchLater(const QString &text, int limit, std::function<void(const QList<MatterEntity> &)> done) const;
    // The indexed matter stored under that identifier (its folder's path); nothing when there is
    // none, or what is stored there is not a matter.
    void matterLater(const QString &identifier, std::function<void(const std::optional<MatterEntity> &)> done) const;

    // The matter an index item carries; nothing when the item is not a matter's or does not read.
    static std::optional<MatterEntity> entity(const SearchableItem &item);

private:
    std::shared_ptr<SearchIndex> m_index;
};

} // namespace quillane
