// The colour scheme made active on the look-and-feel, and the accent colours derived from it.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/ThemedArtwork.h"

#include <array>

using qfn::ColourScheme;
using qfn::colourSchemeAt;
using qfn::colourSchemeCount;
using qfn::isLightScheme;

void GainAudioProcessorEditor::applyTheme (int index)
{
    const auto count = colourSchemeCount();
    const auto i = juce::jlimit (0, std::max (count - 1, 0), index);
    audioProcessor.colourSchemeIndex.store (std::max (i, 0));

    // Every child reads the scheme from the look-and-feel when it paints, and rebuilds what it
    // caches when told of the change.
    const auto& scheme = colourSchemeAt (i);
    lookAndFeel.setScheme (&scheme);

    // Accent colours derived from the scheme, and the glass only on dark schemes.
    for (auto* meter : { &inputMeter, &outputMeter })
        meter->setHotColour (themeAccentColour (scheme, 3, -0.2498f, 1.243f, 0.628f));
    if (advancedPanel != nullptr)
    {
        advancedPanel->setSyncBadgeAccent (themeAccentColour (scheme, 1, -0.2498f, 1.243f, 0.628f));
        advancedPanel->setTileAccents ({ themeAccentColour (scheme, 0, 0.2055f, 0.553f, 0.872f),
                                         themeAccentColour (scheme, 1, -0.2498f, 1.243f, 0.628f),
                                         themeAccentColour (scheme, 2, -0.0627f, 1.301f, 0.628f) });
        advancedPanel->setGlassStyle (isLightScheme (scheme) ? qfn::ScreenGlass::invisibleStyle : qfn::ScreenGlass::sheenStyle);
    }

    sendLookAndFeelChange();
    repaint();
}

// The accent colour rule: fixed colours for some roles of the built-in schemes, else the scheme's
// primary moved in hue and scaled in saturation and brightness.
juce::Colour GainAudioProcessorEditor::themeAccentColour (const ColourScheme& s, int role, float hueShift,
                                                          float saturationFactor, float brightnessFactor)
{
    struct Override
    {
        const char* schemeName;
        int role;
        juce::uint32 rgb;
    };
    static constexpr std::array<Override, 11> overrides { {
        { "HEAT", 0, 0xD2AE7A }, { "HEAT", 1, 0xE85B2E }, { "HEAT", 3, 0xE85B2E }, { "VOID", 0, 0x93DCC4 },
        { "GLACIER", 1, 0xE9F4F7 }, { "GLACIER", 3, 0xDCF4FA }, { "PRISM", 0, 0xE8365B }, { "PRISM", 3, 0xE8365B },
        { "MARIGOLD", 0, 0x5BAE3A }, { "MARIGOLD", 1, 0xE5B91A }, { "MARIGOLD", 2, 0xFBF9F0 },
    } };

    for (const auto& row : overrides)
        if (row.role == role && s.name == row.schemeName)
            return juce::Colour (0xFF000000 | row.rgb);

    float h = 0.0f, sat = 0.0f, b = 0.0f;
    s.primary.getHSB (h, sat, b);
    return juce::Colour::fromHSV (h + hueShift, juce::jlimit (0.0f, 1.0f, sat * saturationFactor),
                                  juce::jlimit (0.0f, 1.0f, b * brightnessFactor), 1.0f);
}
