#include "presets/OutsideXml.h"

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
