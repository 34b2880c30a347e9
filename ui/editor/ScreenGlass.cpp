// The glass over the display screens: its reflection, lit edges and pane outlines, rendered once into an image.

#include "ui/editor/ScreenGlass.h"
#include "ui/controls/KnubLnF.h"

#include "ui/controls/DrawingRoutines.h"

#include <cmath>

namespace
{
// Scales all four edge fades; the top gets 0.42, the left 0.294, the right 0.231 and the bottom
// 0.189 of black.
constexpr float edgeFadeStrength = 0.42f;
constexpr float edgeFadeSize = 14.0f; // logical units, the top strip's height

/** A diagonal band of `text` from the top-left to the bottom-right corner, peaking at 0.28. */
juce::ColourGradient diagonalBand (juce::Colour text, float w, float h, juce::uint8 peak, juce::uint8 tail)
{
    // The gradient runs from (0, 0) to (w, h) and both ends are transparent, so the band rises to
    // `peak`, drops to `tail`, then fades to nothing at the far corner.
    juce::ColourGradient gradient { text.withAlpha ((juce::uint8) 0), 0.0f, 0.0f, text.withAlpha ((juce::uint8) 0), w, h, false };
    gradient.addColour (0.28, text.withAlpha (peak));
    gradient.addColour (0.52, text.withAlpha (tail));
    return gradient;
}

void fillStrip (juce::Graphics& g, juce::Colour start, juce::Point<float> from, juce::Point<float> to, juce::Rectangle<float> strip)
{
    // Goes from `start` at `from` to transparent at `to`; the strip must span from `from` to `to`
    // so the fade reaches zero at its inner edge.
    g.setGradientFill ({ start, from, start.withAlpha ((juce::uint8) 0), to, false });
    g.fillRect (strip);
}
} // namespace

namespace qfn
{
bool GlassPane::operator== (const GlassPane& other) const noexcept
{
    return x == other.x && y == other.y && width == other.width && height == other.height
        && juce::approximatelyEqual (radius, other.radius);
}

ScreenGlass::ScreenGlass()
{
    setInterceptsMouseClicks (false, false);
    // Not opaque, so the screens underneath show through wherever the image is transparent.
    setOpaque (false);
}

ScreenGlass::~ScreenGlass()
{
    sheenImage = {};
    panes.clear();
}

void ScreenGlass::dropImage()
{
    sheenImage = {};
    repaint();
}

void ScreenGlass::setStyle (int newStyle)
{
    // An equal style keeps the cached image.
    if (newStyle != style)
    {
        style = newStyle;
        dropImage();
    }
}

void ScreenGlass::lookAndFeelChanged()
{
    // Schemes are compared by pointer, so only a different scheme rebuilds the image; paint()
    // checks the scheme again in case it changes without this call.
    if (KnubLnF::findScheme (*this) != imageScheme)
        dropImage();
    repaint();
}

void ScreenGlass::setPanes (const std::vector<GlassPane>& newPanes)
{
    if (newPanes != panes)
    {
        panes = newPanes;
        dropImage();
    }
}

float ScreenGlass::imageScaleFor (float physicalScale) noexcept
{
    if (! std::isfinite (physicalScale))
        return 1.0f;

    // For example, a physical scale of 3 gives 6 / 2 = 3, which is clamped to 2, and 0.4 ends up
    // at 1.
    return juce::jlimit (1.0f, 2.0f, (float) qfn::nearestEven (2.0f * physicalScale) / 2.0f);
}

void ScreenGlass::paint (juce::Graphics& g)
{
    const auto* scheme = KnubLnF::findScheme (*this);
    if (scheme == nullptr || style == invisibleStyle)
        return;

    if (scheme != imageScheme)
        sheenImage = {};

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (w > 0.0f && h > 0.0f)
    {
        // The image size follows the scale; for example, 300 x 100 logical at scale 2 needs 600 x
        // 200 pixels.
        const auto s = imageScaleFor (g.getInternalContext().getPhysicalPixelScaleFactor());
        const auto imageWidth = qfn::nearestEven (w * s);
        const auto imageHeight = qfn::nearestEven (h * s);

        if (! (sheenImage.isValid() && sheenImage.getWidth() == imageWidth && sheenImage.getHeight() == imageHeight))
        {
            imageScale = s;
            imageScheme = scheme;
            // The image starts cleared to transparent, so a style other than sheenStyle caches an
            // empty image that is still valid and is not rebuilt.
            sheenImage = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true, juce::NativeImageType());
            juce::Graphics imageContext (sheenImage);
            // The renderers then draw in logical units.
            imageContext.addTransform (juce::AffineTransform::scale (imageScale));

            if (style == sheenStyle)
                renderSheen (imageContext, w, h, *scheme);
        }
    }

    if (sheenImage.isValid())
        g.drawImageTransformed (sheenImage, juce::AffineTransform::scale (1.0f / imageScale), false);
}

void ScreenGlass::renderSheen (juce::Graphics& g, float w, float h, const ColourScheme& scheme) const
{
    const auto text = scheme.text;

    // A faint reflection across the whole glass, brightest a quarter of the way down the diagonal.
    g.setGradientFill (diagonalBand (text, w, h, 14, 3));
    g.fillRect (0.0f, 0.0f, w, h);

    // The glass's lit top edge, fading from left to right.
    g.setGradientFill ({ text.withAlpha ((juce::uint8) 41), 0.0f, 0.0f, text.withAlpha ((juce::uint8) 5), w, 0.0f, false });
    // The lit edge is one logical unit tall.
    g.fillRect (0.0f, 0.0f, w, 1.0f);

    if (! panes.empty())
    {
        // The pane outlines use the same diagonal band, much brighter (117 against 14), so they
        // catch the reflection.
        g.setGradientFill (diagonalBand (text, w, h, 117, 26));
        // Mitered joins keep the cut corners sharp.
        const juce::PathStrokeType outline (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

        for (const auto& pane : panes)
            g.strokePath (makeCutCornerPath ({ pane.x, pane.y, pane.width, pane.height }, pane.radius, pane.radius,
                                             pane.radius, pane.radius),
                          outline);
    }

    // The fades are drawn last, so they darken the outlines near the edges too.
    drawEdgeFades (g, w, h, edgeFadeStrength);
}

void ScreenGlass::drawEdgeFades (juce::Graphics& g, float w, float h, float strength)
{
    // Black fading inward from each edge: strongest at the top, then left, right and bottom.
    const auto black = juce::Colours::black;
    // With a size of 14, the bottom strip is 8.4 units and the right strip 11.2.
    const auto bottom = 0.6f * edgeFadeSize;
    const auto right = 0.8f * edgeFadeSize;

    // The strips overlap at the corners, so the corners are darkened twice.
    fillStrip (g, black.withAlpha (1.0f * strength), { 0.0f, 0.0f }, { 0.0f, edgeFadeSize }, { 0.0f, 0.0f, w, edgeFadeSize });
    fillStrip (g, black.withAlpha (0.7f * strength), { 0.0f, 0.0f }, { edgeFadeSize, 0.0f }, { 0.0f, 0.0f, edgeFadeSize, h });
    fillStrip (g, black.withAlpha (0.45f * strength), { 0.0f, h }, { 0.0f, h - bottom }, { 0.0f, h - bottom, w, bottom });
    fillStrip (g, black.withAlpha (0.55f * strength), { w, 0.0f }, { w - right, 0.0f }, { w - right, 0.0f, right, h });
}
} // namespace qfn
