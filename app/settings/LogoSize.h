#pragma once

#include "Vellumcraft/StoredEnum.h"

#include <optional>

namespace quillane {

// The preset heights offered for the letterhead logo. A stored height that is none of them
// selects no preset.
class LogoSize : public StoredEnum<LogoSize>
{
public:
    enum Value : quint8 { small, medium, large };
    static constexpr EnumCase<Value> cases[] = {
        {small, "small", "Small"}, {medium, "medium", "Medium"}, {large, "large", "Large"}};

    constexpr LogoSize(Value v = small) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    // 30, 45, 60.
    double points() const;
    // Exactly 30, 45 or 60; anything else has no preset.
    static std::optional<LogoSize> fromPoints(double points);

private:
    Value m_value;
};

} // namespace quillane
