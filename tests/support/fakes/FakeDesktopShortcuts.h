#pragma once

#include "platform/desktop/DesktopShortcuts.h"

#include <QMutex>
#include <QMutexLocker>

namespace quillane {

// The desktop's own shortcuts as a test sets them; counts how often they were read. Read on the
// thread pool by a snapshot, set on the test's thread.
class FakeDesktopShortcuts final : public DesktopShortcuts
{
public:
    QList<HotKeyCombination> heldCombinations() const override
    {
        const QMutexLocker lock(&m_mutex);
        ++m_reads;
        return m_held;
    }

    std::unique_ptr<QObject> watchChanges(std::function<void()> changed) const override
    {
        m_changed = std::move(changed);
        auto watch = std::make_unique<QObject>();
        QObject::connect(watch.get(), &QObject::destroyed, [this] { m_changed = nullptr; });
        return watch;
    }

    // Sets what the desktop holds and tells the watcher, as a changed file or setting would.
    void setHeld(QList<HotKeyCombination> held)
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_held = std::move(held);
        }
        if (m_changed)
            m_changed();
    }

    int reads() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_reads;
    }

private:
    mutable QMutex m_mutex;
    QList<HotKeyCombination> m_held;
    mutable int m_reads = 0;
    mutable std::function<void()> m_changed;
};

} // namespace quillane
