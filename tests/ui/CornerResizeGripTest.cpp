#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ControlPointer.h"
#include "support/Display.h"
#include "ui/controls/CornerResizeGrip.h"

#include <memory>
#include <vector>

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::CornerResizeGrip;

/** An editor stand-in 358 high with the grip in its bottom-right corner. */
class CornerResizeGripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildColourSchemes();
        owner.setBounds (0, 0, 700, 358);
        owner.addAndMakeVisible (grip);
        grip.setBounds (686, 344, 14, 14);
        grip.getTargetHeight = [this] { return owner.getHeight(); };
        grip.setTargetHeight = [this] (int h) { reported.push_back (h); };
    }

    juce::Component owner;
    CornerResizeGrip grip;
    std::vector<int> reported;
};

/** The stand-in as a window of its own, dragged through its peer. Pointer positions are in the
    grip's coordinates at the time of the event. */
class CornerResizeGripDragTest : public CornerResizeGripTest
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        CornerResizeGripTest::SetUp();
        pointer = std::make_unique<qfn::test::ControlPointer> (owner);
    }

    void TearDown() override { pointer.reset(); }

    void press (juce::Point<int> p) { pointer->press (grip, p.toFloat()); }
    void dragTo (juce::Point<int> p) { pointer->dragTo (grip, p.toFloat()); } // the button still held

    std::unique_ptr<qfn::test::ControlPointer> pointer;
};

TEST_F (CornerResizeGripDragTest, VerticalDragReportsStartHeightPlusTravel)
{
    press ({ 5, 5 });
    dragTo ({ 5, 45 });
    dragTo ({ 5, -20 });
    dragTo ({ -300, 5 }); // horizontal travel alone: the start height
    EXPECT_EQ (reported, (std::vector<int> { 398, 333, 358 }));
}

TEST_F (CornerResizeGripDragTest, DragStaysAnchoredToTheScreenWhileTheGripMoves)
{
    press ({ 5, 5 });                    // window y 349
    grip.setTopLeftPosition (686, 384);  // the window grew by 40 under the pointer
    dragTo ({ 5, 5 });                   // window y 389: 40 below the start
    EXPECT_EQ (reported, (std::vector<int> { 398 }));
}

TEST_F (CornerResizeGripDragTest, MissingCallbacksStartFromZeroOrDoNothing)
{
    grip.getTargetHeight = nullptr;
    press ({ 5, 5 });
    dragTo ({ 5, 45 });
    EXPECT_EQ (reported, (std::vector<int> { 40 }));

    grip.setTargetHeight = nullptr;
    dragTo ({ 5, 80 });
    EXPECT_EQ (reported.size(), 1u);
}

TEST_F (CornerResizeGripTest, PaintsThreeDiagonalStrokesInTheDimColour)
{
    juce::Image canvas (juce::Image::ARGB, 14, 14, true, juce::SoftwareImageType());
    {
        juce::Graphics g (canvas);
        grip.paint (g); // null scheme: registry entry 0
    }
    // The strokes 6 and 10 units from the corner run along x + y = 20 and x + y = 16.
    for (const auto& p : { juce::Point<int> (9, 10), juce::Point<int> (7, 8), juce::Point<int> (11, 4) })
    {
        const auto pixel = canvas.getPixelAt (p.x, p.y);
        EXPECT_GT (pixel.getAlpha(), 60) << p.toString();
        const auto dim = colourSchemeAt (0).dim;
        const auto distance = std::abs (pixel.getRed() - dim.getRed()) + std::abs (pixel.getGreen() - dim.getGreen())
                            + std::abs (pixel.getBlue() - dim.getBlue());
        EXPECT_LE (distance, 8) << p.toString(); // unpremultiplied from a partly covered pixel
    }
    EXPECT_EQ (canvas.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (13, 0).getAlpha(), 0);
}
} // namespace
