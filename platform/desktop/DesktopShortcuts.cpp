/*
 * Picks the shortcut reader by comparing the upper-cased entries of the session's desktop list,
 * GNOME before KDE.
 */
#include "platform/desktop/DesktopShortcuts.h"

#include "platform/desktop/GnomeDesktopShortcuts.h"
#include "platform/desktop/PlasmaDesktopShortcuts.h"

#include <QStringList>

namespace quillane {

std::unique_ptr<DesktopShortcuts> DesktopShortcuts::forSession()
{
    // A colon-separated list, most specific first ("ubuntu:GNOME", "KDE").
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(QLatin1Char(':'));
    // Whole entries are compared: "ubuntu:GNOME" becomes UBUNTU and GNOME and matches here, while
    // an unset variable gives one empty entry and ends at null.
    if (desktops.contains(QLatin1String("GNOME")))
        return std::make_unique<GnomeDesktopShortcuts>();
    if (desktops.contains(QLatin1String("KDE")))
        return std::make_unique<PlasmaDesktopShortcuts>(PlasmaDesktopShortcuts::userFile());
    return nullptr;
}

} // namespace quillane
