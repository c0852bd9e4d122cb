/*
 * Keeps the chosen panel size as two separate reals; NotePanelGeometry judges the pair on load,
 * and its verdict can also erase both keys.
 */
#include "app/panel/NotePanelSizeStore.h"

#include "app/panel/NotePanelGeometry.h"
#include "platform/core/PreferenceStore.h"

namespace quillane {

std::optional<QSize> NotePanelSizeStore::load()
{
    // real() reads a missing key, or a value of another kind, as 0.
    const auto remembered = NotePanelGeometry::readRememberedSize(m_defaults.real(widthKey),
                                                                  m_defaults.real(heightKey));
    // Erasing the keys doesn't touch the result: the size was already worked out from the values
    // read above.
    if (remembered.removeKeys)
        remove();
    return remembered.size;
}

void NotePanelSizeStore::store(const QSize &size)
{
    m_defaults.setReal(widthKey, double(size.width()));
    m_defaults.setReal(heightKey, double(size.height()));
}

void NotePanelSizeStore::remove()
{
    m_defaults.remove(widthKey);
    m_defaults.remove(heightKey);
}

} // namespace quillane
