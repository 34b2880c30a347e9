// The editor's background: its cached picture and how each part of it is drawn.

#include "ui/editor/EditorBackground.h"

#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/editor/EditorCommon.h"
#include "ui/editor/EditorLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qfn
{
using namespace qfn::editor;

void EditorBackground::paint (juce::Graphics& g, const ColourScheme& s, double nowSeconds)
{
    // Within directAfterResizeSeconds of the last resize, the parts are drawn straight into g and
    // the cached picture is neither read nor rebuilt, so a run of resizes does not build a picture
    // at every size. A physicalScale of 0 makes drawBase take the grain's scale from g itself.
    if (nowSeconds - lastResizeSeconds < directAfterResizeSeconds)
    {
        drawBase (g, s, 0.0f);
        drawWells (g, s);
        drawSoftClipLabel (g, s);
        return;
    }

    // The picture is built in physical pixels and rounded up so a fractional last pixel is still
    // covered. For example, a 650 x 400 unit background at a scale of 1.5 gives a 975 x 600
    // picture.
    const auto f = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pictureWidth = (int) std::ceil (width * f);
    const auto pictureHeight = (int) std::ceil (height * f);

    // The picture is rebuilt when its size differs or the scheme changes. The scheme counts as
    // changed only when its address does.
    if (! picture.isValid() || picture.getWidth() != pictureWidth || picture.getHeight() != pictureHeight
        || pictureScheme != &s)
    {
        pictureScheme = &s;
        picture = juce::Image (juce::Image::ARGB, std::max (pictureWidth, 1), std::max (pictureHeight, 1), true,
                               juce::NativeImageType());
        juce::Graphics pictureContext (picture);
        // Drawing in design units onto a picture scaled by f keeps every part where the direct
        // path puts it. Passing f on lets drawBase size its grain for the picture rather than for
        // g.
        pictureContext.addTransform (juce::AffineTransform::scale (f));
        drawBase (pictureContext, s, f);
        drawWells (pictureContext, s);
        drawSoftClipLabel (pictureContext, s);
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // Mapping back by 1/f gives each device pixel one picture pixel, so the cheapest resampling
    // quality is enough.
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / f), false);
}

void EditorBackground::drawBase (juce::Graphics& g, const ColourScheme& s, float physicalScale)
{
    const auto w = width, h = height;
    const auto light = isLightScheme (s);
    const auto pick = [light] (float lightValue, float darkValue) { return light ? lightValue : darkValue; };

    const auto base = mixToText (s, pick (0.08085f, 0.058f));
    g.setColour (base);
    g.fillRect (0.0f, 0.0f, w, h);

    {
        // A radial glow squashed vertically (y' = 0.4625 y + 110.1875) into a 400 x 185 ellipse
        // around (325, 205): a bright centre on dark schemes, darker edges on light ones.
        const juce::Graphics::ScopedSaveState state (g);
        // Checked at the centre, y = 205 maps to 0.4625 * 205 + 110.1875 = 205. So the glow stays
        // centred on y 205 while its 400-unit radius shrinks to 185 vertically.
        g.addTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, 0.4625f, 110.1875f));
        juce::ColourGradient glow (mixToText (s, pick (0.0f, 0.205f)), 325.0f, 205.0f, base, 725.0f, 205.0f, true);
        glow.addColour (0.45, mixToText (s, pick (0.022f, 0.165f)));
        glow.addColour (0.75, mixToText (s, pick (0.04675f, 0.12f)));
        g.setGradientFill (glow);
        // The square spans 325 ± 520 across and, after the squash, -35.5 .. 445.5 down, so it
        // covers the whole ellipse with room to spare.
        g.fillRect (-195.0f, -315.0f, 1040.0f, 1040.0f);
    }

    // Film grain at three times the device resolution, drawn back reduced with nearest-neighbour
    // sampling so each device pixel shows one of nine samples. The pattern is seeded: the same on
    // every rebuild.
    const auto p = physicalScale > 0.0f ? physicalScale : g.getInternalContext().getPhysicalPixelScaleFactor();
    // At a physical scale of 2, q is 6, so a 650-unit-wide background gets 3900 grain samples per
    // row, and drawing back by 1/6 puts 3 x 3 samples on each device pixel.
    const auto q = 3.0f * p;
    const auto grainWidth = std::max (1, (int) std::ceil (q * w));
    const auto grainHeight = std::max (1, (int) std::ceil (q * h));
    const auto colour = light ? juce::Colours::black.withAlpha ((juce::uint8) 46) : s.text.withAlpha ((juce::uint8) 15);

    // The grain is rebuilt only when its size or colour changes, and its size changes with every
    // change of physical scale.
    if (! grainImage.isValid() || grainImage.getWidth() != grainWidth || grainImage.getHeight() != grainHeight
        || grainColour != colour)
    {
        grainColour = colour;
        grainImage = juce::Image (juce::Image::ARGB, grainWidth, grainHeight, true, juce::NativeImageType());

        const auto alpha = (int) colour.getAlpha();
        // Each channel is premultiplied by the alpha with rounding, the form PixelARGB holds. For
        // example, 255 at alpha 46 gives (255 * 46 + 127) / 256 = 46.
        const auto premultiply = [alpha] (juce::uint8 c) { return (juce::uint8) (((int) c * alpha + 127) / 256); };
        juce::PixelARGB grain;
        grain.setARGB ((juce::uint8) alpha, premultiply (colour.getRed()), premultiply (colour.getGreen()),
                       premultiply (colour.getBlue()));

        constexpr float grainDensity = 0.3f;
        // A fixed seed and a fixed visiting order, row by row, give the same pattern for the same
        // grain size. Each sample is set with a chance of grainDensity, about 30 %, and the rest
        // stay clear from the cleared image.
        juce::Random rng (20993);
        const juce::Image::BitmapData pixels (grainImage, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < grainHeight; ++y)
            for (int x = 0; x < grainWidth; ++x)
                if (rng.nextFloat() < grainDensity)
                    *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y)) = grain;
    }

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (grainImage, juce::AffineTransform::scale (1.0f / q), false);
    }

    // Header band and its rule, the band's last unit.
    const auto headerBottom = (float) layout::header.getBottom();
    g.setColour (mixToText (s, pick (0.0105f, 0.035f)));
    g.fillRect (0.0f, 0.0f, w, headerBottom);
    // The rule is drawn over the band's last unit, from headerBottom - 1 to headerBottom, not
    // below the band.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (light ? 52 : 115)));
    g.fillRect (0.0f, headerBottom - 1.0f, w, 1.0f);
}

