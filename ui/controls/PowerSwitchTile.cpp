// Painting the on/off key-cap of the editor's switches, from off through hover to lit.

#include "ui/controls/PowerSwitchTile.h"

#include "ui/controls/DrawingRoutines.h"

#include <cmath>

namespace qfn
{
namespace
{
// The shadows and strokes below draw along paths, so every rounded box is built as a path; the
// outline shifted by offsets gives the rims and bevels.
juce::Path roundedBox (float x, float y, float w, float h, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (x, y, w, h, corner);
    return path;
}

juce::Path roundedBox (juce::Rectangle<float> box, float corner)
{
    return roundedBox (box.getX(), box.getY(), box.getWidth(), box.getHeight(), corner);
}

// Draws `path` blurred by `radius` in `colour` and shifted by (dx, dy), under whatever is painted
// next.
void dropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, int dx, int dy)
{
    juce::DropShadow (colour, radius, { dx, dy }).drawForPath (g, path);
}

// Clamps a blend amount to 0..1. NaN or infinity reads as 0, so a bad value draws the tile off and
// not hovered.
float amount (float v) noexcept
{
    return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;
}

// Mitered joins and butt caps, so an offset outline keeps its corners.
juce::PathStrokeType strokeOf (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}
} // namespace

// `on` and `hover` are blends from 0 to 1, so an animation can pass in-between values. An accent
// with zero alpha falls back to the scheme's primary.
void drawPowerSwitchTile (juce::Graphics& g, const juce::Rectangle<float>& bounds, const ColourScheme& scheme,
                          float on, float hover, juce::Colour accent)
{
    using qfn::nearestEven;

    on = amount (on);
    hover = amount (hover);
    const auto off = 1.0f - on;
    // How far the face moves towards the lamp colours: all the way when on, at most 0.22 from
    // hover alone. For example, on 0.5 and hover 1 gives 0.5 + 0.5 x 0.22 = 0.61.
    const auto lift = juce::jlimit (0.0f, 1.0f, on + off * 0.22f * hover);
    // On 0.8 and hover 1 gives 1.1, which is clamped to 1.
    const auto glow = juce::jlimit (0.0f, 1.0f, on + 0.3f * hover);
    const auto light = isLightScheme (scheme);
    const auto lightMix = light ? 0.3f : 1.0f;       // light schemes: tints three tenths as strong
    const auto lightShade = light ? 0.45f : 1.0f;    // light schemes: shadows a little under half as dark
    const auto lamp = accent.getAlpha() != 0 ? accent : scheme.primary;
    const auto u = bounds.getHeight() / 24.0f;       // drawing unit: 1 for a tile 24 high

    // A lit tile sinks 0.9 units like a pressed key, 0.9 px at 24 high. Its height is kept, so its
    // bottom passes the bounds by that much.
    const juce::Rectangle<float> tile { bounds.getX(), bounds.getY() + 0.9f * u * on, bounds.getWidth(), bounds.getHeight() };
    const auto tileCorner = 0.3f * bounds.getHeight();
    const auto tilePath = roundedBox (tile, tileCorner);

    // The face is inset 2.2 units on each side. Its size is clamped at 0 so a tiny tile draws an
    // empty face and not a negative box.
    const auto inset = 2.2f * u;
    const juce::Rectangle<float> face { tile.getX() + inset, tile.getY() + inset,
                                        std::max (0.0f, tile.getWidth() - 2.0f * inset),
                                        std::max (0.0f, tile.getHeight() - 2.0f * inset) };
    const auto faceCorner = 0.3f * face.getHeight();
    const auto facePath = roundedBox (face, faceCorner);

    // The drop shadow fades and its downward offset shrinks as the switch goes on, so a pressed
    // key casts almost none. The radius stays at least 2 and the offset at least 1.
    if (off > 0.01f)
        dropShadow (g, tilePath, juce::Colours::black.withAlpha (0.42f * off * lightShade),
                    std::max (2, nearestEven (2.6f * u)), 0, std::max (1, nearestEven (1.5f * u * off)));

    // This wide lamp halo is drawn before the body, so only the part spreading past the tile stays
    // visible.
    if (glow > 0.004f)
        dropShadow (g, facePath, lamp.withAlpha (0.38f * glow), std::max (5, nearestEven (6.5f * u)), 0, 0);

    // Body: an off tile is lit from above (top mixed further towards the text colour), an on tile
    // from below.
    g.setGradientFill ({ scheme.bg.interpolatedWith (scheme.text, (0.075f - 0.045f * on) * lightMix), tile.getX(), tile.getY(),
                         scheme.bg.interpolatedWith (scheme.text, (0.015f + 0.04f * on) * lightMix), tile.getX(), tile.getBottom(),
                         false });
    g.fillPath (tilePath);

    if (on > 0.01f)
    {
        // A dark rim inside the top edge: the tile outline moved down, clipped to the tile.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (tilePath);
        g.setColour (juce::Colours::black.withAlpha (0.34f * on * lightShade));
        g.strokePath (roundedBox (tile.getX(), tile.getY() + 1.6f * u, bounds.getWidth(), bounds.getHeight(), tileCorner),
                      strokeOf (std::max (0.8f, 1.3f * u)));
    }

    // A second, tighter halo after the body lights the tile's surface around the face.
    if (glow > 0.004f)
        dropShadow (g, facePath, lamp.withAlpha (0.3f * glow), std::max (2, nearestEven (2.4f * u)), 0, 0);

    const auto tint = scheme.text.withMultipliedSaturation (0.25f);
    const auto centreColour = scheme.bg.interpolatedWith (tint, 0.2f).interpolatedWith (lamp.interpolatedWith (scheme.text, 0.45f), lift);
    const auto edgeColour = scheme.bg.interpolatedWith (tint, 0.11f).interpolatedWith (lamp.darker (0.38f), lift);
    const auto centreX = face.getX() + 0.5f * face.getWidth();
    const auto centreY = face.getY() + 0.38f * face.getHeight();
    // A radial fill centred a little above the face's middle reaches the edge colour 0.6 face
    // widths out.
    g.setGradientFill ({ centreColour, centreX, centreY, edgeColour, centreX + 0.6f * face.getWidth(), centreY, true });
    g.fillPath (facePath);

    {
        // Bevel: a light line inside the face's top edge and a dark one inside its bottom edge.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (facePath);
        const auto t = std::max (0.8f, 1.1f * u);
        const juce::Rectangle<float> bevel { face.getX() + t * 0.5f, face.getY() + t * 0.5f,
                                             std::max (0.0f, face.getWidth() - t), std::max (0.0f, face.getHeight() - t) };
        g.setColour (scheme.text.withAlpha (0.16f + 0.22f * lift));
        // Clipped to the face, the lowered box's bottom run lies outside and is cut away, leaving
        // the top line.
        g.strokePath (roundedBox (bevel.translated (0.0f, t), faceCorner), strokeOf (t));
        g.setColour (scheme.bg.withAlpha (0.45f - 0.25f * lift));
        g.strokePath (roundedBox (bevel.translated (0.0f, -t), faceCorner), strokeOf (t));
    }

    // Last, a thin translucent background-coloured outline separates the face from the body.
    g.setColour (scheme.bg.withAlpha ((juce::uint8) 140));
    g.strokePath (facePath, strokeOf (std::max (0.7f, 0.6f * u)));
}
} // namespace qfn
