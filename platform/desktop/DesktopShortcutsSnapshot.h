#pragma once

#include "platform/desktop/DesktopShortcuts.h"

#include <QList>
#include <QObject>

#include <memory>

namespace quillane {

// The desktop's own shortcuts as last read. The reader runs on the thread pool when the snapshot
// is made and again only when the desktop's file or settings change, so the start and every key
// the recorder takes look at what is already here and never wait on the desktop's file. Main
// thread only.
class DesktopShortcutsSnapshot : public QObject
{
    Q_OBJECT
public:
    explicit DesktopShortcutsSnapshot(std::shared_ptr<const DesktopShortcuts> reader, QObject *parent = nullptr);
    ~DesktopShortcutsSnapshot() override;

    // The snapshot of this session's desktop (DesktopShortcuts::forSession), made on first use;
    // null where there is no reader.
    static DesktopShortcutsSnapshot *forSession();

    // Empty until the first reading is in.
    const QList<HotKeyCombination> &held() const { return m_held; }
    bool holds(const HotKeyCombination &combination) const { return m_held.contains(combination); }
    bool isRead() const { return m_read; }

signals:
    // After a reading that differs from the one before (the first one included).
    void changed();

private:
    void read();

    std::shared_ptr<const DesktopShortcuts> m_reader;
    std::unique_ptr<QObject> m_watch;
    QList<HotKeyCombination> m_held;
    bool m_read = false;
    bool m_reading = false;
    bool m_readAgain = false;
};

} // namespace quillane
