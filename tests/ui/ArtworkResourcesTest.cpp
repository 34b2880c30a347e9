/*
 * Checks the two embedded SVG resources both as parsed drawables and as raw text. Each must load
 * through JUCE's Drawable parser. Its markup must also hold the exact colour and paint strings
 * that recolouring looks for, in the expected number and, for the mark, in document order.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Decodes exactly `size` bytes, so nothing past the end of the resource is read into the string.
juce::String resourceText (const char* data, int size) { return juce::String::fromUTF8 (data, size); }

int occurrences (const juce::String& text, const juce::String& key)
{
    int count = 0;
    // The next search starts one character past the last match, so overlapping matches count
    // separately: "aa" in "aaa" counts 2.
    for (auto i = text.indexOf (key); i >= 0; i = text.indexOf (i + 1, key))
        ++count;
    return count;
}

TEST (ArtworkResources, KnobDrawingParsesAndHoldsItsRecolourableKeys)
{
    const auto text = resourceText (KnubBinary::knob_svg, KnubBinary::knob_svgSize);
    const auto drawable = juce::Drawable::createFromImageData (KnubBinary::knob_svg, (size_t) KnubBinary::knob_svgSize);
    ASSERT_NE (drawable, nullptr);
    // The ring disc (radius 106.057 about 213.5) is the widest part.
    EXPECT_NEAR (drawable->getDrawableBounds().getWidth(), 2.0f * 106.057f, 2.0f);

    struct Key { const char* colour; int count; };
    // Each colour with the number of times it must appear. The text is upper-cased before
    // counting, so lower-case hex in the file still matches.
    const Key keys[] = { { "#D9D9D9", 1 }, { "#131C13", 1 }, { "#2C2C2C", 1 }, { "#343F37", 2 }, { "#1E271D", 2 }, { "#B7B6B6", 1 } };
    for (const auto& key : keys)
        EXPECT_EQ (occurrences (text.toUpperCase(), key.colour), key.count) << key.colour;
    EXPECT_TRUE (text.contains ("stroke=\"#2C2C2C\"")); // the arc, which recolouring turns into "none"
    EXPECT_TRUE (text.contains ("fill-opacity=\"0.17\""));
}

TEST (ArtworkResources, MarkIsWhiteWithFiveUniquelyAddressableElements)
{
    const auto text = resourceText (KnubBinary::quillfernmarkwhite_svg, KnubBinary::quillfernmarkwhite_svgSize);
    ASSERT_NE (juce::Drawable::createFromImageData (KnubBinary::quillfernmarkwhite_svg,
                                                    (size_t) KnubBinary::quillfernmarkwhite_svgSize), nullptr);
    EXPECT_TRUE (text.contains ("viewBox=\"0 0 620 500\""));
    EXPECT_EQ (occurrences (text, "<path"), 13);
    // Equal counts mean every '#' in the file begins a white paint.
    EXPECT_EQ (occurrences (text, "#"), occurrences (text, "#FFFFFF")); // every paint is white

    // The recolourable elements, in path order 1, 2, 3, 4 and 9: the last coordinates of the path
    // data followed by the paint attribute, each found exactly once.
    const char* keys[] = {
        "154 262\" fill=\"none\" stroke=\"#FFFFFF\"",
        "152 266\" fill=\"#FFFFFF\"",
        "160 262\" fill=\"#FFFFFF\"",
        "232 250\" fill=\"none\" stroke=\"#FFFFFF\"",
        "368 250\" fill=\"none\" stroke=\"#FFFFFF\"",
    };
    // Starting at -1 lets the first key sit at index 0. Each later key must then be found after
    // the previous one.
    int previous = -1;
    for (const auto* key : keys)
    {
        EXPECT_EQ (occurrences (text, key), 1) << key;
        EXPECT_GT (text.indexOf (key), previous) << key << " out of document order";
        previous = text.indexOf (key);
    }
}
} // namespace
