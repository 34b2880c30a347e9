#pragma once

#include "ui/controls/KnubKnob.h"

#include <juce_graphics/juce_graphics.h>

namespace qfn
{
/** The size of a knob and how it sits around its centre, in its parent's logical units: the
    component is `width` wide; the track arc of radius `radius` starts `gap` below its top, the body
    band `body` follows, then the label band `labelBand` with text `fontHeight` high. */
struct KnobPlacement
{
    float width, radius, gap, body, labelBand, fontHeight;

    /** The component's height before rounding: gap + body + label band. */
    constexpr float height() const noexcept { return gap + body + labelBand; }

    /** Gives `knob` this geometry (radius, label band and font) and returns its bounds around
        `centre`: x = roundf (cx - width / 2), y = roundf (cy - radius - gap), width, and the height
        rounded up. */
    juce::Rectangle<int> apply (KnubKnob& knob, juce::Point<float> centre) const;
};
} // namespace qfn
