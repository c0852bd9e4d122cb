#pragma once

#include "Vellumcraft/JsonCoding.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillane {

// One case of an enumeration kept in files and settings by name. `stored` is written to disk and
// must never change once shipped; `display` is what a user sees (null where the type has no
// display name or translates its own).
template <typename V>
struct EnumCase
{
    V value;
    const char *stored;
    const char *display = nullptr;
};

// The members every enumeration stored by name shares, read from the one table of its cases.
// A new enumeration is its Value, its table, and two one-line conversions:
//
//   class Shade : public StoredEnum<Shade>
//   {
//   public:
//       enum Value : quint8 { light, dark };
//       static constexpr EnumCase<Value> cases[] = {{light, "light", "Light"}, {dark, "dark", "Dark"}};
//       constexpr Shade(Value v = light) : m_value(v) {}
//       constexpr operator Value() const { return m_value; }
//   private:
//       Value m_value;
//   };
//
// The table's order is the order of allCases() (and of everything written as a list of cases).
// Usable like an enum (switch, ==) through its Value; hashable, so it keys QHash and QSet.
template <typename Self>
class StoredEnum
{
public:
    static const QList<Self> &allCases()
    {
        static const QList<Self> all = [] {
            QList<Self> out;
            for (const auto &c : Self::cases)
                out.append(Self(c.value));
            return out;
        }();
        return all;
    }

    QString storedValue() const { return QString::fromLatin1(entry().stored); }

    // The exact stored name (case counts); anything else gives nothing.
    static std::optional<Self> fromStoredValue(QStringView stored)
    {
        for (const auto &c : Self::cases) {
            if (stored == QLatin1String(c.stored))
                return Self(c.value);
        }
        return std::nullopt;
    }

    // Translated where it is shown; the tables hold the English.
    QString displayName() const { return QCoreApplication::translate("StoredEnum", entry().display); }

    // A JSON string of the stored name.
    QJsonValue toJson() const { return QJsonValue(storedValue()); }
    static json::Decoded<Self> fromJson(const QJsonValue &value)
    {
        if (!value.isString())
            return json::DecodingError::typeMismatch({}, QStringLiteral("Expected a string."));
        if (auto e = fromStoredValue(value.toString()))
            return *e;
        return json::DecodingError::dataCorrupted(
            {}, QStringLiteral("Cannot initialize from invalid String value %1").arg(value.toString()));
    }

    friend size_t qHash(Self value, size_t seed = 0) { return ::qHash(int(typename Self::Value(value)), seed); }

private:
    const auto &entry() const
    {
        const auto value = typename Self::Value(static_cast<const Self &>(*this));
        for (const auto &c : Self::cases) {
            if (c.value == value)
                return c;
        }
        // Every value has a row: a missing one is a programming error caught by the enum tests.
        Q_ASSERT_X(false, "StoredEnum", "value without a row in its table");
        return Self::cases[0];
    }
};

} // namespace quillane
