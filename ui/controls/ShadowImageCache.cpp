// A path's blurred shadow image, rebuilt only when its pixel bounds or offset change.

#include "ui/controls/ShadowImageCache.h"

#include "ui/controls/DrawingRoutines.h"

#include <cmath>

namespace qfn
{
void ShadowImageCache::drawPathShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                       juce::Point<int> shadowOffset, juce::Point<float> position)
{
    constexpr int margin = blurRadius + 1; // room for the blur to spread on every side
    const auto bounds = path.getBounds().getSmallestIntegerContainer();
    // With blurRadius 17 the margin is 18, so a path whose bounds are 100 x 40 px gets a 136 x 76
    // image.
    const auto newWidth = std::max (0, bounds.getWidth() + 2 * margin);
    const auto newHeight = std::max (0, bounds.getHeight() + 2 * margin);

    if (newWidth <= 2 || newHeight <= 2)
        return;

    // The image's top-left is the path's bounds moved by the offset and pulled out by the margin:
    // bounds at (10, 20) with offset (0, 4) give (-8, 6).
    const auto newX = bounds.getX() + shadowOffset.x - margin;
    const auto newY = bounds.getY() + shadowOffset.y - margin;

    // The path itself is not compared, so a different shape with the same whole-pixel bounds and
    // offset reuses the old image.
    if (! image.isValid() || newX != x || newY != y || newWidth != width || newHeight != height
        || radius != blurRadius || shadowOffset != offset)
    {
        x = newX;
        y = newY;
        width = newWidth;
        height = newHeight;
        offset = shadowOffset;
        radius = blurRadius;

        // A cleared single-channel image serves as an alpha mask; the colour is applied only when
        // it is drawn.
        image = juce::Image (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
        {
            // The inner block ends this Graphics before the blur reads the image's pixels.
            juce::Graphics maskContext (image);
            maskContext.setColour (juce::Colours::white);
            // The offset only moves where the image is drawn, never its content.
            maskContext.fillPath (path, juce::AffineTransform::translation ((float) (margin - bounds.getX()),
                                                                            (float) (margin - bounds.getY())));
        }
        qfn::blurSingleChannel (image, radius);
    }

    g.setColour (colour);
    const auto drawX = (float) x + position.x;
    const auto drawY = (float) y + position.y;
    constexpr float wholePixelTolerance = 0.001f;

    // Example: a drawX of 12.0005 counts as whole and is blitted at 12.
    if (std::abs (drawX - std::round (drawX)) <= wholePixelTolerance && std::abs (drawY - std::round (drawY)) <= wholePixelTolerance)
    {
        // The final true fills the image's alpha with the colour set above.
        g.drawImageAt (image, (int) std::round (drawX), (int) std::round (drawY), true);
    }
    else if (! g.getClipBounds().isEmpty())
    {
        // A fractional position resamples through a transform; it is skipped when the clip is
        // empty.
        g.drawImageTransformed (image, juce::AffineTransform::translation (drawX, drawY), true);
    }
}
} // namespace qfn
