#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qfn
{
/** The controls that take an accent colour of their own from the scheme, beyond its thirteen
    colours. */
enum class AccentRole
{
    disperserTile, // the advanced panel's DISPERSER tile
    freqShiftTile, // the FREQ SHIFT tile and its SYNC badge
    transientTile, // the TRANSIENT tile
    meterHot       // the level meters' segments at or above 0 dB
};

constexpr int numAccentRoles = 4;

/** How the maker's mark is painted. */
enum class MarkPaint
{
    oneColour, // every element in the colour its caller asks for
    ownColours // the short stem and first leaf in the scheme's secondary, the second leaf in its
               // primary, the two long curves in a warm grey; the rest in the caller's colour
};

/** What the glass over the display screens shows. */
enum class GlassLook
{
    none, // nothing (light schemes)
    sheen // the reflection, lit outlines and darkened edges (dark schemes)
};

/** One colour scheme of the editor: a name, thirteen ARGB colours, and the accents and artwork
    choices that the controls read beside those colours. The colour fields' names are also the keys
    of the "color" elements in user scheme files; the accents and choices are not in those files
    (the registry gives them when it makes or reads a scheme, see ColourSchemeRegistry.h). */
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

    std::array<juce::Colour, numAccentRoles> accents {}; // by AccentRole
    MarkPaint mark = MarkPaint::oneColour;
    GlassLook glass = GlassLook::sheen;

    /** The accent colour of `role`. */
    juce::Colour accent (AccentRole role) const noexcept { return accents[(size_t) role]; }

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

/** The accent of `role` derived from a scheme's primary colour: its hue turned and its saturation
    and brightness scaled by the role's factors, both clamped to 0..1, opaque. The factors (hue
    shift in turns, saturation, brightness): DISPERSER 0.2055, 0.553, 0.872; FREQ SHIFT and the
    meters -0.2498, 1.243, 0.628; TRANSIENT -0.0627, 1.301, 0.628. */
juce::Colour derivedAccent (juce::Colour primary, AccentRole role);

/** Gives the scheme its accents and glass from its colours: each accent the matching entry of
    `fixedAccents` when that is not transparent, else derivedAccent (primary, role); the glass none
    on a light scheme and sheen on a dark one. The mark is left as it is. */
void deriveSchemeLook (ColourScheme& scheme, const std::array<juce::Colour, numAccentRoles>& fixedAccents = {});

/** A colour from scheme-file text: white space around it is ignored and one leading '#' dropped;
    six hex digits are RRGGBB with alpha FF, eight are AARRGGBB. Any other length, or any character
    that is not a hex digit, gives `fallback` unchanged. */
juce::Colour parseSchemeColour (const juce::String& text, juce::Colour fallback);
} // namespace qfn
