// Painting: the background, the macro display and its read-out, and the bypass overlay with the flying logo.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/editor/EditorCommon.h"
#include "ui/editor/EditorLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

using qfn::ColourScheme;
using qfn::colourSchemeAt;
using qfn::isLightScheme;

using namespace qfn::editor;

namespace
{
// Macro display geometry (logical units).
constexpr float sweepStart = 3.9269910f; // 225 degrees: the value sweep starts lower left...
constexpr float sweepAngle = 4.712389f;  // ...and spans 270 degrees clockwise
constexpr float knobFaceRadius = 58.0f;
constexpr float logoScale = 29.945639f / 233.0f; // the logo's size on the knob face
const juce::Point<float> logoAnchor { 331.8f, 311.0f }; // the logo point that sits on the knob centre

/** Each of the red, green and blue components multiplied by k and truncated; alpha kept. */
juce::Colour scaledColour (juce::Colour c, float k) noexcept
{
    return juce::Colour ((juce::uint8) ((float) c.getRed() * k), (juce::uint8) ((float) c.getGreen() * k),
                         (juce::uint8) ((float) c.getBlue() * k), c.getAlpha());
}

/** Each component moved toward white: 255 - (255 - c) k, truncated; alpha kept. */
juce::Colour towardWhite (juce::Colour c, float k) noexcept
{
    const auto lift = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * k); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

/** The background mixed toward the text colour by t. */
juce::Colour mixToText (const ColourScheme& s, float t)
{
    return s.bg.interpolatedWith (s.text, t);
}
} // namespace

// Painting. Everything below is in logical units of the 700 x 358 space unless said.

void GainAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.addTransform (juce::AffineTransform::scale (editorScale));
    const auto& s = scheme != nullptr ? *scheme : colourSchemeAt (0);
    framePacer.countPaint();

    const auto width = (float) logicalWidth;
    const auto height = (float) closedHeight;

    if (clockSeconds() - lastResizeTime < backgroundCacheHoldOff)
    {
        // Mid-resize: draw directly rather than rebuild an image for every frame of a drag.
        drawBackground (g, width, height, s, 0.0f);
        drawWells (g, s);
        drawSoftClipLabel (g, s);
    }
    else
    {
        const auto f = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto cacheWidth = (int) std::ceil (width * f);
        const auto cacheHeight = (int) std::ceil (height * f);

        if (! backgroundCache.isValid() || backgroundCache.getWidth() != cacheWidth
            || backgroundCache.getHeight() != cacheHeight || backgroundCacheScheme != &s)
        {
            backgroundCacheScheme = &s;
            backgroundCache = juce::Image (juce::Image::ARGB, std::max (cacheWidth, 1), std::max (cacheHeight, 1), true,
                                           juce::NativeImageType());
            juce::Graphics cacheContext (backgroundCache);
            cacheContext.addTransform (juce::AffineTransform::scale (f));
            drawBackground (cacheContext, width, height, s, f);
            drawWells (cacheContext, s);
            drawSoftClipLabel (cacheContext, s);
        }

        const juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (backgroundCache, juce::AffineTransform::scale (1.0f / f), false);
    }

    // The wordmark glows as the macro passes its half-way point (never on light schemes).
    const auto light = isLightScheme (s);
    const auto macro = (float) (macroSlider.getValue() / macroMaximum);
    const auto glow = light ? 0.0f : 0.8f * juce::jlimit (0.0f, 1.0f, (macro - 0.5f) * 2.0f);
    {
        const auto font = getTitleFont (43.5f);
        const auto box = juce::Rectangle<float> ((float) layout::display.getX(), 52.5f, (float) layout::display.getWidth(), 50.0f)
                              .translated (shakeB.x, shakeB.y);
        drawSlantedGlowText (g, "KNUB", box, font, s.primary, 15.0f, glow, juce::Justification::centred);
        drawSlantedText (g, "KNUB", box, font, s, s.text, s.primary, 15.0f, 3, 3, 0.45f, 4, juce::Justification::centred);
    }

    drawMacroDisplay (g, s);

    // The macro's percentage, the number and its sign centred on the knob's axis.
    const auto number = juce::String (nearestInt (macroSlider.getValue() * 100.0 / macroMaximum));
    const auto numberFont = getTitleFont (34.0f);
    const auto signFont = getTitleFont (26.0f);
    const auto numberWidth = std::ceil (numberFont.getStringWidthFloat (number));
    const auto signWidth = std::ceil (signFont.getStringWidthFloat ("%"));
    constexpr float signGap = 3.0f, readoutHeight = 46.0f;
    const auto total = numberWidth + signGap + signWidth;
    const auto x0 = 216.0f + shakeA.x + 133.5f - total / 2.0f;
    const auto y0 = 269.0f + shakeA.y;

    macroValueArea = { juce::roundToInt (x0 - 6.0f), juce::roundToInt (y0), juce::roundToInt (total + 12.0f),
                       (int) readoutHeight };

    if (macroEntry.isOpen())
        return; // the typed entry covers the read-out

    const juce::Rectangle<float> numberBox (x0, y0, numberWidth, readoutHeight);
    const juce::Rectangle<float> signBox (x0 + numberWidth + signGap, y0, signWidth, readoutHeight);
    drawSlantedGlowText (g, number, numberBox, numberFont, s.primary, 15.0f, glow, juce::Justification::centred);
    drawSlantedGlowText (g, "%", signBox, signFont, s.primary, 15.0f, glow, juce::Justification::centred);
    drawSlantedText (g, number, numberBox, numberFont, s, s.text, s.primary, 15.0f, 2, 2, 0.45f, 4,
                     juce::Justification::centred);
    drawSlantedText (g, "%", signBox, signFont, s, s.text, s.primary, 15.0f, 2, 2, 0.45f, 3, juce::Justification::centred);
}