void EditorBackground::drawWells (juce::Graphics& g, const ColourScheme& s)
{
    const auto light = isLightScheme (s);

    // A faint line under the header, beside the three wells.
    const auto lineY = (float) layout::header.getBottom();
    const auto leftEnd = (float) layout::inputWell.getX();
    const auto rightStart = (float) layout::outputWell.getRight();
    // The line runs from the left edge to the input well's left side and from the output well's
    // right side to the header's right edge, leaving the span across the wells bare.
    g.setColour ((light ? juce::Colours::white : s.text).withAlpha ((juce::uint8) 7));
    g.fillRect (0.0f, lineY, leftEnd, 1.0f);
    g.fillRect (rightStart, lineY, (float) layout::header.getRight() - rightStart, 1.0f);

    struct Well
    {
        juce::Rectangle<float> area;
        bool leftShade, rightShade;
    };
    // The display well is shaded on both sides; the input and output wells only on their outer
    // side.
    const std::array<Well, 3> wells { {
        { layout::display.toFloat(), true, true },
        { layout::inputWell.toFloat(), true, false },
        { layout::outputWell.toFloat(), false, true },
    } };

    const auto edge = juce::Colours::black.withAlpha ((juce::uint8) (light ? 80 : 178));
    const auto topShade = juce::Colours::black.withAlpha ((juce::uint8) (light ? 52 : 115));
    const auto bottomShade = (light ? juce::Colours::white : juce::Colours::black).withAlpha ((juce::uint8) 87);
    const auto sideShade = juce::Colours::black.withAlpha ((juce::uint8) (light ? 46 : 102));
    constexpr float topDepth = 8.0f, bottomDepth = 6.0f, sideDepth = 6.0f;

    for (const auto& well : wells)
    {
        const auto [x, y, w, h] = std::array<float, 4> { well.area.getX(), well.area.getY(), well.area.getWidth(),
                                                         well.area.getHeight() };

        g.setColour (s.text.withAlpha ((juce::uint8) 8));
        g.fillRect (well.area);

        g.setColour (edge);
        // Each edge line is one unit wide and centred on the well's side, half a unit outside and
        // half inside.
        g.fillRect (x - 0.5f, y, 1.0f, h);
        g.fillRect (x + w - 0.5f, y, 1.0f, h);

        // The state is restored at the end of each pass. reduceClipRegion can only shrink the
        // clip, so without the restore the second well would be clipped to the first well's area.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (well.area.toNearestInt());

        // Each shade runs from its colour at the well's edge to transparent inward over its depth:
        // 8 units at the top and 6 at the bottom and sides. All of them stay inside the well
        // rounded to whole units.
        g.setGradientFill (juce::ColourGradient (topShade, x, y, topShade.withAlpha ((juce::uint8) 0), x, y + topDepth, false));
        g.fillRect (x, y, w, topDepth);

        g.setGradientFill (juce::ColourGradient (bottomShade, x, y + h, bottomShade.withAlpha ((juce::uint8) 0), x,
                                                 y + h - bottomDepth, false));
        g.fillRect (x, y + h - bottomDepth, w, bottomDepth);

        if (well.leftShade)
        {
            g.setGradientFill (juce::ColourGradient (sideShade, x, y, sideShade.withAlpha ((juce::uint8) 0), x + sideDepth, y, false));
            g.fillRect (x, y, sideDepth, h);
        }

        if (well.rightShade)
        {
            g.setGradientFill (juce::ColourGradient (sideShade, x + w, y, sideShade.withAlpha ((juce::uint8) 0),
                                                     x + w - sideDepth, y, false));
            g.fillRect (x + w - sideDepth, y, sideDepth, h);
        }
    }
}

void EditorBackground::drawSoftClipLabel (juce::Graphics& g, const ColourScheme& s)
{
    const auto font = getTitleFont (11.0f);
    const auto text = juce::String ("SOFT CLIP");
    // The box starts at (35, 39), is 24 units high and is as wide as the text rounded up plus 6.
    const juce::Rectangle<float> box (35.0f, 39.0f, std::ceil (font.getStringWidthFloat (text)) + 6.0f, 24.0f);
    drawShearedTextPath (g, text, box, font, s, s.text, 15.0f);
}
} // namespace qfn
