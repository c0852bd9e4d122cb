/*
 * Keeps a copy of the reader's list and refreshes it through one function, which both the
 * constructor and the change watch call. The list is fetched in the background, then compared and
 * stored in a callback. Two flags keep readings from overlapping.
 */
#include "platform/desktop/DesktopShortcutsSnapshot.h"

#include "platform/core/RunInBackground.h"

namespace quillane {

DesktopShortcutsSnapshot::DesktopShortcutsSnapshot(std::shared_ptr<const DesktopShortcuts> reader, QObject *parent)
    : QObject(parent), m_reader(std::move(reader))
{
    // Watching starts before the first reading, so a change made in between still asks for another
    // one.
    m_watch = m_reader->watchChanges([this] { read(); });
    read();
}

DesktopShortcutsSnapshot::~DesktopShortcutsSnapshot() = default;

DesktopShortcutsSnapshot *DesktopShortcutsSnapshot::forSession()
{
    static DesktopShortcutsSnapshot *snapshot = [] {
        std::shared_ptr<const DesktopShortcuts> reader = DesktopShortcuts::forSession();
        return reader ? new DesktopShortcutsSnapshot(std::move(reader)) : nullptr;
    }();
    return snapshot;
}

void DesktopShortcutsSnapshot::read()
{
    // A change while a reading runs may have come too late for it: one more reading follows, however
    // many changes came meanwhile.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    // The lambda holds its own share of the reader, which therefore outlives a snapshot destroyed
    // during the reading.
    runInBackground([reader = m_reader] { return reader->heldCombinations(); }, this,
                    [this](QList<HotKeyCombination> held) {
                        // Cleared before the read() below, which would otherwise only set
                        // m_readAgain and return without starting anything.
                        m_reading = false;
                        const bool differs = !m_read || held != m_held;
                        m_held = std::move(held);
                        m_read = true;
                        if (m_readAgain) {
                            m_readAgain = false;
                            read();
                        }
                        if (differs)
                            emit changed();
                    });
}

} // namespace quillane