void GainAudioProcessorEditor::drawBackground (juce::Graphics& g, float w, float h, const ColourScheme& s,
                                               float physicalScale)
{
    const auto light = isLightScheme (s);
    const auto pick = [light] (float lightValue, float darkValue) { return light ? lightValue : darkValue; };

    const auto base = mixToText (s, pick (0.08085f, 0.058f));
    g.setColour (base);
    g.fillRect (0.0f, 0.0f, w, h);

    {
        // A radial glow squashed vertically (y' = 0.4625 y + 110.1875) into a 400 x 185 ellipse
        // around (325, 205): a bright centre on dark schemes, darker edges on light ones.
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, 0.4625f, 110.1875f));
        juce::ColourGradient glow (mixToText (s, pick (0.0f, 0.205f)), 325.0f, 205.0f, base, 725.0f, 205.0f, true);
        glow.addColour (0.45, mixToText (s, pick (0.022f, 0.165f)));
        glow.addColour (0.75, mixToText (s, pick (0.04675f, 0.12f)));
        g.setGradientFill (glow);
        g.fillRect (-195.0f, -315.0f, 1040.0f, 1040.0f);
    }

    // Film grain at three times the device resolution, drawn back reduced with nearest-neighbour
    // sampling so each device pixel shows one of nine samples. The pattern is seeded: the same on
    // every rebuild.
    const auto p = physicalScale > 0.0f ? physicalScale : g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto q = 3.0f * p;
    const auto grainWidth = std::max (1, (int) std::ceil (q * w));
    const auto grainHeight = std::max (1, (int) std::ceil (q * h));
    const auto colour = light ? juce::Colours::black.withAlpha ((juce::uint8) 46) : s.text.withAlpha ((juce::uint8) 15);

    if (! grainImage.isValid() || grainImage.getWidth() != grainWidth || grainImage.getHeight() != grainHeight
        || grainColour != colour)
    {
        grainColour = colour;
        grainImage = juce::Image (juce::Image::ARGB, grainWidth, grainHeight, true, juce::NativeImageType());

        const auto alpha = (int) colour.getAlpha();
        const auto premultiply = [alpha] (juce::uint8 c) { return (juce::uint8) (((int) c * alpha + 127) / 256); };
        juce::PixelARGB grain;
        grain.setARGB ((juce::uint8) alpha, premultiply (colour.getRed()), premultiply (colour.getGreen()),
                       premultiply (colour.getBlue()));

        constexpr float grainDensity = 0.3f;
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

    // Header band and its rule.
    g.setColour (mixToText (s, pick (0.0105f, 0.035f)));
    g.fillRect (0.0f, 0.0f, w, 33.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (light ? 52 : 115)));
    g.fillRect (0.0f, 32.0f, w, 1.0f);
}

