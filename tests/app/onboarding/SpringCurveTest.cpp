/*
 * Checks the easing curves of three spring kinds at their ends and near rest, the bounds on their
 * durations, and the overshoot of the underlying spring.
 */
#include "app/onboarding/SpringCurve.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(SpringCurveTest, StartsAtZeroEndsAtRestAndSettlesWithinItsTime)
{
    for (auto kind : {SpringCurve::Kind::pageChange, SpringCurve::Kind::pageDots, SpringCurve::Kind::setupCard}) {
        const QEasingCurve curve = SpringCurve::curve(kind);
        EXPECT_DOUBLE_EQ(curve.valueForProgress(0.0), 0.0);
        EXPECT_DOUBLE_EQ(curve.valueForProgress(1.0), 1.0);
        for (double t = 0.9; t < 1.0; t += 0.01)
            EXPECT_NEAR(curve.valueForProgress(t), 1.0, 0.02) << t;
        EXPECT_GT(SpringCurve::durationMs(kind), 200);
        EXPECT_LT(SpringCurve::durationMs(kind), 1000);
    }
    // An underdamped spring passes its rest point once before settling.
    double peak = 0.0;
    // Sampled in steps of 0.005, the largest position must lie past 1 but less than 5 % beyond it.
    for (double s = 0.0; s < 1.0; s += 0.005)
        peak = std::max(peak, SpringCurve::position(0.45, 0.75, s));
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.05);
}

} // namespace
