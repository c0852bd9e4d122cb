/*
 * Maps each logo preset to its height and back by exact comparison: 45 gives medium, while 44.5
 * gives no preset.
 */
#include "app/settings/LogoSize.h"

namespace quillane {

double LogoSize::points() const
{
    switch (m_value) {
    case small:
        return 30;
    case medium:
        return 45;
    case large:
        return 60;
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

} // namespace quillane
