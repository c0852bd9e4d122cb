#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace quillane {

// One stored preference. The kind is kept: "15" stored as text is not the integer 15, and
// readers that want a number do not get one from text. JSON documents are kept as data.
using PreferenceValue = std::variant<QString, qint64, double, bool, QByteArray>;

// Every key of a store with its value.
using PreferenceMap = QMap<QString, PreferenceValue>;

// A typed key-value store for one domain (the application's own, or the app group shared with
// the file-manager helper). Safe to use from any thread; a write is visible to every later read
// at once. Registered fallbacks answer reads of absent keys, live in memory only and are never
// written.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;

    // The stored value, else the registered fallback, else nothing.
    std::optional<PreferenceValue> value(const QString &key) const;
    // True when a value is stored under the key (fallbacks do not count).
    bool contains(const QString &key) const;

    // Typed reads of value(): a value of another kind reads as absent (or false / 0 / 0.0).
    std::optional<QString> string(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    bool boolean(const QString &key) const;
    // A stored integer, or a real with no fractional part; anything else is 0.
    qint64 integer(const QString &key) const;
    // A stored real or integer; anything else is 0.0.
    double real(const QString &key) const;

    // Writes are logged when they fail and never throw; see update() for a result.
    void setValue(const QString &key, const PreferenceValue &value);
    void setString(const QString &key, const QString &value) { setValue(key, value); }
    void setData(const QString &key, const QByteArray &value) { setValue(key, value); }
    void setBool(const QString &key, bool value) { setValue(key, value); }
    void setInteger(const QString &key, qint64 value) { setValue(key, value); }
    void setReal(const QString &key, double value) { setValue(key, value); }
    void remove(const QString &key);

    // Adds fallbacks (replacing earlier ones for the same keys). Nothing is written.
    void registerDefaults(const PreferenceMap &fallbacks);

    // Reads, changes and writes the stored values as one step: no other writer (thread or, for
    // the app group, process) can slip in between. The function sees the stored values only
    // (no fallbacks); when it leaves the map unchanged nothing is written. False when the store
    // could not be locked or written (the failure is logged).
    bool update(const std::function<void(PreferenceMap &)> &change);

    // Removes the key when it holds exactly `expected`, as one step; true when it was removed.
    bool compareAndRemove(const QString &key, const PreferenceValue &expected);
    // Removes the key and returns what it held, as one step.
    std::optional<PreferenceValue> take(const QString &key);

    // Every stored value (no fallbacks).
    PreferenceMap storedValues() const;

    // True while the store's file could not be read at all; a caller may then hold back writes
    // of its own making (migrations) so that the file stays as it was until the user changes
    // something.
    virtual bool isDamaged() const { return false; }

protected:
    // The stored values as they are now.
    virtual PreferenceMap load() const = 0;
    // Runs `change` on the stored values under the store's exclusive lock and keeps the result;
    // false when the values could not be locked or kept.
    virtual bool transact(const std::function<void(PreferenceMap &)> &change) = 0;

private:
    mutable QMutex m_fallbackMutex;
    PreferenceMap m_fallbacks;
};

} // namespace quillane
