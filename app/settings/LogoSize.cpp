#include "app/settings/LogoSize.h"

namespace quillane {

const QList<LogoSize> &LogoSize::allCases()
{
    static const QList<LogoSize> cases{small, medium, large};
    return cases;
}

double LogoSize::points() const
{
    switch (m_value) {
    case small: return 30;
    case medium: return 45;
    case large: return 60;
    }
    return 30;
}

std::optional<LogoSize> LogoSize::fromPoints(double points)
{
    for (const LogoSize &size : allCases()) {
        if (size.points() == points)
            return size;
    }
    return std::nullopt;
}

QString LogoSize::displayName() const
{
    switch (m_value) {
    case small: return QStringLiteral("Small");
    case medium: return QStringLiteral("Medium");
    case large: return QStringLiteral("Large");
    }
    return {};
}

} // namespace quillane
