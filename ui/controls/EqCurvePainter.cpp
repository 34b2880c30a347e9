// How the EQ curve looks: its colours, the cached response and spectrum paths, and the value readout.

#include "ui/controls/EqCurvePainter.h"

#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/EqCurveAxes.h"
#include "ui/controls/EqResponseModel.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/PowerSwitchTile.h"

#include <cmath>

namespace qfn
{
namespace
{
// Analyser colour.
constexpr float analyserSaturationScale = 0.55f;
constexpr float analyserContrast = 0.38f; // brightness the analyser keeps above the background
// Caps the lift loop in setScheme. After eight moves of 30 % toward the effects accent, about
// 0.7^8 ≈ 6 % of the starting colour is left. That colour is used even if it still misses the
// contrast.
constexpr int analyserContrastSteps = 8;

// Path sampling.
constexpr int fewestResponsePoints = 220;
// The response point count is twice the plot width, held between these two bounds. A 300-pixel
// plot gets 600 segments, a 50-pixel plot 220, and a 1000-pixel plot 1600.
constexpr int mostResponsePoints = 1600;
// The summed response is clamped to this dB window before it is mapped to y. This keeps a deep
// notch or a steep cut from sending the path far off the plot.
constexpr float lowestDrawnDb = -80.0f;
constexpr float highestDrawnDb = 40.0f;

constexpr float offStageBrightness = 0.35f; // an off stage dims to 35 %
constexpr float onStageShare = 0.65f;       // what the on Tween adds up to full brightness
} // namespace

void EqCurvePainter::setScheme (const ColourScheme* newScheme)
{
    scheme = newScheme;

    // A null scheme leaves the default, transparent analyser colour. paint returns at once while
    // the scheme is null, so this colour is never drawn.
    if (scheme == nullptr)
    {
        analyserColour = juce::Colour();
    }
    else
    {
        const auto& primary = scheme->primary;
        // The colour keeps the primary's hue, takes its saturation scaled and clamped to 0..1, and
        // is forced to full brightness and full opacity.
        auto candidate = juce::Colour (primary.getHue(),
                                       juce::jlimit (0.0f, 1.0f, primary.getSaturation() * analyserSaturationScale),
                                       1.0f, (juce::uint8) 255);

        // Lift a colour that would vanish on the background toward the effects accent.
        const auto background = perceivedBrightness (scheme->bg);
        for (int step = 0; step < analyserContrastSteps; ++step)
        {
            // The test runs before each move. A colour already 0.38 above the background is kept
            // unchanged, and the result of the eighth move is used without being tested.
            if (perceivedBrightness (candidate) - background >= analyserContrast)
                break;
            candidate = candidate.interpolatedWith (scheme->fxAccent, 0.3f);
        }
        analyserColour = candidate;
    }

    // Only the response is marked here. The spectrum path keeps its current shape until its own
    // flag or a plot change rebuilds it.
    responseDirty = true;
}

//==============================================================================
void EqCurvePainter::rebuildPaths (const EqResponseModel& model, const Spectrum* spectrum, int width, int height)
{
    // The plot is recomputed from the size on every call. When it differs from the plot the paths
    // were built for, both paths are marked, so any resize redraws them.
    const auto plot = EqCurveAxes::plotFor (width, height);
    const auto w = plot.getWidth(), h = plot.getHeight();
    if (plot != builtPlot)
    {
        builtPlot = plot;
        responseDirty = spectrumDirty = true;
    }

    if (responseDirty)
    {
        responseStroke.clear();
        responseFill.clear();
        // The flag is cleared before the size test. An empty plot therefore leaves the paths
        // empty, and they stay empty until something marks them again or the plot changes.
        responseDirty = false;

        if (w > 0.0f && h > 0.0f)
        {
            const auto segments = juce::jlimit (fewestResponsePoints, mostResponsePoints, (int) (2.0f * w));
            // The paths use a one-pixel inset: x runs from 1 to w + 1, and 0 dB sits at h / 2 + 1,
            // the same height as the dotted zero line in paintGrid.
            const auto centre = h * 0.5f + 1.0f;
            const auto range = EqCurveAxes::levelRange (h);

            // The fill starts and ends on the 0 dB line. It therefore closes between the curve and
            // 0 dB, shading boosts above the line and cuts below it.
            responseFill.startNewSubPath (1.0f, centre);
            for (int i = 0; i <= segments; ++i)
            {
                const auto t = (float) i / (float) segments;
                const auto x = w * t + 1.0f;
                const auto level = juce::jlimit (lowestDrawnDb, highestDrawnDb, model.totalResponseDb (EqCurveAxes::frequencyAt (t)));
                // A level equal to levelSpanDb lands range pixels above the centre. Negative
                // levels fall below the centre on the same scale.
                const auto y = centre - (level / EqCurveAxes::levelSpanDb) * range;
                // The stroke needs its own first point. The fill already began on the centre line,
                // so it only adds lines.
                if (i == 0)
                    responseStroke.startNewSubPath (x, y);
                else
                    responseStroke.lineTo (x, y);
                responseFill.lineTo (x, y);
            }
            responseFill.lineTo (w + 1.0f, centre);
            responseFill.closeSubPath();
        }
    }

    if (spectrumDirty)
    {
        spectrumFill.clear();
        spectrumStroke.clear();
        spectrumDirty = false;

        if (w > 0.0f && h > 0.0f && spectrum != nullptr)
        {
            // Bands are spread evenly, so the first sits at x = 1 and the last at x = w + 1.
            const auto step = w / (float) (EqAnalyser::numBands - 1);
            const auto bottom = h + 1.0f;
            const auto span = EqAnalyser::ceilingDb - EqAnalyser::floorDb;

            // The fill opens 4 pixels below the floor line (h + 1) and closes there too, so its
            // bottom edge lies under the lowest spectrum value.
            spectrumFill.startNewSubPath (1.0f, h + 5.0f);
            for (int i = 0; i < EqAnalyser::numBands; ++i)
            {
                const auto x = (float) i * step + 1.0f;
                // Each band's dB value is normalised against floorDb..ceilingDb and clamped.
                // floorDb maps to y = h + 1, ceilingDb to y = 1, and a value halfway between lands
                // at h / 2 + 1.
                const auto y = bottom - h * juce::jlimit (0.0f, 1.0f, ((*spectrum)[(size_t) i] - EqAnalyser::floorDb) / span);
                spectrumFill.lineTo (x, y);
                if (i == 0)
                    spectrumStroke.startNewSubPath (x, y);
                else
                    spectrumStroke.lineTo (x, y);
            }
            spectrumFill.lineTo (w + 1.0f, h + 5.0f);
            spectrumFill.closeSubPath();
        }
    }
}

//==============================================================================
void EqCurvePainter::paintGrid (juce::Graphics& g, juce::Rectangle<float> plot, float k) const
{
    // Requires a non-null scheme. paint calls this only after its null check.
    const auto& s = *scheme;
    const auto w = plot.getWidth(), h = plot.getHeight();

    g.setColour (s.dim.withAlpha (0.22f * k));
    // Candidate lines sit at 1, 2 and 5 times each decade, from 10 Hz up to 50 kHz. Any line at or
    // beyond the axis ends is skipped, and whole decades get the thicker 0.7-pixel line.
    for (auto decade : { 10.0f, 100.0f, 1000.0f, 10000.0f })
    {
        for (auto multiplier : { 1.0f, 2.0f, 5.0f })
        {
            const auto f = multiplier * decade;
            if (f <= EqCurveAxes::lowestHz || f >= EqCurveAxes::highestHz)
                continue;
            const auto x = EqCurveAxes::frequencyToX (f, plot);
            g.drawLine (x, 1.0f, x, h + 1.0f, multiplier == 1.0f ? 0.7f : 0.4f);
        }
    }

    g.setColour (s.dim.withAlpha (0.16f * k));
    for (auto level : { -12.0f, -6.0f, 6.0f, 12.0f })
    {
        const auto y = EqCurveAxes::levelToY (level, plot);
        g.drawLine (1.0f, y, w + 1.0f, y, 0.4f);
    }

    // The 0 dB line, dotted: 2-pixel dashes every 4 pixels.
    g.setColour (s.dim.withAlpha (0.45f * k));
    const auto zeroY = h * 0.5f + 1.0f;
    // With w = 10 this draws dashes at 1–3, 5–7 and 9–11. The min keeps the last dash from running
    // past w + 1.
    for (auto x = 1.0f; x < w + 1.0f; x += 4.0f)
        g.drawLine (x, zeroY, std::min (x + 2.0f, w + 1.0f), zeroY, 0.5f);
}

void EqCurvePainter::paintHandles (juce::Graphics& g, juce::Rectangle<float> plot, const EqResponseModel& model,
                                   const Frame& frame, float k) const
{
    const auto& s = *scheme;

    for (int handle = 0; handle < EqResponseModel::numHandles; ++handle)
    {
        const auto at = EqCurveAxes::handlePosition (model, handle, plot);
        // A handle that is both dragged and hovered is styled as dragged, because every ternary
        // below tests dragged first.
        const auto dragged = handle == frame.dragHandle;
        const auto hovered = handle == frame.hoverHandle;
        const auto alpha = (dragged ? 1.0f : (hovered ? 0.9f : 0.75f)) * k;
        const auto isEdge = EqResponseModel::isEdgeHandle (handle);

        // Edge handles also get a full-height vertical guide through their x position, drawn
        // stronger while hovered or dragged.
        if (isEdge)
        {
            g.setColour (s.primary.withAlpha (k * (dragged ? 0.5f : (hovered ? 0.35f : 0.18f))));
            g.drawLine (at.x, 1.0f, at.x, plot.getHeight() + 1.0f, (hovered || dragged) ? 1.2f : 0.8f);
        }

        const auto radius = dragged ? 8.4f : (hovered ? 7.4f : 6.2f);
        if (dragged || hovered)
        {
            // The halo diameter is 3.8 times the radius, centred on the handle. While dragging
            // that is 3.8 × 8.4 ≈ 31.9 pixels.
            const auto halo = 3.8f * radius;
            g.setColour (s.primary.withAlpha (k * (dragged ? 0.3f : 0.2f)));
            g.fillEllipse (at.x - halo * 0.5f, at.y - halo * 0.5f, halo, halo);
        }

        auto circle = [&] (float r) { return juce::Rectangle<float> (at.x - r, at.y - r, 2.0f * r, 2.0f * r); };
        g.setColour (s.primary.withAlpha (alpha));
        // Edge handles are drawn as an outlined ring with a thinner background-coloured ring
        // inside. The other handles are a filled disc with a background-coloured dot of 0.4 × the
        // radius.
        if (isEdge)
        {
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

void EqCurvePainter::paintBadgesAndReadout (juce::Graphics& g, int width, const EqResponseModel& model,
                                            const Frame& frame, float k) const
{
    const auto& s = *scheme;
    const auto dry = model.isDryStage();

    g.setFont (getUiFont (8.5f, true));
    auto badge = [&] (juce::Rectangle<float> box, bool hovered, const juce::String& text, juce::Colour textColour)
    {
        g.setColour (s.panelAccent.brighter (hovered ? 0.22f : 0.1f));
        g.fillPath (makeCutCornerPath (box, 2.8f, 0.0f, 2.8f, 0.0f));
        g.setColour (textColour);
        g.drawText (text, box, juce::Justification::centred, false);
    };

    // A dry stage has no in/out badge, so only the wet/dry badge is drawn.
    if (! dry)
        badge (EqCurveAxes::inOutBadgeFor (width, dry), frame.inOutBadgeHovered, model.isOutStage() ? "OUT" : "IN", s.primary);
    badge (EqCurveAxes::wetDryBadgeFor (width), frame.wetDryBadgeHovered, dry ? "DRY" : "WET",
           dry ? s.primary : s.primary.withAlpha (0.75f));

    // The readout follows the dragged handle first and falls back to the hovered one. With
    // neither, nothing is written.
    const auto shown = frame.dragHandle >= 0 ? frame.dragHandle : frame.hoverHandle;
    if (shown < 0)
        return;

    // The readout box starts at x = 25, ends at badgeX − 6, and is at least 20 pixels wide. At
    // width 300 it is 187 pixels wide when not dry and 227 when dry.
    const auto badgeX = (float) width - (dry ? 42.0f : 82.0f);
    g.setFont (getUiFont (10.0f, true));
    g.setColour (s.text.withAlpha (0.9f * k));
    g.drawText (model.readoutText (shown), juce::Rectangle<float> (25.0f, 4.0f, std::max (badgeX - 31.0f, 20.0f), 15.0f),
                juce::Justification::centredLeft, true);
}

void EqCurvePainter::paint (juce::Graphics& g, int width, int height, const EqResponseModel& model,
                            const Spectrum* spectrum, const Frame& frame)
{
    if (scheme == nullptr)
        return;

    // The paths are brought up to date before any drawing, so a size change since the last frame
    // is picked up here.
    rebuildPaths (model, spectrum, width, height);

    const auto& s = *scheme;
    // stageOn 0 gives k = 0.35, 0.5 gives 0.675, and 1 gives full brightness. Every alpha below is
    // scaled by k.
    const auto k = offStageBrightness + onStageShare * frame.stageOn;
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    const auto plot = EqCurveAxes::plotFor (width, height);

    const auto outline = makeCutCornerPath (bounds, 3.0f, 3.0f, 3.0f, 3.0f);
    g.setColour (s.bg);
    g.fillPath (outline);

    paintGrid (g, plot, k);

    {
        juce::Graphics::ScopedSaveState clip (g);
        // The spectrum and response are clipped to the area inside the one-pixel border, so their
        // fills cannot cover it.
        g.reduceClipRegion (juce::Rectangle<int> (1, 1, std::max (width - 2, 0), std::max (height - 2, 0)));

        if (! spectrumFill.isEmpty())
        {
            g.setColour (analyserColour.withAlpha (0.14f * k));
            g.fillPath (spectrumFill);
            g.setColour (analyserColour.withAlpha (0.45f * k));
            g.strokePath (spectrumStroke, juce::PathStrokeType (0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }

        // The response is drawn after the spectrum so that it stays on top.
        g.setColour (s.primary.withAlpha (0.16f * k));
        g.fillPath (responseFill);
        g.setColour (s.primary.withAlpha (k));
        g.strokePath (responseStroke, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // The border is stroked after the curves. The handles, the switch and the badges follow, so
    // they sit above everything else.
    g.setGradientFill (makeVerticalGradient (bounds, s.panelAccent.brighter (0.34f), 0.42f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    paintHandles (g, plot, model, frame, k);
    drawPowerSwitchTile (g, EqCurveAxes::powerSwitch(), s, frame.switchOn, frame.switchHover, juce::Colour());
    paintBadgesAndReadout (g, width, model, frame, k);
}
} // namespace qfn
