// What the EQ curve shows: its colours, the cached response and spectrum paths, and the paint
// routines with the value readout.
#include "ui/controls/EqCurve.h"

#include "processor/ScopeRing.h"
#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/EqCurveFigures.h"
#include "ui/controls/FrequencyText.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/PowerSwitchTile.h"

#include <cmath>

using namespace qfn::eqcurve;

namespace
{
// Analyser colour.
constexpr float analyserSaturationScale = 0.55f;
constexpr float analyserContrast = 0.38f; // brightness the analyser keeps above the background
// Bounds the lift toward the effects accent. Whatever the colour is after the last step is kept,
// whatever its contrast.
constexpr int analyserContrastSteps = 8;

// readoutText indexes this array with slopeIndexOf, so the name shown follows the order of these
// entries.
const char* const slopeNames[4] = { "12 dB/oct", "24 dB/oct", "Shelf", "48 dB/oct" };
} // namespace

void EqCurve::setScheme (const ColourScheme* newScheme)
{
    scheme = newScheme;

    if (scheme == nullptr)
    {
        analyserColour = juce::Colour();
    }
    else
    {
        const auto& primary = scheme->primary;
        // The colour keeps the primary's hue, uses its saturation scaled and clamped to 0..1, and
        // has full brightness and opacity.
        auto candidate = juce::Colour (primary.getHue(),
                                       juce::jlimit (0.0f, 1.0f, primary.getSaturation() * analyserSaturationScale),
                                       1.0f, (juce::uint8) 255);

        // Lift a colour that would vanish on the background toward the effects accent.
        const auto background = perceivedBrightness (scheme->bg);
        for (int step = 0; step < analyserContrastSteps; ++step)
        {
            // The contrast is checked before each move. A colour that already passes is kept
            // unchanged, and the colour after the eighth move is used untested.
            if (perceivedBrightness (candidate) - background >= analyserContrast)
                break;
            candidate = candidate.interpolatedWith (scheme->fxAccent, 0.3f);
        }
        analyserColour = candidate;
    }

    // Marks the curve for a rebuild and asks for a repaint so the new colours show. The analyser
    // path is left unmarked.
    curveDirty = true;
    repaint();
}

juce::String EqCurve::readoutText (int handle) const
{
    // Zero and positive values get a leading "+", and one decimal is kept: 3 becomes "+3.0 dB",
    // and −2.5 becomes "−2.5 dB".
    auto signedDb = [] (float db) { return (db >= 0.0f ? "+" : "") + juce::String (db, 1) + " dB"; };

    if (handle == highPassHandle || handle == lowPassHandle)
    {
        const auto lowPass = handle == lowPassHandle;
        // Each edge handle reads its own frequency parameter, with its own fallback value, and its
        // own slope parameter.
        const auto f = lowPass ? parameterRealValue (lpFreq, fallbackLowPassHz) : parameterRealValue (hpFreq, fallbackHighPassHz);
        const auto slope = slopeIndexOf (lowPass ? lpSlope : hpSlope);
        auto text = formatFrequency (f) + " - " + slopeNames[slope];
        // A shelf slope shows the edge's shelf gain. Any other slope shows the edge's resonance as
        // a Q with two decimals.
        if (slope == slopeShelf)
            return text + "  " + signedDb (edgeShelfDb (lowPass));
        return text + "  Q " + juce::String (edgeResonance (lowPass), 2);
    }

    if (handle == bell1Handle || handle == bell2Handle)
    {
        // bell2Handle reads the second bell's parameters; the other bell handle reads the first.
        const auto& b = bells[handle == bell2Handle ? 1u : 0u];
        return formatFrequency (parameterRealValue (b.freq, fallbackBellHz)) + "  "
             + signedDb (parameterRealValue (b.gain, fallbackBellDb)) + "  Q "
             + juce::String (parameterRealValue (b.q, fallbackBellQ), 2);
    }

    // Any handle index that is neither an edge nor a bell yields an empty string.
    return {};
}

