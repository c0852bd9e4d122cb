#pragma once

#include "platform/desktop/HotKeyFacility.h"

#include <QList>

#include <memory>

namespace quillane {

// The key combinations the desktop keeps for itself. GNOME and KDE Plasma take theirs through their
// own shortcut daemons, often without an X grab that another client's test grab would run into, so
// they are read from the desktop's settings instead.
class DesktopShortcuts
{
public:
    virtual ~DesktopShortcuts() = default;

    // Read afresh on every call: the user may change them in the desktop's settings at any time.
    // Only combinations of a character key and Ctrl, Alt, Shift and Super are listed.
    virtual QList<HotKeyCombination> heldCombinations() const = 0;

    // The reader for the desktop of this session (XDG_CURRENT_DESKTOP): GNOME's settings, KDE
    // Plasma's shortcut file, or none elsewhere, where the X grab test is all there is.
    static std::unique_ptr<DesktopShortcuts> forSession();
};

} // namespace quillane
