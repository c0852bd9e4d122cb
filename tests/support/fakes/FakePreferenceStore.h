#pragma once

#include "platform/core/PreferenceStore.h"

#include <QMutex>

#include <atomic>

namespace quillane {

// An in-memory store for tests; serves as either domain. It counts the writes that changed
// something, so a test can tell that loading wrote nothing.
class FakePreferenceStore final : public PreferenceStore
{
public:
    FakePreferenceStore() = default;
    explicit FakePreferenceStore(const PreferenceMap &stored) : m_values(stored) {}

    int writeCount() const { return m_writes.load(); }
    void resetWriteCount() { m_writes = 0; }

protected:
    PreferenceMap load() const override;
    bool transact(const std::function<void(PreferenceMap &)> &change) override;

private:
    mutable QMutex m_mutex;
    PreferenceMap m_values;
    std::atomic<int> m_writes{0};
};

} // namespace quillane
