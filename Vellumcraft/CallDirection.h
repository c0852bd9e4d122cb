#pragma once

#include "Vellumcraft/JsonCoding.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillane {

// The direction of a telephone call. Usable like an enum (switch, ==) through its Value.
class CallDirection
{
public:
    enum Value : quint8 { incoming, outgoing };

    constexpr CallDirection(Value v = incoming) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // incoming, outgoing.
    static const QList<CallDirection> &allCases();

    // "incoming" / "outgoing".
    QString storedValue() const;
    static std::optional<CallDirection> fromStoredValue(QStringView stored);

    QJsonValue toJson() const { return json::enumToJson(*this); }
    static json::Decoded<CallDirection> fromJson(const QJsonValue &v) { return json::enumFromJson<CallDirection>(v); }

    // "Incoming call" / "Outgoing call", looked up in the string table.
    QString displayText() const;
    // "incoming call" / "outgoing call", for use inside a sentence.
    QString midSentenceText() const;

private:
    Value m_value;
};

inline size_t qHash(CallDirection d, size_t seed = 0) { return ::qHash(int(CallDirection::Value(d)), seed); }

} // namespace quillane
