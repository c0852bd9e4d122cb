#pragma once

#include "platform/desktop/HotKeyFacility.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace quillane {

// The key combinations the desktop keeps for itself. GNOME and KDE Plasma take theirs through their
// own shortcut daemons, often without an X grab that another client's test grab would run into, so
// they are read from the desktop's settings instead.
class DesktopShortcuts
{
public:
    // What one reading takes in at most, so that a hostile or broken file or settings database costs
    // a bounded time: the bytes of a file, the bytes of one of its lines, the entries read.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;
    static constexpr int kMaxEntries = 10000;

    virtual ~DesktopShortcuts() = default;

    // Reads them now from the desktop's file or settings. It may take a while and is safe on any
    // thread: DesktopShortcutsSnapshot calls it on the thread pool. Only combinations of a character
    // key and Ctrl, Alt, Shift and Super are listed.
    virtual QList<HotKeyCombination> heldCombinations() const = 0;

    // Calls `changed` on this thread whenever what heldCombinations reads may have changed, for as
    // long as the returned object lives; null when there is nothing to watch.
    virtual std::unique_ptr<QObject> watchChanges(std::function<void()> changed) const = 0;

    // The reader for the desktop of this session (XDG_CURRENT_DESKTOP): GNOME's settings, KDE
    // Plasma's shortcut file, or none elsewhere, where the X grab test is all there is.
    static std::unique_ptr<DesktopShortcuts> forSession();
};

} // namespace quillane