void GainAudioProcessorEditor::drawWells (juce::Graphics& g, const ColourScheme& s)
{
    const auto light = isLightScheme (s);

    g.setColour ((light ? juce::Colours::white : s.text).withAlpha ((juce::uint8) 7));
    g.fillRect (0.0f, 33.0f, 167.0f, 1.0f);
    g.fillRect (530.0f, 33.0f, 170.0f, 1.0f);

    struct Well
    {
        juce::Rectangle<float> area;
        bool leftShade, rightShade;
    };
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
        g.fillRect (x - 0.5f, y, 1.0f, h);
        g.fillRect (x + w - 0.5f, y, 1.0f, h);

        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (well.area.toNearestInt());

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

void GainAudioProcessorEditor::drawSoftClipLabel (juce::Graphics& g, const ColourScheme& s)
{
    const auto font = getTitleFont (11.0f);
    const auto text = juce::String ("SOFT CLIP");
    const juce::Rectangle<float> box (35.0f, 39.0f, std::ceil (font.getStringWidthFloat (text)) + 6.0f, 24.0f);
    drawShearedTextPath (g, text, box, font, s, s.text, 15.0f);
}

void GainAudioProcessorEditor::drawMacroDisplay (juce::Graphics& g, const ColourScheme& s)
{
    const auto light = isLightScheme (s);
    const auto v = juce::jlimit (0.0f, 1.0f, macroHeat.getShownMacro());
    const auto angle = sweepStart + sweepAngle * v;
    const juce::Point<float> centre { knobCentreX, knobCentreY };

    macroKnobArea = layout::macroKnob;

    {
        // Glow and particles stay inside the display well.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (layout::display);

        juce::ColourGradient glow (s.primary.withAlpha ((juce::uint8) 26), centre, s.primary.withAlpha ((juce::uint8) 0),
                                   centre.translated (118.0f, 0.0f), true);
        glow.addColour (0.45, s.primary.withAlpha ((juce::uint8) 10));
        g.setGradientFill (glow);
        g.fillEllipse (231.5f, 74.0f, 236.0f, 236.0f);

        renderParticles (g, particles, s, knobFaceRadius);
    }

    // A faint lit edge toward the upper left and the drop shadow toward the lower right.
    juce::Path disc;
    disc.addEllipse (291.5f, 134.0f, 116.0f, 116.0f);
    knobRimCache.drawPathShadow (g, disc, (light ? juce::Colours::white : s.text).withAlpha ((juce::uint8) 22), { -6, -7 }, {});
    knobShadowCache.drawPathShadow (g, disc, juce::Colours::black.withAlpha ((juce::uint8) 158), { 6, 8 }, {});

    if (knobDrawable != nullptr)
    {
        knobDrawable->setTransform (juce::AffineTransform::scale (58.0f / 106.0f).translated (232.65353f, 75.15408f));
        knobDrawable->draw (g, 1.0f);
    }

    {
        // Rim ring: an even-odd ring lit from below.
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path ring;
        ring.addEllipse (296.66522f, 139.16524f, 105.66953f, 105.66953f);
        ring.addEllipse (301.20059f, 143.70059f, 96.59883f, 96.59883f);
        ring.setUsingNonZeroWinding (false);
        g.reduceClipRegion (ring);

        juce::ColourGradient rim (scaledColour (s.bg, 20.0f / 31.0f), 349.5f, 154.31897f,
                                  mixToText (s, light ? 0.198f : 0.66f), 349.5f, 229.68103f, false);
        rim.addColour (0.5, mixToText (s, light ? 0.093f : 0.31f));
        g.setGradientFill (rim);
        g.fillEllipse (295.16522f, 137.66524f, 108.66953f, 108.66953f);
    }

    {
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path inner;
        inner.addEllipse (301.20059f, 143.70059f, 96.59883f, 96.59883f);
        g.reduceClipRegion (inner);

        juce::ColourGradient line (scaledColour (s.bg, 0.625f), 349.5f, 157.22443f, mixToText (s, light ? 0.285f : 0.95f),
                                   349.5f, 226.77557f, false);
        line.addColour (0.5, mixToText (s, light ? 0.093f : 0.31f));
        g.setGradientFill (line);
        g.drawEllipse (301.97339f, 144.47337f, 95.05325f, 95.05325f, 1.54558f);
    }

    constexpr float arcRadius = 67.83626f;
    {
        juce::Path track;
        track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, sweepStart, sweepStart + sweepAngle, true);
        g.setColour (s.panel.interpolatedWith (s.text, light ? 0.042f : 0.14f));
        g.strokePath (track, juce::PathStrokeType (3.83019f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    if (v > 0.0f)
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, sweepStart, angle, true);
        g.setGradientFill (juce::ColourGradient (s.primary, centre.x - arcRadius, centre.y, s.secondary,
                                                 centre.x + arcRadius, centre.y, false));
        g.strokePath (value, juce::PathStrokeType (2.75774f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The logo on the knob face stands upright at the maximum and turns back by up to 270 degrees;
    // while bypassed it flies instead (paintOverChildren).
    if (bypass.getFade() <= 0.0f && logoDrawable != nullptr && logoDrawable->getDrawableBounds().getHeight() > 0.0f)
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation ((v - 1.0f) * sweepAngle, centre.x, centre.y));
        logoDrawable->setTransform (juce::AffineTransform::scale (logoScale)
                                        .translated (centre.x - logoScale * logoAnchor.x, centre.y - logoScale * logoAnchor.y));
        logoDrawable->draw (g, 0.5f);
    }

    // The pointer: a rounded bar from radius 53.1 in to 37.0, with a glow, a bright-to-dark fill
    // and a darker tip.
    const auto toKnob = juce::AffineTransform::rotation (angle).translated (centre.x, centre.y);
    constexpr float pointerX = -2.41497f, pointerOuter = -53.12936f, pointerWidth = 4.82994f;
    constexpr float pointerLength = 16.09980f, pointerInner = -37.02955f, tipDepth = 0.80499f;

    juce::Path pointer;
    pointer.addRoundedRectangle (pointerX, pointerOuter, pointerWidth, pointerLength, -pointerX);
    pointer.applyTransform (toKnob);

    drawGlowStroke (g, pointer, s.primary, knobFaceRadius, macroHighlight());

    g.setGradientFill (juce::ColourGradient (towardWhite (s.primary, 20.0f / 21.0f),
                                             juce::Point<float> (0.0f, pointerOuter).transformedBy (toKnob),
                                             scaledColour (s.primary, 5.0f / 6.0f),
                                             juce::Point<float> (0.0f, pointerInner).transformedBy (toKnob), false));
    g.fillPath (pointer);

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (pointer);
        juce::Path tip;
        tip.addRectangle (pointerX, pointerOuter, pointerWidth, tipDepth);
        tip.applyTransform (toKnob);
        g.setColour (juce::Colours::black.withAlpha (alphaByte (light ? 0.1125f : 0.25f)));
        g.fillPath (tip);
    }
}

// Bypass overlay.

juce::Rectangle<float> GainAudioProcessorEditor::bypassedLabelBounds() const
{
    // A band 8 units high under the maker name, centred between its baseline and the header's
    // bottom edge (33).
    constexpr float headerBottom = 33.0f, labelHeight = 8.0f;
    const auto layout = brandBadge.wordmarkLayout();
    const auto badge = brandBadge.getPosition().toFloat();
    const auto y0 = badge.y + layout.top + layout.baseline;
    return { badge.x + layout.x, y0 + (headerBottom - y0 - labelHeight) / 2.0f, layout.width, labelHeight };
}

void GainAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const auto f = bypass.getFade();
    if (f <= 0.0f)
        return;

    const auto s = editorScale;
    const auto& sc = scheme != nullptr ? *scheme : colourSchemeAt (0);

    // Vignette, physical pixels: the background colour over everything but a soft capsule around
    // the brand badge. Built at a quarter of the resolution and cached against the window size and
    // the badge's bounds.
    const VignetteKey key { getWidth(), getHeight(), brandBadge.getBoundsInParent() };
    if (! vignette.isValid() || key != vignetteKey)
    {
        vignetteKey = key;
        constexpr int reduction = 4;
        const auto imageWidth = std::max ((key.width + reduction - 1) / reduction, 1);
        const auto imageHeight = std::max ((key.height + reduction - 1) / reduction, 1);
        vignette = juce::Image (juce::Image::SingleChannel, imageWidth, imageHeight, false, juce::SoftwareImageType());

        const auto badge = key.badge.toFloat();
        const auto margin = 4.0f * s;
        const auto hx = std::max (badge.getWidth() + 2.0f * margin, 0.0f) / 2.0f;
        const auto hy = std::max (badge.getHeight() + 2.0f * margin, 0.0f) / 2.0f;
        const auto cx = badge.getX() - margin + hx;
        const auto cy = badge.getY() - margin + hy;
        const auto radius = hy;
        const auto halfLength = std::max (hx - hy, 0.0f);
        const auto softness = std::max (64.0f * s, 1.0f);

        const juce::Image::BitmapData pixels (vignette, juce::Image::BitmapData::writeOnly);
        for (int j = 0; j < imageHeight; ++j)
        {
            for (int i = 0; i < imageWidth; ++i)
            {
                const auto px = ((float) i + 0.5f) * (float) reduction;
                const auto py = ((float) j + 0.5f) * (float) reduction;
                // Signed distance to the capsule, then a smootherstep 6t^5 - 15t^4 + 10t^3 over the softness.
                const auto dx = std::abs (px - cx) - halfLength;
                const auto dy = std::abs (py - cy);
                const auto d = std::hypot (std::max (dx, 0.0f), std::max (dy, 0.0f)) + std::min (std::max (dx, dy), 0.0f) - radius;
                const auto t = juce::jlimit (0.0f, 1.0f, d / softness);
                const auto eased = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
                *pixels.getPixelPointer (i, j) = (juce::uint8) qfn::nearestEven (eased * 255.0f);
            }
        }
    }

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.setColour (sc.bg.withAlpha (alphaByte (juce::jlimit (0.0f, 1.0f, 0.88f * f))));
        g.drawImageTransformed (vignette, juce::AffineTransform::scale (4.0f, 4.0f), true);
    }

    if (bypass.isLabelLit())
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (s));
        g.setFont (getUiFontBold (6.88f).withExtraKerningFactor (0.22f));
        g.setColour (sc.primary.withAlpha (alphaByte (f)));
        g.drawText ("BYPASSED", bypassedLabelBounds(), juce::Justification::centred, false);
    }

    // The flying logo: it slides from the knob to its flight position, grows to 1.9 times its knob
    // size and unwinds to upright as the fade completes; each bounce changes its tint.
    const auto index = ((bypass.getBounceCount() % 4) + 4) % 4;
    auto* logo = logoVariants[(size_t) index].get();
    if (logo == nullptr || logo->getDrawableBounds().getHeight() <= 0.0f)
        return;

    const auto k = (0.9f * f + 1.0f) * logoScale;
    const auto position = bypass.getDrawnLogoPosition();
    const auto theta = (1.0f - f) * (juce::jlimit (0.0f, 1.0f, macroHeat.getShownMacro()) - 1.0f) * sweepAngle;

    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (s));
    g.addTransform (juce::AffineTransform::rotation (theta, position.x, position.y));

    const auto drawCentredDrawable = [&] (juce::Drawable& drawable, float opacity) {
        drawable.setTransform (juce::AffineTransform::scale (k).translated (position.x - k * logoAnchor.x,
                                                                            position.y - k * logoAnchor.y));
        drawable.draw (g, opacity);
    };

    const auto opacity = 0.5f + 0.5f * f;
    if (index != 0)
    {
        // The tinted variant fades in over the plain one.
        if (1.0f - f > 0.0f && logoVariants[0] != nullptr)
            drawCentredDrawable (*logoVariants[0], opacity);
        if (f > 0.0f)
            drawCentredDrawable (*logo, f * opacity);
    }
    else
    {
        drawCentredDrawable (*logo, opacity);
    }
}
