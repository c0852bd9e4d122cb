/*
 * Turns the motion of a damped spring into easing curves that Qt animations can play. Each curve
 * stretches progress 0 to 1 over the spring's settling time and looks up its position there. An
 * animation therefore needs the duration and the curve of the same kind to move at the spring's
 * real speed.
 */
#include "app/onboarding/SpringCurve.h"

#include <cmath>
#include <numbers>

namespace quillane {

namespace {

struct Parameters
{
    double response;
    double damping;
};

constexpr Parameters parameters(SpringCurve::Kind kind)
{
    switch (kind) {
    case SpringCurve::Kind::pageChange:
        return {0.45, 0.75};
    case SpringCurve::Kind::pageDots:
        return {0.35, 0.7};
    case SpringCurve::Kind::setupCard:
        return {0.4, 0.8};
    }
    return {0.45, 0.75};
}

// QEasingCurve takes a plain function, so each spring gets one of its own.
template <SpringCurve::Kind K>
qreal ease(qreal progress)
{
    // At the settling time the formula is merely close to rest, so the end is set to exactly 1.
    // Before that the value can pass 1: the page change overshoots by about 2.8 %.
    if (progress >= 1.0)
        return 1.0;
    constexpr Parameters p = parameters(K);
    return SpringCurve::position(p.response, p.damping, progress * SpringCurve::settlingSeconds(p.response, p.damping));
}

} // namespace

double SpringCurve::position(double response, double dampingFraction, double seconds)
{
    const double omega = 2.0 * std::numbers::pi / response;
    const double decay = dampingFraction * omega;
    // At a damping of 1 the damped frequency below would be zero and divide by zero. Larger values
    // are treated as 1 as well.
    if (dampingFraction >= 1.0)
        return 1.0 - std::exp(-omega * seconds) * (1.0 + omega * seconds);
    const double damped = omega * std::sqrt(1.0 - dampingFraction * dampingFraction);
    return 1.0
           - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

double SpringCurve::settlingSeconds(double response, double dampingFraction, double tolerance)
{
    const double omega = 2.0 * std::numbers::pi / response;
    // The envelope of an underdamped spring bounds its distance from rest.
    const double damped = std::sqrt(std::max(1e-9, 1.0 - dampingFraction * dampingFraction));
    // Solves exp(-decay * t) / damped = tolerance for t. The floor of 1e-9 above keeps the
    // logarithm finite when the damping reaches 1.
    return std::log(1.0 / (tolerance * damped)) / (dampingFraction * omega);
}

QEasingCurve SpringCurve::curve(Kind kind)
{
    QEasingCurve curve;
    switch (kind) {
    case Kind::pageChange:
        curve.setCustomType(&ease<Kind::pageChange>);
        break;
    case Kind::pageDots:
        curve.setCustomType(&ease<Kind::pageDots>);
        break;
    case Kind::setupCard:
        curve.setCustomType(&ease<Kind::setupCard>);
        break;
    }
    return curve;
}

int SpringCurve::durationMs(Kind kind)
{
    // For the page change: ln(1 / (0.005 * 0.661)) / (0.75 * 13.96) is about 0.545 s, so 545 ms.
    const Parameters p = parameters(kind);
    return int(std::lround(settlingSeconds(p.response, p.damping) * 1000.0));
}

} // namespace quillane
