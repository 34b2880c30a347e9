#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/CornerResizeGrip.h"

#include <vector>

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::CornerResizeGrip;

juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    const auto p = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, p, now, 1, false };
}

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

TEST_F (CornerResizeGripTest, VerticalDragReportsStartHeightPlusTravel)
{
    grip.mouseDown (mouseAt (grip, { 5, 5 }));
    grip.mouseDrag (mouseAt (grip, { 5, 45 }));
    grip.mouseDrag (mouseAt (grip, { 5, -20 }));
    grip.mouseDrag (mouseAt (grip, { -300, 5 })); // horizontal travel alone: the start height
    EXPECT_EQ (reported, (std::vector<int> { 398, 333, 358 }));
}

TEST_F (CornerResizeGripTest, DragStaysAnchoredToTheScreenWhileTheGripMoves)
{
    grip.mouseDown (mouseAt (grip, { 5, 5 })); // screen y 349
    grip.setTopLeftPosition (686, 384);         // the window grew by 40 under the pointer
    grip.mouseDrag (mouseAt (grip, { 5, 5 }));  // screen y 389: 40 below the start
    EXPECT_EQ (reported, (std::vector<int> { 398 }));
}

TEST_F (CornerResizeGripTest, MissingCallbacksStartFromZeroOrDoNothing)
{
    grip.getTargetHeight = nullptr;
    grip.mouseDown (mouseAt (grip, { 5, 5 }));
    grip.mouseDrag (mouseAt (grip, { 5, 45 }));
    EXPECT_EQ (reported, (std::vector<int> { 40 }));

    grip.setTargetHeight = nullptr;
    grip.mouseDrag (mouseAt (grip, { 5, 80 }));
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
