#pragma once

#include <QString>

#include <optional>

namespace quillane {

// What a change of `showDockIcon` does to the running application; the shell provides it.
class TaskbarPresenceControlling
{
public:
    virtual ~TaskbarPresenceControlling() = default;
    // True: the application keeps a window in the taskbar; false: tray only.
    virtual void setShowsInTaskbar(bool show) = 0;
};

// What a change of `spotlightIndexingEnabled` does to the saved notes' search index; the shell
// provides it over the recent notes and the indexer.
class SearchIndexMaintaining
{
public:
    virtual ~SearchIndexMaintaining() = default;
    // Removes every item of the application from the index.
    virtual void removeAllItems() = 0;
    // Loads the recent notes and indexes them again; an empty author or firm is passed as absent.
    virtual void reindexRecentNotes(const std::optional<QString> &authorName,
                                    const std::optional<QString> &firmName) = 0;
};

} // namespace quillane
