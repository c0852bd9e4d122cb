#pragma once

#include "platform/desktop/DesktopShortcuts.h"

#include <QString>

#include <optional>

namespace quillane {

// KDE Plasma's global shortcuts, read from the file its shortcut daemon keeps (kglobalshortcutsrc):
// per component, lines "action=active shortcuts,default shortcuts,friendly name" (or, for launched
// applications, the active shortcuts alone), several shortcuts separated by tabs, written as Qt
// writes key sequences.
class PlasmaDesktopShortcuts final : public DesktopShortcuts
{
public:
    explicit PlasmaDesktopShortcuts(QString path);

    // The user's file in the configuration folder.
    static QString userFile();

    QList<HotKeyCombination> heldCombinations() const override;

    // One shortcut ("Meta+Ctrl+Alt+N"): none when it isn't a key sequence of one combination. A key
    // this application never uses reads as keysym 0.
    static std::optional<HotKeyCombination> parseShortcut(const QString &shortcut);

private:
    QString m_path;
};

} // namespace quillane
