/*
 * Checks the arithmetic that sizes and places the panel, on plain rectangles without a window, and
 * the store that remembers its size between uses. The expected numbers rest on a few shared rules:
 * 10 points stay free at the edges of the visible frame, a remembered width may be 520 to 760, and
 * a remembered height starts at 380. Coordinates grow to the right and downwards, so a smaller y
 * is higher up. The store tests at the end apply the same size rules to values read from the
 * preferences.
 */
#include "app/panel/NotePanelGeometry.h"
#include "app/panel/NotePanelSizeStore.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillane;
namespace G = quillane::NotePanelGeometry;

namespace {

// Less the margins, x runs from 10 to 1430 and y from 10 to 865, which leaves at most 1420 by 855
// for a panel.
const QRect laptop(0, 0, 1440, 875); // a visible frame below a 25-point top bar

struct StoredCase
{
    const char *name;
    double width;
    double height;
    // Empty when the stored pair is refused as a whole; one bad side is enough.
    std::optional<QSize> size;
    // True only for a width above the range, infinity included. Other refused pairs are ignored
    // but stay stored.
    bool removeKeys;
};

TEST(NotePanelGeometry, readsRememberedSizes)
{
    // Every ordered comparison with NaN is false, so a check that only asks "too small?" or "too
    // large?" would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The last row has a height no int can hold. It is capped at 1000000 before the conversion,
    // which would otherwise be undefined, and cutting to the screen brings it down later.
    const StoredCase cases[] = {
        {"valid", 700, 900, QSize(700, 900), false},
        {"smallest", 520, 380, QSize(520, 380), false},
        {"widest", 760, 380, QSize(760, 380), false},
        {"too wide", 800, 900, std::nullopt, true},
        {"infinitely wide", inf, 900, std::nullopt, true},
        {"too narrow", 500, 900, std::nullopt, false},
        {"too low", 700, 300, std::nullopt, false},
        {"missing", 0, 0, std::nullopt, false},
        {"negative", -700, 900, std::nullopt, false},
        {"not a number", nan, 900, std::nullopt, false},
        {"height not a number", 700, nan, std::nullopt, false},
        {"absurd height", 700, 1.0e300, QSize(700, 1000000), false},
    };
    for (const StoredCase &c : cases) {
        const auto read = G::readRememberedSize(c.width, c.height);
        EXPECT_EQ(read.size, c.size) << c.name;
        EXPECT_EQ(read.removeKeys, c.removeKeys) << c.name;
    }
}

TEST(NotePanelGeometry, cutsRememberedSizeToTheScreen)
{
    // The height is 875 - 2 * 10 = 855, while 700 fits the width and stays.
    EXPECT_EQ(G::cutToScreen(QSize(700, 900), laptop), QSize(700, 855));
    EXPECT_EQ(G::cutToScreen(QSize(700, 1000000), laptop), QSize(700, 855));
    // A small screen wins over the smallest remembered size: 700 - 20 = 680 and 500 - 20 = 480.
    EXPECT_EQ(G::cutToScreen(QSize(760, 600), QRect(0, 0, 700, 500)), QSize(680, 480));
    EXPECT_EQ(G::cutToScreen(QSize(600, 400), laptop), QSize(600, 400));
}

// The panel is centred on the pointer with its top 20 below it, then pushed inside the margins.
// For the first row x is 720 - 520 / 2 = 460 and y is 300 + 20 = 320. At the right edge 1430 - 260
// = 1170 is too far, so x becomes 1440 - 10 - 520 = 910.
TEST(NotePanelGeometry, placesThePanelBelowThePointer)
{
    struct Case
    {
        const char *name;
        QSize size;
        QPoint pointer;
        QRect visible;
        // When the panel can't fit, the margin applied last decides. In 400 points of width the
        // right margin asks for -130, but the left one gives 10; in 300 points of height the
        // bottom margin gives 300 - 10 - 380 = -90, and the top is left off the screen.
        QPoint origin;
    } cases[] = {
        {"centred, top 20 below", QSize(520, 380), QPoint(720, 300), laptop, QPoint(460, 320)},
        {"right edge", QSize(520, 380), QPoint(1430, 300), laptop, QPoint(910, 320)},
        {"left edge", QSize(520, 380), QPoint(5, 300), laptop, QPoint(10, 320)},
        {"bottom: lies over the pointer", QSize(520, 380), QPoint(720, 860), laptop, QPoint(460, 485)},
        {"top bar", QSize(520, 380), QPoint(720, -20), laptop, QPoint(460, 10)},
        {"second screen", QSize(520, 380), QPoint(1500, 100), QRect(1440, 30, 1920, 1050), QPoint(1450, 120)},
        {"too narrow: left margin wins", QSize(520, 380), QPoint(200, 100), QRect(0, 0, 400, 875), QPoint(10, 120)},
        {"too low: bottom margin wins", QSize(520, 380), QPoint(200, 100), QRect(0, 0, 1440, 300), QPoint(10, -90)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(G::positionNearPointer(c.size, c.pointer, c.visible), c.origin) << c.name;
}

// Despite the name the height may also shrink, as from 500 to 420. The top moves only when the
// bottom would pass 865: from y 400 a height of 500 would end at 900, so the top goes up by 35 to
// 365.
TEST(NotePanelGeometry, growsWithTheTopEdgeFixed)
{
    EXPECT_EQ(G::growToFit(QRect(100, 100, 520, 380), 500, laptop), QRect(100, 100, 520, 500));
    EXPECT_EQ(G::growToFit(QRect(100, 100, 520, 500), 420, laptop), QRect(100, 100, 520, 420));
    // Would reach below the bottom margin: grows upwards instead.
    EXPECT_EQ(G::growToFit(QRect(100, 400, 520, 380), 500, laptop), QRect(100, 365, 520, 500));
    // Without a screen nothing holds it.
    EXPECT_EQ(G::growToFit(QRect(100, 400, 520, 380), 500, std::nullopt), QRect(100, 400, 520, 500));
}

TEST(NotePanelGeometry, resetKeepsTheHorizontalCentre)
{
    // Losing 180 points of width moves the left edge by half of that, from 100 to 190. The top and
    // the height stay as they are.
    EXPECT_EQ(G::resetFrame(QRect(100, 50, 700, 600)), QRect(190, 50, 520, 600));
    EXPECT_EQ(G::resetFrame(QRect(100, 50, 520, 600)), QRect(100, 50, 520, 600));
}

TEST(NotePanelGeometry, aResizeOfUnderAPointChangesNothing)
{
    EXPECT_TRUE(G::isNoOpResize(QSize(520, 380), QSize(520, 380)));
    // One whole point in either direction is already a real resize.
    EXPECT_FALSE(G::isNoOpResize(QSize(520, 380), QSize(521, 380)));
    EXPECT_FALSE(G::isNoOpResize(QSize(520, 380), QSize(520, 379)));
}

TEST(NotePanelGeometry, findsThePointersScreenInOrder)
{
    // The answer is an index into this list. The screens touch at x 1440, which belongs to the
    // second, and a point outside both gives no index.
    const QList<QRect> screens{QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
    EXPECT_EQ(G::screenContaining(QPoint(10, 10), screens), 0);
    EXPECT_EQ(G::screenContaining(QPoint(1500, 10), screens), 1);
    EXPECT_EQ(G::screenContaining(QPoint(-5, 10), screens), std::nullopt);
}

TEST(NotePanelGeometry, aPanelLeftOnAnUnpluggedScreenComesBack)
{
    // The first panel still shows 240 points of its width and stays; the last shows 10 of 520 and
    // is moved to x 910. The tall one is cut to 855, which fills the height between the margins,
    // so its top has to be at 10.
    const QList<QRect> visible{laptop};
    // Still on the laptop: left alone, even partly off an edge.
    EXPECT_EQ(G::keepOnVisibleScreen(QRect(1200, 100, 520, 380), visible, laptop), QRect(1200, 100, 520, 380));
    // Its screen on the right was unplugged: moved inside the laptop's visible frame.
    EXPECT_EQ(G::keepOnVisibleScreen(QRect(2000, 100, 520, 380), visible, laptop), QRect(910, 100, 520, 380));
    // A tall panel from a large screen is cut to fit.
    EXPECT_EQ(G::keepOnVisibleScreen(QRect(2000, 100, 700, 1200), visible, laptop), QRect(730, 10, 700, 855));
    // Only a sliver still showing counts as gone.
    EXPECT_EQ(G::keepOnVisibleScreen(QRect(1430, 100, 520, 380), visible, laptop), QRect(910, 100, 520, 380));
}

TEST(NotePanelSizeStore, readsAndForgetsStoredSizes)
{
    {
        FakePreferenceStore defaults({{NotePanelSizeStore::widthKey, 700.0}, {NotePanelSizeStore::heightKey, 900.0}});
        EXPECT_EQ(NotePanelSizeStore(defaults).load(), QSize(700, 900));
    }
    {
        // Width 800 removes both keys.
        FakePreferenceStore defaults({{NotePanelSizeStore::widthKey, 800.0}, {NotePanelSizeStore::heightKey, 900.0}});
        // The height of 900 would be fine alone, but the two keys only make sense as a pair and go
        // together.
        EXPECT_EQ(NotePanelSizeStore(defaults).load(), std::nullopt);
        EXPECT_FALSE(defaults.contains(NotePanelSizeStore::widthKey));
        EXPECT_FALSE(defaults.contains(NotePanelSizeStore::heightKey));
    }
    {
        // Of the wrong kind: ignored, and left for whoever wrote it.
        FakePreferenceStore defaults({{NotePanelSizeStore::widthKey, QStringLiteral("700")},
                                      {NotePanelSizeStore::heightKey, QStringLiteral("900")}});
        // The text is not converted, though "700" would read as a valid width.
        EXPECT_EQ(NotePanelSizeStore(defaults).load(), std::nullopt);
        EXPECT_TRUE(defaults.contains(NotePanelSizeStore::widthKey));
    }
    {
        // Integers are numbers too; too small is ignored but kept.
        FakePreferenceStore defaults(
            {{NotePanelSizeStore::widthKey, qint64(600)}, {NotePanelSizeStore::heightKey, qint64(300)}});
        // The width of 600 is in range; the height of 300 is what refuses the pair.
        EXPECT_EQ(NotePanelSizeStore(defaults).load(), std::nullopt);
        EXPECT_TRUE(defaults.contains(NotePanelSizeStore::heightKey));
    }
    {
        FakePreferenceStore defaults;
        NotePanelSizeStore store(defaults);
        // Has to be a size within the range, or load() would refuse what was just stored.
        store.store(QSize(640, 480));
        EXPECT_EQ(store.load(), QSize(640, 480));
        store.remove();
        EXPECT_EQ(store.load(), std::nullopt);
    }
}

} // namespace
