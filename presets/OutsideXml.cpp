#include "presets/OutsideXml.h"

#include <charconv>
#include <cmath>

namespace qfn
{
namespace
{
    /** The file's text, read through at most maxFileBytes + 1 bytes so a file that grows after a
        size check still cannot make us load more; false when missing, unreadable or too large. */
    bool readBoundedText (const juce::File& file, juce::String& text)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return false;

        juce::MemoryBlock data;
        in.readIntoMemoryBlock (data, (ssize_t) OutsideXml::maxFileBytes + 1);
        if ((juce::int64) data.getSize() > OutsideXml::maxFileBytes)
            return false;

        text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
        return true;
    }
} // namespace

std::optional<double> OutsideXml::finiteNumber (const juce::String& text)
{
    const auto digits = text.trim().toStdString();
    const char* first = digits.data();
    const char* last = first + digits.size();
    if (first != last && *first == '+') // from_chars takes only a minus sign
        ++first;

    double result = 0.0;
    const auto [end, error] = std::from_chars (first, last, result);
    if (first == last || error != std::errc() || end != last || ! std::isfinite (result))
        return std::nullopt;
    return result;
}

bool OutsideXml::isSafeToParse (const juce::String& text)
{
    int openings = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++openings > maxMarkupOpenings)
            return false;
    return true;
}

std::unique_ptr<juce::XmlElement> OutsideXml::parse (const juce::String& text)
{
    if (! isSafeToParse (text))
        return {};
    return juce::parseXML (text);
}

bool OutsideXml::isSafeToLoad (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    juce::String text;
    return readBoundedText (file, text) && isSafeToParse (text);
}

std::unique_ptr<juce::XmlElement> OutsideXml::parseFile (const juce::File& file)
{
    juce::String text;
    if (! file.existsAsFile() || ! readBoundedText (file, text))
        return {};
    return parse (text);
}
} // namespace qfn
