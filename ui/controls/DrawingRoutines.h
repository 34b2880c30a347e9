#pragma once

#include "presets/ColourScheme.h"

#include <juce_graphics/juce_graphics.h>

namespace qfn
{
/** Shared painting routines of the editor. All of them draw into the given context on the message
    thread and keep nothing between calls. Shear angles are in degrees; a positive angle leans the
    top of the text to the right, about the vertical centre of the text box. */

/** Two soft glows around `path` (blur radii 0.16 and 0.07 of `size`, at 0.85 and 0.55 of `alpha`);
    the path itself is neither filled nor stroked. Nothing for alpha <= 0.004. */
void drawGlowStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float size, float alpha);

/** A blurred copy of `path` filled with `colour`, rendered and blurred at `scale` of full
    resolution (blur radius scaled too) and drawn back at full size with `quality`. A fresh image
    every call; nothing when the reduced image would be 2 px or less on a side. */
void drawPathShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, float scale,
                     juce::Graphics::ResamplingQuality quality);

/** A vertical linear gradient over `box` in `colour`: alpha 0.45 x strength at the top edge and
    1.55 x strength at the bottom edge (each clamped to 0..1); the colour's own alpha is ignored. */
juce::ColourGradient makeVerticalGradient (juce::Rectangle<float> box, juce::Colour colour, float strength);

/** `text` centred in `box` as a sheared glyph path filled with `colour`; on dark schemes a dark drop
    shadow (alpha 140, radius 3, offset 1, 2) lies under it. */
void drawShearedTextPath (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                          const qfn::ColourScheme& scheme, juce::Colour colour, float angleDegrees);

/** Sheared text drawn twice: a hard copy in `extrudeColour` moved by (dx, dy) behind the face in
    `faceColour`; on dark schemes a soft black shadow (`shadowAlpha`, `shadowRadius`, offset 1, 1)
    lies between them. */
void drawSlantedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                      const qfn::ColourScheme& scheme, juce::Colour faceColour, juce::Colour extrudeColour,
                      float angleDegrees, int dx, int dy, float shadowAlpha, int shadowRadius,
                      juce::Justification justification);

/** Only the glow of sheared text: three blurs of its glyphs (radii 16, 8 and 3 at alpha, 0.9 and 0.7
    of `alpha`); the letters themselves are not filled. Nothing for alpha <= 0.001. */
void drawSlantedGlowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                          juce::Colour colour, float angleDegrees, float alpha, juce::Justification justification);

/** The outline of `box` with its corners cut off diagonally by the given lengths, clockwise from the
    top-left; a cut of 0 leaves a square corner. */
juce::Path makeCutCornerPath (juce::Rectangle<float> box, float topLeft, float topRight, float bottomRight, float bottomLeft);

/** The shear about the vertical centre of `box`: x' = x + k (y - cy), k = tan (-angle). */
juce::AffineTransform makeShearAboutCentre (juce::Rectangle<float> box, float angleDegrees);

/** The outline of `text` laid into `box` on one line with `justification`, squeezed horizontally as
    far as needed to fit. */
juce::Path makeTextGlyphPath (const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                              juce::Justification justification);

/** Blurs a single-channel image in place: 2 x radius passes of a three-tap mean along the rows,
    then along the columns (pixels outside the image count as 0). The spread per axis has a variance
    of 4 x radius / 3 px^2, the same as the framework's drop shadows of that radius, so shadows
    drawn either way match. Does nothing for radius < 1 or an image that is not single-channel. */
void blurSingleChannel (juce::Image& image, int radius);

/** v rounded to the nearest integer, halves to even (the rounding of the colour alpha bytes). */
int nearestEven (float v) noexcept;
} // namespace qfn