//==============================================================================
void EqCurve::rebuildPaths()
{
    // The plot is taken fresh on each call. Size changes reach these paths only through resized(),
    // which sets both flags.
    const auto plot = plotBounds();
    const auto w = plot.getWidth(), h = plot.getHeight();

    if (curveDirty)
    {
        curveStroke.clear();
        curveFill.clear();
        // The flag is cleared before the size test. A zero-sized plot therefore leaves empty paths
        // until the next resize or change marks them again.
        curveDirty = false;

        if (w > 0.0f && h > 0.0f)
        {
            // The segment count is twice the plot width, clamped to 220..1600. A 400-pixel plot
            // gets 800 segments.
            const auto segments = juce::jlimit (220, 1600, (int) (2.0f * w));
            const auto centre = h * 0.5f + 1.0f;
            const auto range = levelRange (h);

            // The fill begins and ends on the 0 dB centre line, so it shades the area between the
            // curve and 0 dB.
            curveFill.startNewSubPath (1.0f, centre);
            for (int i = 0; i <= segments; ++i)
            {
                const auto t = (float) i / (float) segments;
                const auto x = w * t + 1.0f;
                // Frequencies are spaced evenly in log10. t = 0 gives 10^logLowest, t = 1 gives
                // 10^(logLowest + logSpan), and t = 0.5 gives their geometric mean.
                const auto f = std::pow (10.0f, logLowest + logSpan * t);
                // The level is clamped to −80..40 dB so that steep cuts stay near the plot.
                const auto level = juce::jlimit (-80.0f, 40.0f, totalResponseDb (f));
                // A level of levelSpanDb lands levelRange(h) pixels above the centre; cuts go
                // below it on the same scale.
                const auto y = centre - (level / levelSpanDb) * range;
                if (i == 0)
                    curveStroke.startNewSubPath (x, y);
                else
                    curveStroke.lineTo (x, y);
                curveFill.lineTo (x, y);
            }
            curveFill.lineTo (w + 1.0f, centre);
            curveFill.closeSubPath();
        }
    }

    if (analyserDirty)
    {
        analyserFill.clear();
        analyserStroke.clear();
        analyserDirty = false;

        // Without analyser data the spectrum paths stay cleared, and paint then skips them because
        // the fill is empty.
        if (w > 0.0f && h > 0.0f && analyser.hasData)
        {
            const auto step = w / (float) (EqAnalyser::numBands - 1);
            const auto bottom = h + 1.0f;
            const auto span = EqAnalyser::ceilingDb - EqAnalyser::floorDb;

            // The fill opens and closes 4 pixels below the floor line at h + 1, so its bottom edge
            // lies under every band value.
            analyserFill.startNewSubPath (1.0f, h + 5.0f);
            for (int i = 0; i < EqAnalyser::numBands; ++i)
            {
                const auto x = (float) i * step + 1.0f;
                // Each band is normalised against floorDb..ceilingDb and clamped. floorDb lands at
                // y = h + 1, ceilingDb at y = 1, and the midpoint at h / 2 + 1.
                const auto y = bottom - h * juce::jlimit (0.0f, 1.0f, (analyser.display[(size_t) i] - EqAnalyser::floorDb) / span);
                analyserFill.lineTo (x, y);
                if (i == 0)
                    analyserStroke.startNewSubPath (x, y);
                else
                    analyserStroke.lineTo (x, y);
            }
            analyserFill.lineTo (w + 1.0f, h + 5.0f);
            analyserFill.closeSubPath();
        }
    }
}

void EqCurve::resized()
{
    // Both paths depend on the plot bounds, so any resize marks them. They are rebuilt at the
    // start of the next paint.
    curveDirty = true;
    analyserDirty = true;
}

