/*
 * Checks the pure geometry that picks a toast's top-left corner from an anchor, the screens, a
 * fallback frame and a height. One table covers the order of preference, above, below, left, then
 * right of the anchor, along with the limits at the frame's edges. No window is created.
 */
#include "app/toast/ToastPlacement.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// With a margin of 10, toasts here start no higher than 35 and, being 340 wide, no further right
// than 1440 - 10 - 340 = 1090.
const ToastPlacement::Screen laptop{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)};
const ToastPlacement::Screen external{QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1040)};

TEST(ToastPlacement, sitsBesideTheAnchorInsideTheVisibleFrame)
{
    struct Case
    {
        const char *name;
        std::optional<QRect> anchor;
        // Order matters: an anchor spanning x 1300 to 1820 meets both screens, and the first
        // listed one limits the toast to 1090.
        QList<ToastPlacement::Screen> screens;
        // Used when there is no anchor or it meets no screen; the toast is then centred, (1440 -
        // 340) / 2 = 550.
        std::optional<QRect> fallback;
        int height;
        // Empty when neither a screen nor a fallback offers a frame. In the 300 by 60 frame the
        // limits conflict: left gives 10 over -50, bottom gives 60 - 10 - 50 = 0 over 10.
        std::optional<QPoint> origin;
    } cases[] = {
        {"8 above, right edges aligned",
         QRect(400, 300, 520, 380),
         {laptop},
         laptop.visibleFrame,
         50,
         QPoint(580, 242)},
        {"panel at the right edge", QRect(1000, 300, 520, 380), {laptop}, laptop.visibleFrame, 50, QPoint(1090, 242)},
        // No room above: below the panel, not over its title.
        {"panel at the very top", QRect(400, 30, 520, 380), {laptop}, laptop.visibleFrame, 50, QPoint(580, 418)},
        {"no room above or below: to the left",
         QRect(600, 30, 520, 850),
         {laptop},
         laptop.visibleFrame,
         50,
         QPoint(252, 35)},
        {"no room above, below or left: to the right",
         QRect(10, 30, 520, 850),
         {laptop},
         laptop.visibleFrame,
         50,
         QPoint(538, 35)},
        {"on the second screen",
         QRect(1500, 300, 520, 380),
         {laptop, external},
         laptop.visibleFrame,
         50,
         QPoint(1680, 242)},
        {"first screen that meets it wins",
         QRect(1300, 300, 520, 380),
         {laptop, external},
         laptop.visibleFrame,
         50,
         QPoint(1090, 242)},
        {"anchor on no screen: fallback",
         QRect(5000, 300, 520, 380),
         {laptop},
         laptop.visibleFrame,
         50,
         QPoint(550, 55)},
        {"no anchor", std::nullopt, {laptop}, laptop.visibleFrame, 50, QPoint(550, 55)},
        {"no anchor, tall toast stays below the top",
         std::nullopt,
         {laptop},
         laptop.visibleFrame,
         120,
         QPoint(550, 35)},
        {"no screen at all", std::nullopt, {}, std::nullopt, 50, std::nullopt},
        {"too small: left and bottom limits win",
         QRect(0, 0, 200, 100),
         {{QRect(0, 0, 300, 60), QRect(0, 0, 300, 60)}},
         std::nullopt,
         50,
         QPoint(10, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToastPlacement::origin(c.anchor, c.screens, c.fallback, c.height), c.origin) << c.name;
}

} // namespace
