/*
 * Makes the two hooks strictly alternate by ignoring repeated calls, with the flag updated before
 * the hook runs.
 */
#include "app/settings-window/SettingsPane.h"

namespace quillane {

void SettingsPane::appear()
{
    if (m_onScreen)
        return;
    m_onScreen = true;
    paneAppeared();
}

void SettingsPane::disappear()
{
    if (!m_onScreen)
        return;
    m_onScreen = false;
    paneDisappeared();
}

} // namespace quillane
