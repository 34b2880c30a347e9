// Painting shared by the editor's components: sheared and slanted text, glows, blurred shadows and cut corners.

#include "ui/controls/DrawingRoutines.h"

#include <cmath>
#include <vector>

namespace qfn
{
namespace
{
// Shared painting helpers: shear transforms and glyph paths for slanted text, a repeated three-tap
// blur for single-channel masks, and glow, shadow and gradient helpers. The text routines build
// glyphs with makeTextGlyphPath, lean them with makeShearAboutCentre, then layer shadows and
// fills; drawPathShadow renders a scaled mask, blurs it with blurSingleChannel and draws it back
// at path coordinates. No state is kept between calls.
constexpr float degreesToRadians = 0.017453292f;
} // namespace

int nearestEven (float v) noexcept
{
    // 3.5 gives 4 but 2.5 gives 2, and 2.66 gives 3.
    return (int) std::lrint (v); // the default floating-point rounding mode: to nearest, ties to even
}

juce::AffineTransform makeShearAboutCentre (juce::Rectangle<float> box, float angleDegrees)
{
    // x moves by k times the distance from the box's vertical centre and y stays, so at 10 degrees
    // (k about -0.176) a point 10 units above centre shifts about 1.76 right.
    const auto k = std::tan (-angleDegrees * degreesToRadians);
    const auto cy = box.getY() + box.getHeight() * 0.5f;
    return { 1.0f, k, -k * cy, 0.0f, 1.0f, 0.0f };
}

juce::Path makeTextGlyphPath (const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                              juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification, 1, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

namespace
{
    /** One pass of the three-tap mean over `n` samples spaced `stride` apart, rounded to the
        nearest level; `line` holds a copy of the samples before the pass. */
    void meanOfThreePass (juce::uint8* data, int n, int stride, std::vector<int>& line)
    {
        // The copy lets every output read pre-pass values rather than neighbours already
        // overwritten in this pass.
        for (int i = 0; i < n; ++i)
            line[(size_t) i] = data[i * stride];

        for (int i = 0; i < n; ++i)
        {
            // Samples past either end count as 0, pulling edges down; (sum + 1) / 3 rounds, so a
            // lone 255 between zeros becomes 85, 85, 85.
            const auto left = i > 0 ? line[(size_t) i - 1] : 0;
            const auto right = i + 1 < n ? line[(size_t) i + 1] : 0;
            data[i * stride] = (juce::uint8) ((left + line[(size_t) i] + right + 1) / 3);
        }
    }
} // namespace

void blurSingleChannel (juce::Image& image, int radius)
{
    if (radius < 1 || ! image.isValid() || image.getFormat() != juce::Image::SingleChannel)
        return;

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    // Each pass spreads a pixel one step further, so 2 x radius passes reach 2 x radius pixels
    // each way; rows go first, then columns, sharing one buffer sized for the longer side.
    const auto passes = 2 * radius;
    std::vector<int> line ((size_t) std::max (bitmap.width, bitmap.height));

    for (int y = 0; y < bitmap.height; ++y)
        for (int pass = 0; pass < passes; ++pass)
            meanOfThreePass (bitmap.getLinePointer (y), bitmap.width, bitmap.pixelStride, line);

    for (int x = 0; x < bitmap.width; ++x)
        for (int pass = 0; pass < passes; ++pass)
            meanOfThreePass (bitmap.getPixelPointer (x, 0), bitmap.height, bitmap.lineStride, line);
}

void drawGlowStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float size, float alpha)
{
    // At or below 0.004, about one 8-bit step, nothing is drawn.
    if (alpha <= 0.004f)
        return;

    // Size 38 gives radii 6 and 3; the wider, stronger halo goes down first. The path itself is
    // not filled.
    const auto outerRadius = std::max (1, qfn::nearestEven (size * 0.16f));
    const auto innerRadius = std::max (1, qfn::nearestEven (size * 0.07f));
    juce::DropShadow (colour.withAlpha (alpha * 0.85f), outerRadius, {}).drawForPath (g, path);
    juce::DropShadow (colour.withAlpha (alpha * 0.55f), innerRadius, {}).drawForPath (g, path);
}

void drawPathShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, float scale,
                     juce::Graphics::ResamplingQuality quality)
{
    // Bounds 100 x 20, radius 4 and scale 2 give margin 5, a 220 x 60 mask and a blur radius of 8
    // mask pixels.
    const auto margin = (float) (radius + 1);
    const auto bounds = path.getBounds();
    const auto width = (int) std::ceil (std::max (0.0f, bounds.getWidth() + 2.0f * margin) * scale);
    const auto height = (int) std::ceil (std::max (0.0f, bounds.getHeight() + 2.0f * margin) * scale);

    if (width <= 2 || height <= 2)
        return;

    const auto originX = bounds.getX() - margin;
    const auto originY = bounds.getY() - margin;

    juce::Image mask (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics maskContext (mask);
        maskContext.setColour (juce::Colours::white);
        maskContext.fillPath (path, juce::AffineTransform::scale (scale).translated (-originX * scale, -originY * scale));
    }
    qfn::blurSingleChannel (mask, std::max (1, qfn::nearestEven ((float) radius * scale)));

    g.setImageResamplingQuality (quality);
    g.setColour (colour);
    // Scaling by 1 / scale and moving to originX, originY puts the mask back over the path; true
    // fills its alpha with the current colour.
    g.drawImageTransformed (mask, { 1.0f / scale, 0.0f, originX, 0.0f, 1.0f / scale, originY }, true);
}

