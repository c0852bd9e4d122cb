/*
 * Runs each change on a copy under the lock and stores it only if it differs; the callback must
 * not call back into the store, as the mutex is not recursive.
 */
#include "tests/support/fakes/FakePreferenceStore.h"

namespace quillane {

PreferenceMap FakePreferenceStore::load() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

bool FakePreferenceStore::transact(const std::function<void(PreferenceMap &)> &change)
{
    QMutexLocker lock(&m_mutex);
    PreferenceMap next = m_values;
    change(next);
    if (next != m_values) {
        m_values = std::move(next);
        ++m_writes;
    }
    return true;
}

} // namespace quillane
