// The knob drawing and the maker's mark recoloured for a scheme by rewriting their SVG text.

#include "ui/controls/ThemedArtwork.h"

#include <BinaryData.h>

using qfn::ColourScheme;
using qfn::isLightScheme;

namespace
{
/** One recoloured part of the knob drawing: every occurrence of `key` (any case) becomes the
    scheme's bg mixed towards its text by `towardsText`. */
struct KnobRecolour
{
    const char* key;
    float towardsText;
};

// In this order: a colour written by an earlier row that equals a later key is replaced again.
constexpr KnobRecolour knobRecolours[] = {
    { "#D9D9D9", 0.85f }, // outer disc under the drop shadow
    { "#131C13", 0.05f }, // ring disc
    { "#343F37", 0.31f }, // top stop of the body and cap gradients
    { "#1E271D", 0.31f }, // bottom stop: the same colour, so both gradients become flat
    { "#B7B6B6", 0.31f }, // cap overlay (keeps its own fill-opacity)
};

constexpr const char* knobArcColour = "#2C2C2C"; // the stroked arc, removed from the themed knob
constexpr float lightSchemeMix = 0.3f;          // light schemes stay close to their pale background

/** Paint keys of the mark's separately coloured elements: the last coordinates of each path's data
    and its paint attribute, each of which occurs once in the file. */
enum class MarkPaint { secondary, primary, grey };

struct MarkElement
{
    const char* key;
    const char* paintAttribute; // the text after the last coordinates, up to the white value
    MarkPaint paint;
};

constexpr const char* whitePaint = "#FFFFFF";
constexpr const char* strokeAttribute = "\" fill=\"none\" stroke=\"";
constexpr const char* fillAttribute = "\" fill=\"";

const MarkElement markElements[] = {
    { "154 262", strokeAttribute, MarkPaint::secondary }, // path 1: short stroked stem
    { "152 266", fillAttribute, MarkPaint::secondary },   // path 2: first leaf
    { "160 262", fillAttribute, MarkPaint::primary },     // path 3: second leaf
    { "232 250", strokeAttribute, MarkPaint::grey },      // path 4: first long stroked curve
    { "368 250", strokeAttribute, MarkPaint::grey },      // path 9: second long stroked curve
};

const juce::Colour markGrey { 0xFFB0B0AB };
constexpr const char* markOwnColoursScheme = "MARIGOLD";

juce::Colour paintFor (MarkPaint paint, const ColourScheme& scheme)
{
    switch (paint)
    {
        case MarkPaint::secondary: return scheme.secondary;
        case MarkPaint::primary:   return scheme.primary;
        case MarkPaint::grey:      break;
    }
    return markGrey;
}

std::unique_ptr<juce::Drawable> parseSvg (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return juce::Drawable::createFromImageData (utf8.getAddress(), utf8.sizeInBytes() - 1);
}
} // namespace

juce::String qfn::svgHexColour (juce::Colour colour)
{
    return "#" + colour.toDisplayString (false);
}

juce::String qfn::makeThemedKnobSvg (const ColourScheme& scheme)
{
    auto text = juce::String::fromUTF8 (KnubBinary::knob_svg, KnubBinary::knob_svgSize);
    const auto mixScale = isLightScheme (scheme) ? lightSchemeMix : 1.0f;

    for (const auto& row : knobRecolours)
        text = text.replace (row.key, svgHexColour (scheme.bg.interpolatedWith (scheme.text, row.towardsText * mixScale)), true);

    return text.replace (knobArcColour, "none", true);
}

juce::String qfn::makeThemedLogoSvg (const ColourScheme& scheme)
{
    auto text = juce::String::fromUTF8 (KnubBinary::quillfernmarkwhite_svg, KnubBinary::quillfernmarkwhite_svgSize);

    if (! scheme.name.equalsIgnoreCase (markOwnColoursScheme))
        return text;

    for (const auto& element : markElements)
    {
        const auto prefix = juce::String (element.key) + element.paintAttribute;
        text = text.replace (prefix + whitePaint, prefix + svgHexColour (paintFor (element.paint, scheme)));
    }

    return text;
}

std::unique_ptr<juce::Drawable> makeThemedKnobDrawable (const ColourScheme& scheme)
{
    return parseSvg (qfn::makeThemedKnobSvg (scheme));
}

std::unique_ptr<juce::Drawable> buildThemedLogo (const ColourScheme& scheme, juce::Colour colour)
{
    auto drawable = parseSvg (qfn::makeThemedLogoSvg (scheme));

    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::white, colour);

    return drawable;
}
