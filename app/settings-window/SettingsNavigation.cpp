/*
 * Stores the new section before signalling, so listeners already read it, and stays silent when
 * the section is unchanged.
 */
#include "app/settings-window/SettingsNavigation.h"

namespace quillane {

void SettingsNavigation::setSelectedSection(SettingsSection section)
{
    if (SettingsSection::Value(section) == SettingsSection::Value(m_selected))
        return;
    m_selected = section;
    emit selectedSectionChanged(section);
}

} // namespace quillane
