#include "app/panel/FolderAccessGrant.h"

#include <QFileInfo>

namespace quillane {

bool FolderAccessGrant::isPossible()
{
    // Flatpak sandboxes carry this file; their file chooser portal grants access to the folder chosen.
    static const bool sandboxed = QFileInfo::exists(QStringLiteral("/.flatpak-info"));
    return sandboxed;
}

} // namespace quillane
