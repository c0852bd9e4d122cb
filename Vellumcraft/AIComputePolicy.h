#pragma once

#include "Vellumcraft/StoredEnum.h"

#include <QStringView>

namespace quillane {

// Where the writing assistant runs.
class AIComputePolicy : public StoredEnum<AIComputePolicy>
{
public:
    enum Value : quint8 { onDeviceOnly, preferOnDevice, preferPrivateCloud };
    static constexpr EnumCase<Value> cases[] = {
        {onDeviceOnly, "onDeviceOnly"}, {preferOnDevice, "preferOnDevice"}, {preferPrivateCloud, "preferPrivateCloud"}};

    constexpr AIComputePolicy(Value v = preferOnDevice) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // What the settings read: the stored policy, or preferOnDevice for any other text.
    static AIComputePolicy fromStoredValueOrDefault(QStringView stored)
    {
        return fromStoredValue(stored).value_or(preferOnDevice);
    }

private:
    Value m_value;
};

} // namespace quillane
