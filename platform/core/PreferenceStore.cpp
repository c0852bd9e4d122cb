/*
 * Builds typed reads and one-step changes on two hooks that a subclass supplies, load and
 * transact. Reads go through value(), which tries the stored values and then the fallbacks, and
 * accept only fitting kinds. Changes run as a function inside transact, so finding a key and
 * altering it can't be split by another writer.
 */
#include "platform/core/PreferenceStore.h"

#include <cmath>

namespace quillane {

std::optional<PreferenceValue> PreferenceStore::value(const QString &key) const
{
    // The local copy keeps the iterator valid. load() has also returned before the fallback mutex
    // is taken, so the store's own lock and this one are never nested here.
    const PreferenceMap stored = load();
    if (auto it = stored.constFind(key); it != stored.constEnd())
        return *it;
    QMutexLocker lock(&m_fallbackMutex);
    if (auto it = m_fallbacks.constFind(key); it != m_fallbacks.constEnd())
        return *it;
    return std::nullopt;
}

bool PreferenceStore::contains(const QString &key) const
{
    return load().contains(key);
}

std::optional<QString> PreferenceStore::string(const QString &key) const
{
    // A stored value of another kind still hides the fallback: with the integer 15 stored and a
    // text fallback, this gives nothing.
    const auto v = value(key);
    if (v && std::holds_alternative<QString>(*v))
        return std::get<QString>(*v);
    return std::nullopt;
}

std::optional<QByteArray> PreferenceStore::data(const QString &key) const
{
    const auto v = value(key);
    if (v && std::holds_alternative<QByteArray>(*v))
        return std::get<QByteArray>(*v);
    return std::nullopt;
}

bool PreferenceStore::boolean(const QString &key) const
{
    const auto v = value(key);
    return v && std::holds_alternative<bool>(*v) && std::get<bool>(*v);
}

qint64 PreferenceStore::integer(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return 0;
    if (const qint64 *i = std::get_if<qint64>(&*v))
        return *i;
    // 15.0 reads as 15, while 15.5 reads as 0. The limit sits just below 2^63 (about 9.223e18),
    // since converting a double beyond the range of qint64 is undefined.
    if (const double *d = std::get_if<double>(&*v)) {
        // Only a whole number that an integer can hold; anything else is not an integer.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18)
            return qint64(*d);
    }
    return 0;
}

double PreferenceStore::real(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return 0.0;
    if (const double *d = std::get_if<double>(&*v))
        return *d;
    if (const qint64 *i = std::get_if<qint64>(&*v))
        return double(*i);
    return 0.0;
}

void PreferenceStore::setValue(const QString &key, const PreferenceValue &value)
{
    update([&](PreferenceMap &values) { values.insert(key, value); });
}

void PreferenceStore::remove(const QString &key)
{
    update([&](PreferenceMap &values) { values.remove(key); });
}

void PreferenceStore::registerDefaults(const PreferenceMap &fallbacks)
{
    QMutexLocker lock(&m_fallbackMutex);
    m_fallbacks.insert(fallbacks);
}

bool PreferenceStore::update(const std::function<void(PreferenceMap &)> &change)
{
    return transact(change);
}

bool PreferenceStore::compareAndRemove(const QString &key, const PreferenceValue &expected)
{
    bool removed = false;
    const bool ok = transact([&](PreferenceMap &values) {
        auto it = values.find(key);
        // The kind must match as well as the value: the integer 15 doesn't equal the real 15.0.
        if (it != values.end() && *it == expected) {
            values.erase(it);
            removed = true;
        }
    });
    // The function may have erased the key before the write failed, so `removed` alone doesn't
    // prove that the change was kept.
    return ok && removed;
}

std::optional<PreferenceValue> PreferenceStore::take(const QString &key)
{
    std::optional<PreferenceValue> taken;
    const bool ok = transact([&](PreferenceMap &values) {
        auto it = values.find(key);
        if (it != values.end()) {
            taken = *it;
            values.erase(it);
        }
    });
    // The value found is withheld when the change wasn't kept, because the file may still hold it
    // and it could be taken twice. Nothing returned therefore means absent or failed.
    if (!ok)
        return std::nullopt;
    return taken;
}

PreferenceMap PreferenceStore::storedValues() const
{
    return load();
}

} // namespace quillane