//==============================================================================
void EqCurve::paintGrid (juce::Graphics& g, float k) const
{
    // Requires a non-null scheme, which paint checks before calling this.
    const auto& s = *scheme;
    const auto plot = plotBounds();
    const auto w = plot.getWidth(), h = plot.getHeight();

    g.setColour (s.dim.withAlpha (0.22f * k));
    // Lines fall at 1, 2 and 5 times each decade between the axis ends, and only whole decades get
    // the 0.7-pixel width.
    for (auto decade : { 10.0f, 100.0f, 1000.0f, 10000.0f })
    {
        for (auto multiplier : { 1.0f, 2.0f, 5.0f })
        {
            const auto f = multiplier * decade;
            if (f <= lowestHz || f >= highestHz)
                continue;
            const auto x = frequencyToX (f, plot);
            g.drawLine (x, 1.0f, x, h + 1.0f, multiplier == 1.0f ? 0.7f : 0.4f);
        }
    }

    g.setColour (s.dim.withAlpha (0.16f * k));
    for (auto level : { -12.0f, -6.0f, 6.0f, 12.0f })
    {
        const auto y = levelToY (level, plot);
        g.drawLine (1.0f, y, w + 1.0f, y, 0.4f);
    }

    // The 0 dB line, dotted: 2-pixel dashes every 4 pixels.
    g.setColour (s.dim.withAlpha (0.45f * k));
    const auto zeroY = h * 0.5f + 1.0f;
    // The dashes are 2 pixels long and start every 4 pixels. The min trims the last dash at w + 1.
    for (auto x = 1.0f; x < w + 1.0f; x += 4.0f)
        g.drawLine (x, zeroY, std::min (x + 2.0f, w + 1.0f), zeroY, 0.5f);
}

void EqCurve::paintHandles (juce::Graphics& g, float k) const
{
    const auto& s = *scheme;
    const auto plot = plotBounds();

    for (int handle = 0; handle < numHandles; ++handle)
    {
        const auto at = handlePosition (handle, plot);
        // Every style choice below tests dragged before hovered, so dragging wins when both are
        // true.
        const auto dragged = handle == dragHandle;
        const auto hovered = handle == hoverHandle;
        const auto alpha = (dragged ? 1.0f : (hovered ? 0.9f : 0.75f)) * k;
        const auto isEdge = handle == highPassHandle || handle == lowPassHandle;

        if (isEdge)
        {
            g.setColour (s.primary.withAlpha (k * (dragged ? 0.5f : (hovered ? 0.35f : 0.18f))));
            g.drawLine (at.x, 1.0f, at.x, plot.getHeight() + 1.0f, (hovered || dragged) ? 1.2f : 0.8f);
        }

        const auto radius = dragged ? 8.4f : (hovered ? 7.4f : 6.2f);
        if (dragged || hovered)
        {
            // The halo diameter is 3.8 × the radius, about 28.1 pixels for a hovered handle of
            // radius 7.4.
            const auto halo = 3.8f * radius;
            g.setColour (s.primary.withAlpha (k * (dragged ? 0.3f : 0.2f)));
            g.fillEllipse (at.x - halo * 0.5f, at.y - halo * 0.5f, halo, halo);
        }

        auto circle = [&] (float r) { return juce::Rectangle<float> (at.x - r, at.y - r, 2.0f * r, 2.0f * r); };
        g.setColour (s.primary.withAlpha (alpha));
        if (isEdge)
        {
            // When dragged (radius 8.4) the ring has radius 7.56 and a 3.36-pixel stroke. The
            // background inner ring then has radius about 3.63 and a stroke of about 1.63 pixels.
            const auto ring = 0.9f * radius;
            g.drawEllipse (circle (ring), 0.4f * radius);
            const auto inner = 0.48f * ring;
            g.setColour (s.bg);
            g.drawEllipse (circle (inner), 0.45f * inner);
        }
        else
        {
            g.fillEllipse (circle (radius));
            g.setColour (s.bg);
            g.fillEllipse (circle (0.4f * radius));
        }
    }
}

