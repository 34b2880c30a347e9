/*
 * Maps scheme-file keys to ColourScheme's colour fields through a table of member pointers, tells
 * light schemes from dark by perceived brightness, and turns a primary colour into per-role
 * accents by HSB rules. deriveSchemeLook uses both, so it runs after the thirteen colours are set.
 */
#include "presets/ColourScheme.h"

#include <cmath>

namespace qfn
{
const std::array<ColourScheme::Key, 13>& ColourScheme::keys()
{
    // Built once, on the first call; entry i must name the i-th colour field, because the registry
    // fills a built-in scheme's colours by index into this table.
    static const std::array<Key, 13> table { {
        { "bg", &ColourScheme::bg },
        { "bgAccent", &ColourScheme::bgAccent },
        { "panel", &ColourScheme::panel },
        { "panelAccent", &ColourScheme::panelAccent },
        { "primary", &ColourScheme::primary },
        { "secondary", &ColourScheme::secondary },
        { "text", &ColourScheme::text },
        { "dim", &ColourScheme::dim },
        { "stripe", &ColourScheme::stripe },
        { "fxAccent", &ColourScheme::fxAccent },
        { "knobHiTop", &ColourScheme::knobHiTop },
        { "knobHiMid", &ColourScheme::knobHiMid },
        { "knobHiDeep", &ColourScheme::knobHiDeep },
    } };
    return table;
}

juce::Colour* ColourScheme::colourNamed (const juce::String& key)
{
    for (const auto& k : keys())
        if (key == k.name)
            return &(this->*(k.field));
    return nullptr;
}

double perceivedBrightness (juce::Colour colour)
{
    const auto r = colour.getRed() / 255.0, g = colour.getGreen() / 255.0, b = colour.getBlue() / 255.0;
    return std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
}

bool isLightScheme (const ColourScheme& scheme)
{
    // For example, a white bg rates 1.0 and black text 0.0, so that scheme is light.
    return perceivedBrightness (scheme.bg) > perceivedBrightness (scheme.text);
}

namespace
{
struct AccentRule
{
    float hueShiftTurns;
    float saturationFactor;
    float brightnessFactor;
};

constexpr AccentRule freqShiftRule { -0.2498f, 1.243f, 0.628f };

// By AccentRole; the meters' hot colour follows the FREQ SHIFT rule.
constexpr std::array<AccentRule, numAccentRoles> accentRules { {
    { 0.2055f, 0.553f, 0.872f },  // DISPERSER
    freqShiftRule,                // FREQ SHIFT and SYNC
    { -0.0627f, 1.301f, 0.628f }, // TRANSIENT
    freqShiftRule,                // meters
} };
} // namespace

juce::Colour derivedAccent (juce::Colour primary, AccentRole role)
{
    // The role's enum value indexes accentRules directly, so the two must stay in the same order.
    const auto& rule = accentRules[(size_t) role];
    float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
    primary.getHSB (hue, saturation, brightness);
    // Only saturation and brightness are clamped: a saturation of 0.9 times 1.243 gives 1.1187,
    // which is kept as 1.0; the hue sum is passed on as it is.
    return juce::Colour::fromHSV (hue + rule.hueShiftTurns, juce::jlimit (0.0f, 1.0f, saturation * rule.saturationFactor),
                                  juce::jlimit (0.0f, 1.0f, brightness * rule.brightnessFactor), 1.0f);
}

void deriveSchemeLook (ColourScheme& scheme, const std::array<juce::Colour, numAccentRoles>& fixedAccents)
{
    for (size_t i = 0; i < scheme.accents.size(); ++i)
        scheme.accents[i] = fixedAccents[i].isTransparent() ? derivedAccent (scheme.primary, (AccentRole) i) : fixedAccents[i];

    scheme.glass = isLightScheme (scheme) ? GlassLook::none : GlassLook::sheen;
}

juce::Colour parseSchemeColour (const juce::String& text, juce::Colour fallback)
{
    auto digits = text.trim();
    if (digits.startsWithChar ('#'))
        digits = digits.substring (1);

    if (digits.length() != 6 && digits.length() != 8)
        return fallback;

    // The framework's hex reader skips anything that is not a digit, so "12G456" would pass as a
    // five-digit colour: outside text is checked character by character first.
    if (! digits.containsOnly ("0123456789abcdefABCDEF"))
        return fallback;

    // For example, "#1a2B3c" is reduced to "1a2B3c" and then becomes "FF1a2B3c".
    if (digits.length() == 6)
        digits = "FF" + digits; // RRGGBB is opaque

    return juce::Colour::fromString (digits);
}
} // namespace qfn
