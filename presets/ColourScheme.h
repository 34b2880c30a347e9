#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qfn
{
/** One colour scheme of the editor: a name and thirteen ARGB colours. The colour fields' names are
    also the keys of the "color" elements in user scheme files. */
struct ColourScheme
{
    juce::String name;
    juce::Colour bg;          // window background
    juce::Colour bgAccent;    // background accent
    juce::Colour panel;       // panel fill
    juce::Colour panelAccent; // panel accent and outlines
    juce::Colour primary;     // main accent
    juce::Colour secondary;   // second accent
    juce::Colour text;        // text
    juce::Colour dim;         // dimmed text and marks
    juce::Colour stripe;      // stripes
    juce::Colour fxAccent;    // accent of the visual effects
    juce::Colour knobHiTop;   // knob highlight, top
    juce::Colour knobHiMid;   // knob highlight, middle
    juce::Colour knobHiDeep;  // knob highlight, deepest

    struct Key
    {
        const char* name;
        juce::Colour ColourScheme::*field;
    };

    /** The thirteen colour keys in field order. */
    static const std::array<Key, 13>& keys();

    /** The colour field named by `key` (case-sensitive), or null when no field has that name. */
    juce::Colour* colourNamed (const juce::String& key);
};

/** Perceived brightness in 0..1 by the HSP model, sqrt(0.241 r^2 + 0.691 g^2 + 0.068 b^2) with
    r, g, b in 0..1; alpha is ignored. */
double perceivedBrightness (juce::Colour colour);

/** True when the scheme is a light one: the perceived brightness of `bg` exceeds that of `text`;
    equal brightness counts as dark. */
bool isLightScheme (const ColourScheme& scheme);

/** A colour from scheme-file text: white space around it is ignored and one leading '#' dropped;
    six hex digits are RRGGBB with alpha FF, eight are AARRGGBB. Any other length, or any character
    that is not a hex digit, gives `fallback` unchanged. */
juce::Colour parseSchemeColour (const juce::String& text, juce::Colour fallback);
} // namespace qfn
