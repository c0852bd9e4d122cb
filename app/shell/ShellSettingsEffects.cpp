#include "app/shell/ShellSettingsEffects.h"

#include "app/shell/StatusItem.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"

namespace quillane {

ShellSettingsEffects::ShellSettingsEffects(StatusItem &statusItem, SpotlightIndexer &indexer,
                                           RecentNotesManager &recentNotes)
    : m_statusItem(statusItem), m_indexer(indexer), m_recentNotes(recentNotes)
{
}

void ShellSettingsEffects::setShowsInTaskbar(bool show)
{
    m_statusItem.setShowsInTaskbar(show);
}

void ShellSettingsEffects::removeAllItems()
{
    m_indexer.removeAll();
}

void ShellSettingsEffects::reindexRecentNotes(const std::optional<QString> &authorName,
                                              const std::optional<QString> &firmName)
{
    m_indexer.reindex(m_recentNotes.load(), authorName, firmName);
}

} // namespace quillane
