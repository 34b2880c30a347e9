#pragma once

#include "presets/ColourScheme.h"

#include <juce_graphics/juce_graphics.h>

namespace qfn
{
/** Paints an on/off key-cap into `bounds`: raised and dark when off, sunk by 0.9 units (a unit is
    1/24 of the height), lit and glowing in the light colour when on; `hover` lifts an off tile part
    of the way towards the lit look. `on` and `hover` are amounts in 0..1 (clamped), so callers can
    animate them. The light colour is `accent`, or the scheme's primary when `accent` has alpha 0.
    Shadows and glows spread outside `bounds` by up to about 0.27 of the height: leave a margin or
    paint unclipped. Keeps no state and no cache. */
void drawPowerSwitchTile (juce::Graphics& g, const juce::Rectangle<float>& bounds, const qfn::ColourScheme& scheme,
                          float on, float hover, juce::Colour accent);
} // namespace qfn
