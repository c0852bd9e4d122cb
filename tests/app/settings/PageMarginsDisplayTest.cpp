/*
 * Pins the display names of three page margins in both units and the point sizes that map to a
 * logo preset.
 */
#include "app/settings/PageMarginsDisplay.h"
#include "app/settings/LogoSize.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(DisplaySettings, MarginNamesAndLogoPresets)
{
    using M = LayoutConstants::PageMargins;
    struct Case
    {
        M margins;
        const char *inches;
        const char *millimetres;
    };
    // Millimetres are whole numbers: 1.25 inches is 31.75 mm and shows as 32.
    for (const Case &c :
         {Case{M::narrow, "Narrow (0.75\")", "Narrow (19 mm)"}, Case{M::standard, "Standard (1\")", "Standard (25 mm)"},
          Case{M::wide, "Wide (1.25\")", "Wide (32 mm)"}}) {
        EXPECT_EQ(PageMarginsDisplay::displayName(c.margins, false), QString::fromLatin1(c.inches));
        EXPECT_EQ(PageMarginsDisplay::displayName(c.margins, true), QString::fromLatin1(c.millimetres));
    }
    EXPECT_EQ(LogoSize::fromPoints(45.0), LogoSize(LogoSize::medium));
    EXPECT_EQ(LogoSize::fromPoints(30), LogoSize(LogoSize::small));
    EXPECT_EQ(LogoSize::fromPoints(60), LogoSize(LogoSize::large));
    // Sizes must match a preset: 44.9 is not rounded up to medium's 45, nor 50 drawn to its
    // nearest neighbour.
    EXPECT_FALSE(LogoSize::fromPoints(44.9).has_value());
    EXPECT_FALSE(LogoSize::fromPoints(50).has_value());
}

} // namespace
