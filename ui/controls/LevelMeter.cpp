// The segmented level meter: its falling display level, the lit segments, and repainting only on a change.

#include "ui/controls/LevelMeter.h"
#include "ui/controls/KnubLnF.h"

#include "ui/controls/DrawingRoutines.h"

#include <cmath>
#include <limits>

namespace qfn
{
namespace
{
constexpr float fallSeconds = 0.06f;     // time constant of the falling level
constexpr float maxFallStep = 0.25f;     // s: a longer pause falls as far as a quarter second does
constexpr float margin = 3.0f;           // around the segment column, on every side
constexpr float gapRatio = 0.1f;         // of a segment's pitch
constexpr float maxCornerRadius = 1.1f;
constexpr float unlitAlphaScale = 0.28f; // unlit cells: the dim colour at this fraction of its alpha
constexpr juce::uint8 innerGlowAlpha = 36;
constexpr juce::uint8 outerGlowAlpha = 18;
constexpr float tubeEdgeBrightness = 0.6f; // HSB brightness factor at a lit tube's top and bottom edges

/** The tube's bright centre line: each of r, g, b moved 11/31 of the way to 255, truncated
    (255 - (255 - c) x 20/31 in integers). */
juce::Colour tubeCentre (juce::Colour c)
{
    const auto lift = [] (juce::uint8 v) { return (juce::uint8) (v + (255 - v) * 11 / 31); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

LevelMeter::LevelMeter()
{
    setInterceptsMouseClicks (false, false);
}

LevelMeter::~LevelMeter() = default;

int LevelMeter::litSegmentsFor (float db) noexcept
{
    const auto fraction = juce::jlimit (0.0f, 1.0f, (db - floorDb) / rangeDb);
    return (int) std::round (fraction * (float) numSegments);
}

float LevelMeter::segmentDb (int index) noexcept
{
    return (float) index * rangeDb / (float) numSegments + floorDb;
}

void LevelMeter::setHotColour (juce::Colour newColour)
{
    if (newColour == hotColour)
        return;
    hotColour = newColour;
    repaint();
}

void LevelMeter::pushLevel (float peak, float dtSeconds)
{
    // A NaN peak reads as silence and an infinite one as the largest float, so the level and the
    // fall below stay finite.
    auto target = peak > 0.0f ? std::max (20.0f * std::log10 (std::min (peak, std::numeric_limits<float>::max())), floorDb)
                              : floorDb;

    if (target < levelDb)
    {
        // One-pole fall: move c = 1 - exp (-dt / 60 ms) of the way down, never below the target.
        const auto dt = dtSeconds > 0.0f ? std::min (dtSeconds, maxFallStep) : 0.0f;
        const auto c = 1.0f - std::exp (-dt / fallSeconds);
        target = std::max (levelDb + (target - levelDb) * c, target);
    }

    levelDb = target;

    if (const auto n = litSegmentsFor (levelDb); n != litCount)
    {
        litCount = n;
        repaint();
    }
}

void LevelMeter::reset()
{
    levelDb = floorDb;

    if (litCount != 0)
    {
        litCount = 0;
        repaint();
    }
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto* scheme = KnubLnF::findScheme (*this); // null outside the editor's look-and-feel: nothing drawn
    if (scheme == nullptr)
        return;

    const auto w = std::max ((float) getWidth() - 2.0f * margin, 0.0f);
    const auto h = std::max ((float) getHeight() - 2.0f * margin, 0.0f);
    const auto pitch = h / (float) numSegments;
    const auto gap = gapRatio * pitch;
    const auto cellHeight = pitch - gap;
    const auto radius = std::min (0.25f * cellHeight, maxCornerRadius);
    const auto lit = litSegmentsFor (levelDb);
    const auto light = isLightScheme (*scheme);
    const auto unlit = scheme->dim.withAlpha ((juce::uint8) std::min (255, qfn::nearestEven (scheme->dim.getAlpha() * unlitAlphaScale)));

    for (int i = 0; i < numSegments; ++i)
    {
        const auto y = (h + margin) - (float) (i + 1) * pitch + gap / 2.0f;
        const juce::Rectangle<float> cell { margin, y, w, cellHeight };

        if (i >= lit)
        {
            g.setColour (unlit);
            g.fillRoundedRectangle (cell, radius);
            continue;
        }

        const auto colour = segmentDb (i) >= 0.0f ? hotColour : scheme->primary;

        if (light)
        {
            g.setColour (colour);
            g.fillRoundedRectangle (cell, radius);
            continue;
        }

        // Dark schemes: two soft halos, then a tube shaded dark-bright-dark from top to bottom.
        g.setColour (colour.withAlpha (innerGlowAlpha));
        g.fillRoundedRectangle ({ 1.5f, y - 1.5f, std::max (w + 3.0f, 0.0f), std::max (cellHeight + 3.0f, 0.0f) }, radius + 1.5f);
        g.setColour (colour.withAlpha (outerGlowAlpha));
        g.fillRoundedRectangle ({ 0.0f, y - 3.0f, std::max (w + 6.0f, 0.0f), std::max (cellHeight + 6.0f, 0.0f) }, radius + 3.0f);

        const auto edge = colour.withMultipliedBrightness (tubeEdgeBrightness);
        const auto centreX = w / 2.0f + margin;
        juce::ColourGradient tube { edge, centreX, y, edge, centreX, y + cellHeight, false };
        tube.addColour (0.5, tubeCentre (colour));
        g.setGradientFill (tube);
        g.fillRoundedRectangle (cell, radius);
    }
}
} // namespace qfn
