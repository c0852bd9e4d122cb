#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillane {

// The preset heights offered for the letterhead logo. A stored height that is none of them
// selects no preset.
class LogoSize
{
public:
    enum Value : quint8 { small, medium, large };

    constexpr LogoSize(Value v = small) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // small, medium, large.
    static const QList<LogoSize> &allCases();
    // 30, 45, 60.
    double points() const;
    // Exactly 30, 45 or 60; anything else has no preset.
    static std::optional<LogoSize> fromPoints(double points);
    // "Small", "Medium", "Large".
    QString displayName() const;

private:
    Value m_value;
};

} // namespace quillane
