#include "app/shell/ShellSettingsEffects.h"

#include "app/settings/AppSettings.h"
#include "app/settings/MatterContextResolver.h"
#include "app/shell/StatusItem.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"

namespace quillane {

ShellSettingsEffects::ShellSettingsEffects(StatusItem &statusItem, SpotlightIndexer &indexer,
                                           RecentNotesManager &recentNotes, const AppSettings &settings)
    : m_statusItem(statusItem), m_indexer(indexer), m_recentNotes(recentNotes), m_settings(settings)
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
    // A record of an earlier version names no matter folder, and the folder holding its file may be
    // the matter's subfolder: each note is named for its matter folder, as the tray's recent notes are.
    m_indexer.reindex(
        RecentNote::withMatterFolders(m_recentNotes.load(), MatterContextResolver::Configuration(m_settings)),
        authorName, firmName);
}

} // namespace quillane