juce::ColourGradient makeVerticalGradient (juce::Rectangle<float> box, juce::Colour colour, float strength)
{
    // Strength 0.5 gives alpha 0.225 at the top to 0.775 at the bottom; strength 1 gives 0.45 to
    // 1, clamped from 1.55.
    const auto alphaAt = [strength] (float factor) { return juce::jlimit (0.0f, 1.0f, strength * factor); };
    return { colour.withAlpha (alphaAt (0.45f)), box.getX(), box.getY(),
             colour.withAlpha (alphaAt (1.55f)), box.getX(), box.getBottom(), false };
}

void drawShearedTextPath (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                          const ColourScheme& scheme, juce::Colour colour, float angleDegrees)
{
    auto path = qfn::makeTextGlyphPath (text, box, font, juce::Justification::centred);
    path.applyTransform (qfn::makeShearAboutCentre (box, angleDegrees));

    if (! isLightScheme (scheme))
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 140), 3, { 1, 2 }).drawForPath (g, path);

    g.setColour (colour);
    g.fillPath (path);
}

void drawSlantedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                      const ColourScheme& scheme, juce::Colour faceColour, juce::Colour extrudeColour,
                      float angleDegrees, int dx, int dy, float shadowAlpha, int shadowRadius,
                      juce::Justification justification)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // Layers go extrude at (dx, dy), then the dark-scheme shadow, then the face, each over the
    // last; the shadow's glyph path is sheared by this transform too.
    g.addTransform (qfn::makeShearAboutCentre (box, angleDegrees)); // everything below is sheared
    g.setFont (font);

    g.setColour (extrudeColour);
    g.drawText (text, box.translated ((float) dx, (float) dy), justification, false);

    if (! isLightScheme (scheme))
    {
        const auto path = qfn::makeTextGlyphPath (text, box, font, justification);
        juce::DropShadow (juce::Colours::black.withAlpha (shadowAlpha), std::max (1, shadowRadius), { 1, 1 }).drawForPath (g, path);
    }

    g.setColour (faceColour);
    g.drawText (text, box, justification, false);
}

void drawSlantedGlowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                          juce::Colour colour, float angleDegrees, float alpha, juce::Justification justification)
{
    if (alpha <= 0.001f)
        return;

    auto path = qfn::makeTextGlyphPath (text, box, font, justification);
    path.applyTransform (qfn::makeShearAboutCentre (box, angleDegrees));

    // Three concentric halos with radii 16, 8 and 3 and falling alpha; the text itself is not
    // drawn.
    juce::DropShadow (colour.withAlpha (alpha), 16, {}).drawForPath (g, path);
    juce::DropShadow (colour.withAlpha (alpha * 0.9f), 8, {}).drawForPath (g, path);
    juce::DropShadow (colour.withAlpha (alpha * 0.7f), 3, {}).drawForPath (g, path);
}

juce::Path makeCutCornerPath (juce::Rectangle<float> box, float topLeft, float topRight, float bottomRight, float bottomLeft)
{
    const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
    juce::Path path;
    // The outline runs clockwise from the end of the top-left cut; each cut spans the same
    // distance along both edges it joins, and a zero cut repeats the corner point.
    path.startNewSubPath (x + topLeft, y);
    path.lineTo (x + w - topRight, y);
    path.lineTo (x + w, y + topRight);
    path.lineTo (x + w, y + h - bottomRight);
    path.lineTo (x + w - bottomRight, y + h);
    path.lineTo (x + bottomLeft, y + h);
    path.lineTo (x, y + h - bottomLeft);
    path.lineTo (x, y + topLeft);
    path.closeSubPath();
    return path;
}
} // namespace qfn
