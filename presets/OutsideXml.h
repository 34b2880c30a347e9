#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace qfn
{
/** Reading XML that comes from outside the program (preset, colour-scheme and settings files, and
    settings values) without letting the file decide how much memory or stack the reader takes.

    The framework's XML parser descends one level of recursion per nesting level, so a small file of
    deeply nested elements would overflow the stack. A document may therefore hold at most
    maxMarkupOpenings '<' characters: every element needs one, so this bounds the nesting depth
    whatever the parser makes of the rest. Our own files need fewer than a hundred. */
struct OutsideXml
{
    static constexpr juce::int64 maxFileBytes = 1 << 20; // 1 MiB
    static constexpr int maxMarkupOpenings = 1024;

    /** True when the text is small enough in markup to be handed to the framework's parser. */
    static bool isSafeToParse (const juce::String& text);

    /** The parsed document element, or null when the text is unsafe or not well-formed XML. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The parsed document element of a file, or null when the file is missing, larger than
        maxFileBytes, unsafe or not well-formed XML. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** A number held as text in an outside document: only when all of the text (apart from
        surrounding white space) is one finite decimal number, with an optional sign. "nan", "inf",
        "12abc" and "" give nothing. */
    static std::optional<double> finiteNumber (const juce::String& text);

    /** True when the file is missing, or small and simple enough to be parsed safely. */
    static bool isSafeToLoad (const juce::File& file);
};
} // namespace qfn