void EqCurve::paintBadgesAndReadout (juce::Graphics& g, float k) const
{
    const auto& s = *scheme;
    const auto width = (float) getWidth();

    g.setFont (getUiFont (8.5f, true));
    auto badge = [&] (juce::Rectangle<float> box, bool hovered, const juce::String& text, juce::Colour textColour)
    {
        g.setColour (s.panelAccent.brighter (hovered ? 0.22f : 0.1f));
        g.fillPath (makeCutCornerPath (box, 2.8f, 0.0f, 2.8f, 0.0f));
        g.setColour (textColour);
        g.drawText (text, box, juce::Justification::centred, false);
    };

    // A dry stage hides the in/out badge and shows only wet/dry.
    if (! stageIsDry)
        badge (inOutBadgeBounds(), inOutBadgeHovered, stageIsOut ? "OUT" : "IN", s.primary);
    badge (wetDryBadgeBounds(), wetDryBadgeHovered, stageIsDry ? "DRY" : "WET",
           stageIsDry ? s.primary : s.primary.withAlpha (0.75f));

    // A dragged handle's values take precedence over a hovered one. With neither, no readout is
    // drawn.
    const auto shown = dragHandle >= 0 ? dragHandle : hoverHandle;
    if (shown < 0)
        return;

    // At width 300 the readout box is 187 pixels wide when not dry and 227 when dry, and never
    // narrower than 20.
    const auto badgeX = stageIsDry ? width - 42.0f : width - 82.0f;
    g.setFont (getUiFont (10.0f, true));
    g.setColour (s.text.withAlpha (0.9f * k));
    g.drawText (readoutText (shown), juce::Rectangle<float> (25.0f, 4.0f, std::max (badgeX - 31.0f, 20.0f), 15.0f),
                juce::Justification::centredLeft, true);
}

void EqCurve::paint (juce::Graphics& g)
{
    if (scheme == nullptr)
        return;

    // The paths are rebuilt before drawing, so any flags set since the last frame take effect now.
    rebuildPaths();

    const auto& s = *scheme;
    // With the tween's value t, k = 0.35 + 0.65 t: 0 gives 0.35, 0.5 gives 0.675, and 1 gives full
    // brightness.
    const auto k = 0.35f + 0.65f * curveTween.advance(); // an off stage dims to 35 %
    const auto bounds = getLocalBounds().toFloat();

    const auto outline = makeCutCornerPath (bounds, 3.0f, 3.0f, 3.0f, 3.0f);
    g.setColour (s.bg);
    g.fillPath (outline);

    paintGrid (g, k);

    {
        juce::Graphics::ScopedSaveState clip (g);
        // Curves are clipped inside the one-pixel border so the fills cannot paint over it.
        g.reduceClipRegion (juce::Rectangle<int> (1, 1, std::max (getWidth() - 2, 0), std::max (getHeight() - 2, 0)));

        if (! analyserFill.isEmpty())
        {
            g.setColour (analyserColour.withAlpha (0.14f * k));
            g.fillPath (analyserFill);
            g.setColour (analyserColour.withAlpha (0.45f * k));
            g.strokePath (analyserStroke, juce::PathStrokeType (0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }

        // The response is drawn after the spectrum so it stays on top of it.
        g.setColour (s.primary.withAlpha (0.16f * k));
        g.fillPath (curveFill);
        g.setColour (s.primary.withAlpha (k));
        g.strokePath (curveStroke, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // The border gradient is stroked after the curves, so it covers their edges.
    g.setGradientFill (makeVerticalGradient (bounds, s.panelAccent.brighter (0.34f), 0.42f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    paintHandles (g, k);

    // The switch's hover and on positions come from their own tweens and go straight to
    // drawPowerSwitchTile.
    const auto hover = switchHoverTween.advance();
    const auto on = switchTween.advance();
    drawPowerSwitchTile (g, powerSwitchBounds(), s, on, hover, juce::Colour());

    // The badges and readout are painted last, so they sit above the handles and the curve.
    paintBadgesAndReadout (g, k);
}
