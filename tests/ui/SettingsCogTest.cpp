#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/RepaintProbe.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/SettingsCog.h"

using qfn::ColourScheme;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::SettingsCog;
using qfn::test::colourDistance;
using qfn::test::renderComponent;

class SettingsCogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildColourSchemes();
        cog.setSize (21, 21);
    }

    const ColourScheme& s = colourSchemeAt (1);
    SettingsCog cog;
    qfn::test::SchemeLookAndFeel look { cog, &colourSchemeAt (1) };

    // Probes for a 21 x 21 cog: the gear is centred at 10.5 with rim radius 5.88 (0.28 h).
    static constexpr int tileX = 19, tileY = 1; // inside the square top-right corner, clear of outline and gear
    static constexpr int rimX = 16, rimY = 10;  // on the gear's rim, right of the centre
};

TEST_F (SettingsCogTest, OpenMenuFillsTheTileInPrimaryWithTheGearInBackground)
{
    cog.setMenuOpen (true);
    const auto image = renderComponent (cog);
    EXPECT_LE (colourDistance (image.getPixelAt (tileX, tileY), s.primary), 3);
    EXPECT_EQ (image.getPixelAt (tileX, tileY).getAlpha(), 255);
    EXPECT_LE (colourDistance (image.getPixelAt (rimX, rimY), s.bg), 30);
}

TEST_F (SettingsCogTest, TheMenuStateRepaintsOnlyWhenItChanges)
{
    auto& probe = qfn::test::RepaintProbe::attachTo (cog);
    struct Step { bool open; bool isOpen; int repaints; };
    for (const auto& step : { Step { false, false, 0 }, Step { true, true, 1 }, Step { true, true, 1 }, Step { false, false, 2 } })
    {
        cog.setMenuOpen (step.open);
        EXPECT_EQ (cog.isMenuOpen(), step.isOpen);
        EXPECT_EQ (probe.count, step.repaints) << step.open;
    }
    cog.setCachedComponentImage (nullptr);
}

TEST_F (SettingsCogTest, ClosedMenuShowsOnlyTheOutlineAndADimGear)
{
    const auto image = renderComponent (cog);
    EXPECT_EQ (image.getPixelAt (tileX, tileY).getAlpha(), 0); // the fill is invisible
    EXPECT_GT (image.getPixelAt (20, 10).getAlpha(), 100);     // the outline on the right edge
    EXPECT_LE (colourDistance (image.getPixelAt (rimX, rimY), s.dim), 30);
}

TEST_F (SettingsCogTest, EightTeethStickOutOfTheRim)
{
    // Teeth reach 2 units past the rim (radius 7.88): straight up and at 45 degrees, not in between.
    const auto image = renderComponent (cog);
    EXPECT_GT (image.getPixelAt (10, 3).getAlpha(), 100);  // tooth at 0 degrees, y = 10.5 - 7.4
    EXPECT_GT (image.getPixelAt (15, 5).getAlpha(), 100);  // tooth at 45 degrees
    EXPECT_LT (image.getPixelAt (13, 3).getAlpha(), 60);   // gap between them
}
} // namespace
