// Reading the settings file's XML properties text safely, writing it compactly, and saving it after a delay.

#include "processor/SettingsFile.h"

#include "platform/Clock.h"
#include "presets/OutsideXml.h"

namespace qfn
{
namespace
{
    const juce::String documentTag { "PROPERTIES" };
    const juce::String valueTag { "VALUE" };
    const juce::Identifier nameAttribute { "name" };
    const juce::Identifier valueAttribute { "val" };

    /** How often a pending change checks whether its delay has passed. The delay is read from the
        platform clock rather than left to the framework's timer, so that tests can move time. */
    constexpr int savePollIntervalMs = 50;

    bool isXmlCharacter (juce::juce_wchar c) noexcept
    {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF);
    }

    juce::String xmlCharactersOf (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isXmlCharacter (*p))
            {
                juce::String kept;
                kept.preallocateBytes (text.getNumBytesAsUTF8());
                for (auto q = text.getCharPointer(); ! q.isEmpty(); ++q)
                    if (isXmlCharacter (*q))
                        kept += *q;
                return kept;
            }
        return text;
    }

    /** Appends `value` as the text of a double-quoted attribute: characters as they are in UTF-8,
        except '&', '<', '"' and the white space that the reader would otherwise turn into spaces,
        which become references. */
    void appendAttributeText (std::string& text, const juce::String& value)
    {
        // Every character that needs a reference is ASCII, so the UTF-8 bytes can be walked one by
        // one: the bytes of longer sequences are all 0x80 or above.
        for (auto* byte = value.toRawUTF8(); *byte != 0; ++byte)
        {
            switch (*byte)
            {
                case '&':  text += "&amp;"; break;
                case '<':  text += "&lt;"; break;
                case '"':  text += "&quot;"; break;
                case '\t': text += "&#9;"; break;
                case '\n': text += "&#10;"; break;
                case '\r': text += "&#13;"; break;
                default:   text += *byte; break;
            }
        }
    }

    /** True when an element somewhere below follows a text element among its siblings: the
        framework's single-line writer cannot write that (it would write through a null pointer). */
    bool hasElementAfterText (const juce::XmlElement& element)
    {
        bool afterText = false;
        for (auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
            {
                afterText = true;
                continue;
            }
            if (afterText || hasElementAfterText (*child)) // depth is bounded by the reader
                return true;
        }
        return false;
    }
} // namespace

SettingsFile::SettingsFile (const juce::File& f, int millisecondsBeforeSaving)
    : juce::PropertySet (false), file (f), saveDelayMs (millisecondsBeforeSaving)
{
}

SettingsFile::~SettingsFile()
{
    stopTimer();
}

void SettingsFile::setAll (const std::map<juce::String, juce::String>& values)
{
    const juce::ScopedLock hold (getLock());
    getAllProperties().clear();
    getAllProperties().addMap (values); // linear: set() per key would search the whole list each time
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock hold (getLock());
    return changed;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock hold (getLock());
    return ! changed || save();
}

bool SettingsFile::save()
{
    const juce::ScopedLock hold (getLock());
    stopTimer();

    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    // A file the reader would refuse is never written: the one on disk, which did read, stays.
    const auto text = createText (getAllProperties());
    if (text.size() > OutsideXml::maxBytes)
        return false;

    // Written to a temporary file that is then moved over the old one, so a reader in another
    // process never sees half a file.
    if (! file.replaceWithData (text.data(), text.size()))
        return false;

    changed = false;
    return true;
}

std::string SettingsFile::createText (const juce::StringPairArray& values)
{
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();

    size_t expectedBytes = 0;
    for (int i = 0; i < keys.size(); ++i)
        expectedBytes += keys[i].getNumBytesAsUTF8() + texts[i].getNumBytesAsUTF8() + 32;

    std::string text;
    text.reserve (expectedBytes + 128);
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + documentTag.toStdString() + ">\n";
    for (int i = 0; i < keys.size(); ++i)
    {
        const auto key = xmlCharactersOf (keys[i]);
        if (key.isEmpty())
            continue;

        text += "<" + valueTag.toStdString() + " " + nameAttribute.toString().toStdString() + "=\"";
        appendAttributeText (text, key);
        text += "\" " + valueAttribute.toString().toStdString() + "=\"";
        appendAttributeText (text, xmlCharactersOf (texts[i]));
        text += "\"/>\n";
    }
    text += "</" + documentTag.toStdString() + ">\n";
    return text;
}

std::optional<std::map<juce::String, juce::String>> SettingsFile::readFile (const juce::File& path)
{
    const auto document = OutsideXml::parseFile (path);
    if (document == nullptr || ! document->hasTagName (documentTag))
        return std::nullopt;

    std::map<juce::String, juce::String> values;
    for (auto* entry : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = entry->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;

        // Older releases wrote XML text as a child element; its text is the value (mixed content,
        // which they never wrote, counts as no value). A key given twice keeps its last value.
        const juce::XmlElement* markup = nullptr;
        for (auto* child : entry->getChildIterator())
            if (! child->isTextElement())
            {
                markup = child;
                break;
            }

        if (markup != nullptr && hasElementAfterText (*markup))
            values[name] = {};
        else
            values[name] = markup != nullptr ? markup->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                             : entry->getStringAttribute (valueAttribute);
    }
    return values;
}

void SettingsFile::propertyChanged()
{
    const juce::ScopedLock hold (getLock());
    changed = true;
    changedAtMs = platform::millisecondCounter();
    if (saveDelayMs > 0 && ! isTimerRunning())
        startTimer (juce::jmin (savePollIntervalMs, saveDelayMs));
}

void SettingsFile::timerCallback()
{
    const juce::ScopedLock hold (getLock());
    if (! changed)
    {
        stopTimer();
        return;
    }
    // Unsigned difference: survives the counter's wrap.
    if (platform::millisecondCounter() - changedAtMs >= (std::uint32_t) saveDelayMs)
        saveIfNeeded();
}
} // namespace qfn
