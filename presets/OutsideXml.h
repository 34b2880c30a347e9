#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace qfn
{
/** The one reader for XML that comes from outside the program: preset, colour-scheme and settings
    files, and the state a host hands back. It is safe on any bytes.

    The document is parsed by expat, a parser made for untrusted input, with everything refused that
    lets a document make the reader work without end or reach outside itself: a document type
    declaration (so no entity of its own and no external entity; only the five predefined entities
    and character references of valid code points), processing instructions once the root element has
    begun, and text that is not valid in its encoding.

    Text is UTF-8 or UTF-16. Expat tells them apart by the first two bytes: UTF-16 in either byte
    order has a byte-order mark (FF FE or FE FF) or a zero byte among them (as "<" has in UTF-16);
    anything else is UTF-8. The document's own encoding declaration is overruled either way.
    The result is limited in size (maxBytes), nesting depth (maxDepth, so that the framework's
    recursive tree code cannot run out of stack), attributes per element (maxAttributes) and distinct
    names (maxDistinctNames). Parsing takes time linear in the input, and the element is built in
    linear time too.

    Elements, attributes and text come out as the framework's own parser gives them: text that is
    only white space is dropped, a CDATA section is a text element of its own, comments and the
    prolog are skipped.

    The framework keeps every attribute name of an element in one process-wide pool that only
    grows while it is busy. A reader of many documents (a folder of presets or colour schemes)
    therefore passes the Vocabulary of its kind of file, so that no other name of the document
    reaches the pool; a single document without one adds at most maxDistinctNames names. */
struct OutsideXml
{
    static constexpr size_t maxBytes = 1 << 20; // 1 MiB
    static constexpr int maxDepth = 64;
    static constexpr int maxAttributes = 256;
    static constexpr int maxDistinctNames = 4096;

    /** The names a kind of document uses. The document element is kept whatever its name. Below it,
        an element whose name is not in `elements` (compared ignoring case) is left out with
        everything inside it, and an attribute whose name is not in `attributes` (compared exactly)
        is left out. The limits above still count every name of the text. */
    struct Vocabulary
    {
        juce::StringArray elements;
        juce::StringArray attributes;
    };

    /** The document element of the text, or null when the text breaks any rule above or is not
        well-formed XML. Without a vocabulary every element and attribute is kept. */
    static std::unique_ptr<juce::XmlElement> parse (const void* text, size_t numBytes,
                                                    const Vocabulary* vocabulary = nullptr);

    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The document element of a file, or null when the path is not a regular file (a FIFO or a
        device is never opened in a way that could block), is larger than maxBytes, cannot be read,
        or its text is refused. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Vocabulary* vocabulary = nullptr);

    /** A number held as text in an outside document: only when all of the text (apart from
        surrounding white space) is one finite decimal number, with an optional sign. "nan", "inf",
        "12abc" and "" give nothing. */
    static std::optional<double> finiteNumber (const juce::String& text);
};
} // namespace qfn
