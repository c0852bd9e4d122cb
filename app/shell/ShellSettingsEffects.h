#pragma once

#include "app/settings/SettingsEffects.h"

namespace quillane {

class AppSettings;
class RecentNotesManager;
class SpotlightIndexer;
class StatusItem;

// What two settings do to the running application: "show in taskbar" keeps the application's small
// window in the taskbar, and turning the search index off empties it (on again, the recent notes
// are indexed anew).
class ShellSettingsEffects final : public TaskbarPresenceControlling, public SearchIndexMaintaining
{
public:
    // The settings give the matter subfolders that the recent notes are filed in.
    ShellSettingsEffects(StatusItem &statusItem, SpotlightIndexer &indexer, RecentNotesManager &recentNotes,
                         const AppSettings &settings);

    void setShowsInTaskbar(bool show) override;
    void removeAllItems() override;
    void reindexRecentNotes(const std::optional<QString> &authorName, const std::optional<QString> &firmName) override;

private:
    StatusItem &m_statusItem;
    SpotlightIndexer &m_indexer;
    RecentNotesManager &m_recentNotes;
    const AppSettings &m_settings;
};

} // namespace quillane
