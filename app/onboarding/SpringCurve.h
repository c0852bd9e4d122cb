#pragma once

#include <QEasingCurve>

namespace quillane {

// A damped spring as an easing curve: how a page slides in, how the page dots and the file-manager
// cards settle. The curve runs for the time the spring takes to come within 0.5 % of rest and
// ends exactly at rest.
class SpringCurve
{
public:
    enum class Kind {
        pageChange, // response 0.45 s, damping fraction 0.75
        pageDots,   // 0.35 s, 0.7
        setupCard,  // 0.4 s, 0.8
    };

    SpringCurve() = delete;

    static QEasingCurve curve(Kind kind);
    static int durationMs(Kind kind);

    // The spring's position (0 at the start, 1 at rest) after `seconds`.
    static double position(double response, double dampingFraction, double seconds);
    // Seconds until the spring stays within `tolerance` of rest.
    static double settlingSeconds(double response, double dampingFraction, double tolerance = 0.005);
};

} // namespace quillane
