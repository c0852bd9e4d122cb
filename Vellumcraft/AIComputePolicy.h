#pragma once

#include "Vellumcraft/JsonCoding.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillane {

// Where the writing assistant runs.
class AIComputePolicy
{
public:
    enum Value : quint8 { onDeviceOnly, preferOnDevice, preferPrivateCloud };

    constexpr AIComputePolicy(Value v = preferOnDevice) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // onDeviceOnly, preferOnDevice, preferPrivateCloud.
    static const QList<AIComputePolicy> &allCases();

    // The case name: "onDeviceOnly", "preferOnDevice", "preferPrivateCloud".
    QString storedValue() const;
    static std::optional<AIComputePolicy> fromStoredValue(QStringView stored);
    // What the settings read: the stored policy, or preferOnDevice for any other text.
    static AIComputePolicy fromStoredValueOrDefault(QStringView stored);

    QJsonValue toJson() const { return json::enumToJson(*this); }
    static json::Decoded<AIComputePolicy> fromJson(const QJsonValue &v) { return json::enumFromJson<AIComputePolicy>(v); }

private:
    Value m_value;
};

inline size_t qHash(AIComputePolicy p, size_t seed = 0) { return ::qHash(int(AIComputePolicy::Value(p)), seed); }

} // namespace quillane
