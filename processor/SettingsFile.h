#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qfn
{
/** The key/value store behind the settings, kept in a file of the framework's XML properties format:
    a root element "PROPERTIES" with one element "VALUE" per key, whose attributes "name" and "val"
    hold the key and its value as text (booleans as "1" and "0", numbers as decimal text).

    The file is read and written here, not by the framework's properties class: it is read with the
    outside-XML reader (safe on any bytes; the binary properties forms are refused), and every value is
    written as escaped attribute text, never re-read as markup. A value that older releases stored as
    a child element (XML text) still reads as that element's text.

    Values are read and changed through the property-set operations (getValue, getIntValue,
    getBoolValue, getDoubleValue, setValue, removeValue, containsKey). A change marks the store as
    needing a save and saves it on the message thread once `millisecondsBeforeSaving` have passed on
    the platform clock (platform/Clock.h) since the last change, unless it was saved before then.
    With the empty path the store is kept in memory only. */
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    /** Starts empty: the owner loads what readFile() gives with setAll(). */
    SettingsFile (const juce::File& file, int millisecondsBeforeSaving);
    ~SettingsFile() override;

    SettingsFile (const SettingsFile&) = delete;
    SettingsFile& operator= (const SettingsFile&) = delete;

    /** Replaces every value by the given ones without marking a change. */
    void setAll (const std::map<juce::String, juce::String>& values);

    bool needsToBeSaved() const;

    /** Writes the file when a change is pending; true when nothing was pending or the write worked. */
    bool saveIfNeeded();

    /** Writes the file (replacing it in one step); false for the empty path or a failed write.
        Also false, with the file left as it was, when the text would be larger than the reader
        accepts (OutsideXml::maxBytes): a file that the next start would refuse, and so lose every
        setting, is never written. The change stays pending. */
    bool save();

    /** The keys and values of a settings file; nothing when the path is not a regular file or its
        content is not a properties document the reader accepts. */
    static std::optional<std::map<juce::String, juce::String>> readFile (const juce::File& file);

    /** The UTF-8 text save() writes for these values, in the compact form: the XML declaration,
        the root element, then one "VALUE" element per key on a line of its own, without
        indentation, with LF line ends. Text is written as it is; only '&', '<', '"', tab, CR and LF
        become references. So the file is barely larger than its keys and values, and a file
        the reader took is written back at about the size it had. Characters that XML 1.0 cannot
        carry (control characters other than tab and line ends, U+FFFE, U+FFFF, broken surrogates)
        are left out, so that everything written reads back. Time linear in the size of the values. */
    static std::string createText (const juce::StringPairArray& values);

private:
    void propertyChanged() override;
    void timerCallback() override;

    const juce::File file;
    const int saveDelayMs;
    bool changed = false;
    std::uint32_t changedAtMs = 0; // platform::millisecondCounter() at the last change
};
} // namespace qfn
