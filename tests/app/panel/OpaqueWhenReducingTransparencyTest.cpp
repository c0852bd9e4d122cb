/*
 * Checks that a widget's solid background follows the reduce-transparency switch, both when it
 * flips while the widget is shown and when it is already on at construction.
 */
#include "app/panel/OpaqueWhenReducingTransparency.h"

#include "platform/desktop/AccessibilitySettings.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(OpaqueWhenReducingTransparency, turnsSolidAtOnceWhileOpen)
{
    FakeAccessibilitySettings accessibility;
    QWidget surface;
    surface.show();
    auto *opaque = new OpaqueWhenReducingTransparency(&surface, &accessibility);
    EXPECT_FALSE(opaque->isOpaque());
    EXPECT_FALSE(surface.autoFillBackground());

    // Attached after construction, so the starting state isn't counted among the changes.
    QSignalSpy changes(opaque, &OpaqueWhenReducingTransparency::opaqueChanged);
    accessibility.setReduceTransparency(true);
    EXPECT_TRUE(opaque->isOpaque());
    EXPECT_TRUE(surface.autoFillBackground());
    EXPECT_EQ(surface.backgroundRole(), QPalette::Window);
    accessibility.setReduceMotion(true); // another switch: no change
    accessibility.setReduceTransparency(false);
    EXPECT_FALSE(surface.autoFillBackground());
    // One signal for switching on and one for switching off. The Reduce Motion change in between
    // must add none, or the count would be 3.
    EXPECT_EQ(changes.count(), 2);
}

TEST(OpaqueWhenReducingTransparency, startsSolidWhenAlreadyAsked)
{
    FakeAccessibilitySettings accessibility;
    accessibility.setReduceTransparency(true);
    QWidget surface;
    auto *opaque = new OpaqueWhenReducingTransparency(&surface, &accessibility);
    EXPECT_TRUE(opaque->isOpaque());
    EXPECT_TRUE(surface.autoFillBackground());
}

} // namespace
