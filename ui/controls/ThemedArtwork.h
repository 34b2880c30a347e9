#pragma once

#include "presets/ColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The knob drawing behind the macro knob, recoloured for `scheme`: every part is the scheme's
    background mixed towards its text colour (three tenths as far on light schemes), the gradients
    turn flat and the stroked arc is removed. Null when the drawing cannot be parsed. */
std::unique_ptr<juce::Drawable> makeThemedKnobDrawable (const qfn::ColourScheme& scheme);

/** The maker's mark painted in `colour`. When the scheme's mark keeps its own colours
    (MarkPaint::ownColours) five of its thirteen elements do so (two in the scheme's secondary, one
    in its primary, two in a warm grey) and only the other eight take `colour`. Null when the
    drawing cannot be parsed. Callers holding no scheme pass registry entry 0. */
std::unique_ptr<juce::Drawable> buildThemedLogo (const qfn::ColourScheme& scheme, juce::Colour colour);

namespace qfn
{
/** The knob drawing's SVG text after recolouring, as makeThemedKnobDrawable parses it. */
juce::String makeThemedKnobSvg (const ColourScheme& scheme);

/** The mark's SVG text with the scheme's own element colours written in (none unless the scheme's
    mark keeps its own colours); the remaining white is repainted in the caller's colour after
    parsing. */
juce::String makeThemedLogoSvg (const ColourScheme& scheme);

/** "#RRGGBB" with upper-case digits; alpha is dropped. */
juce::String svgHexColour (juce::Colour colour);
} // namespace qfn
