// Constants and small helpers that several of the editor's source files share.

#pragma once

#include "platform/Clock.h"
#include "processor/MacroRange.h"
#include "ui/controls/DrawingRoutines.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace qfn::editor
{
/** The macro knob's value sweep: it starts at 225 degrees (lower left) and spans 270 degrees
    clockwise, radians. */
constexpr float knobSweepStart = 3.9269910f;
constexpr float knobSweepAngle = 4.712389f;

/** The logo on the knob face: its size, and the point of its drawing that sits on the knob's
    centre (drawing units). */
constexpr float faceLogoScale = 29.945639f / 233.0f;
inline const juce::Point<float> faceLogoAnchor { 331.8f, 311.0f };

/** The macro's full scale: the hidden slider, like ids::knub, runs 0..127. */
constexpr double macroMaximum = qfn::macroMaximum;

/** The frame clock in seconds (monotonic). */
inline double clockSeconds() noexcept
{
    return (double) qfn::platform::highResolutionTicks() / (double) qfn::platform::highResolutionTicksPerSecond();
}

/** An alpha fraction as a colour alpha byte: 0 at or below 0, 255 at or above 1, else rounded with
    ties to even. */
inline juce::uint8 alphaByte (float fraction) noexcept
{
    if (! (fraction > 0.0f))
        return 0;
    if (fraction >= 1.0f)
        return 255;
    return (juce::uint8) qfn::nearestEven (fraction * 255.0f);
}

/** A scheme's background mixed toward its text colour by t (0..1). */
inline juce::Colour mixToText (const ColourScheme& s, float t)
{
    return s.bg.interpolatedWith (s.text, t);
}

/** Integer nearest to x, halves away from zero (C lround). */
inline int nearestInt (double x) noexcept
{
    return (int) std::lround (x);
}
} // namespace qfn::editor
