#include "presets/PresetManager.h"

#include "platform/FolderEntries.h"
#include "platform/PathAttributes.h"
#include "platform/RoamingFolder.h"
#include "presets/OutsideXml.h"
#include "processor/KnubPrefs.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace qfn
{
namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

constexpr const char* legacyDefaultPresetName = "My Default";
constexpr int notAFactoryPreset = 1000; // sorts after every factory position

struct FactoryPreset
{
    const char* name;
    float knub, buzz, wdWide, disp, dispFreq, shift, shiftFreq, dryWet; // plain values; macros 0..127
};

constexpr FactoryPreset factoryPresets[] = {
    //  name                  knub   buzz  wd_wide disp  disp_freq shift  shift_freq dry_wet
    { "Default",              44.0f,  25.0f,  22.0f,   0.0f, 1500.0f, 64.0f, 250.0f,  3.9f },
    { "Tectonic Thump",      127.0f,   0.0f,  64.0f, 127.0f,  900.0f, 64.0f, 250.0f, 20.0f },
    { "Stick of Dynamite",   110.0f,   0.0f,  32.0f, 127.0f, 4500.0f, 64.0f, 250.0f,  3.9f },
    { "Plasma Cannon",       100.0f,  40.0f, 127.0f,  90.0f, 1500.0f, 67.7f, 400.0f,  3.9f },
    { "Crispy Lungs",         90.0f, 110.0f,   0.0f,   0.0f, 1500.0f, 64.0f, 250.0f, 10.0f },
    { "Kaboom Casserole",     50.0f,   0.0f,  16.0f,  60.0f,  700.0f, 61.4f, 180.0f,  3.9f },
};

/** The file name without its extension: the preset's name. */
juce::String presetNameOf (const juce::File& file) { return file.getFileNameWithoutExtension(); }

/** The entries of the preset folder, one per preset name. Names are compared ignoring case, as the
    file systems of Windows and macOS do, and the extension ".xml" in any case counts. Where several
    entries share a name (say "Kick.XML" written elsewhere and "kick.xml"), the one written last
    stands for it, then the first by file name. Every entry counts, not only the files that parse: a
    damaged preset is still the user's, and a folder in the way still takes the name. */
std::vector<juce::File> presetFilesIn (const juce::File& folder)
{
    std::vector<juce::File> chosen;
    std::map<juce::String, size_t> byName; // the name in upper case, as names are compared
    for (const auto& file : qfn::platform::entriesWithExtension (folder, ".xml"))
    {
        const auto [found, isNew] = byName.emplace (presetNameOf (file).toUpperCase(), chosen.size());
        if (isNew)
            chosen.push_back (file);
        else if (file.getLastModificationTime() > chosen[found->second].getLastModificationTime())
            chosen[found->second] = file;
    }
    return chosen;
}

/** The only element and attribute names a preset file needs; no other name of the file becomes
    one of the framework's pooled identifiers. */
const qfn::OutsideXml::Vocabulary& presetFileNames()
{
    static const qfn::OutsideXml::Vocabulary names { { "PARAM" }, { "id", "value" } };
    return names;
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterTree) : apvts (parameterTree) {}

PresetManager::~PresetManager()
{
    apvts.state.removeListener (this);
}

const juce::StringArray& PresetManager::factoryPresetNames()
{
    static const juce::StringArray names = [] {
        juce::StringArray result;
        for (const auto& preset : factoryPresets)
            result.add (preset.name);
        return result;
    }();
    return names;
}

int PresetManager::factoryPresetIndex (const juce::String& name)
{
    return factoryPresetNames().indexOf (name, false);
}

bool PresetManager::comparePresets (const PresetEntry& a, const PresetEntry& b)
{
    auto position = [] (const juce::String& name)
    {
        const auto index = factoryPresetIndex (name);
        return index >= 0 ? index : notAFactoryPreset;
    };

    const auto fa = position (a.name), fb = position (b.name);
    if (fa != fb)
        return fa < fb;
    return a.name.compareIgnoreCase (b.name) < 0;
}

juce::File PresetManager::presetsDirectory()
{
    const auto roaming = qfn::platform::roamingAppDataFolder();
    if (roaming == juce::File())
        return {};

    const auto folder = roaming.getChildFile ("Vondrel").getChildFile ("KNUB").getChildFile ("Presets");
    if (! qfn::platform::pathExists (folder))
        folder.createDirectory();
    return folder;
}

juce::StringArray PresetManager::presetNames() const
{
    juce::StringArray names;
    for (const auto& entry : entries)
        names.add (entry.name);
    return names;
}

juce::String PresetManager::currentPresetName() const
{
    if (currentIndex < 0 || currentIndex >= (int) entries.size())
        return {};
    return entries[(size_t) currentIndex].name;
}

std::optional<float> PresetManager::storedValue (const juce::String& parameterId) const
{
    if (currentIndex < 0 || currentIndex >= (int) entries.size())
        return std::nullopt;

    for (const auto& child : entries[(size_t) currentIndex].tree)
        if (child.getProperty ("id").toString() == parameterId)
            return child.hasProperty ("value") ? std::optional<float> ((float) child.getProperty ("value")) : std::nullopt;

    return std::nullopt;
}

juce::ValueTree PresetManager::sanitisedState (const juce::XmlElement& fromFile) const
{
    // The last valid value of each known parameter wins, as it would when the framework reads the
    // children in document order.
    std::map<juce::String, double> values;
    for (auto* child : fromFile.getChildIterator())
    {
        if (child->getTagName() != paramType.toString()) // exactly, as the framework's tree types compare
            continue;

        const auto id = child->getStringAttribute (idProperty);
        auto* parameter = apvts.getParameter (id);
        if (parameter == nullptr)
            continue;

        if (const auto number = qfn::OutsideXml::finiteNumber (child->getStringAttribute (valueProperty)))
        {
            const auto& range = parameter->getNormalisableRange();
            values[id] = juce::jlimit ((double) range.start, (double) range.end, *number);
        }
    }

    juce::ValueTree clean (apvts.state.getType());
    for (auto* p : apvts.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr || apvts.getParameter (parameter->paramID) != parameter)
            continue;

        const auto found = values.find (parameter->paramID);
        const auto value = found != values.end() ? found->second
                                                 : (double) parameter->convertFrom0to1 (parameter->getDefaultValue());
        clean.appendChild (juce::ValueTree (paramType, { { idProperty, parameter->paramID }, { valueProperty, value } }), nullptr);
    }
    return clean;
}

juce::ValueTree PresetManager::buildFactoryState (const std::vector<std::pair<juce::String, float>>& values)
{
    auto state = apvts.copyState();
    for (const auto& [id, value] : values)
    {
        if (apvts.getParameter (id) == nullptr)
            continue;

        for (auto child : state)
            if (child.getProperty (idProperty).toString() == id)
                child.setProperty (valueProperty, value, nullptr);
    }
    return state;
}

juce::File PresetManager::newPresetFile (const juce::String& name)
{
    const auto folder = presetsDirectory();
    if (folder == juce::File())
        return {};

    // Names are checked before they get here; this is the last guard against leaving the folder.
    const auto file = qfn::platform::childFileNamed (folder, name + ".xml");
    if (file.getParentDirectory() != folder || file.getFileName() != name + ".xml")
        return {};
    return file;
}

bool PresetManager::writePresetFile (const juce::File& file, const juce::ValueTree& tree)
{
    if (file == juce::File())
        return false;

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return false;

    // Default text format: XML declaration (version 1.0, UTF-8), CR LF line ends, 60-column wrap.
    return xml->writeTo (file);
}

void PresetManager::setDefaultPresetName (const juce::String& name)
{
    KnubPrefs::get()->file->setValue (settingsKeys::defaultPreset, name);
}

void PresetManager::seedFactoryPresets()
{
    const auto prefs = KnubPrefs::get();
    if (prefs->file->getBoolValue (settingsKeys::factorySeeded, false))
        return;

    juce::StringArray existing;
    for (const auto& file : presetFilesIn (presetsDirectory()))
        existing.add (presetNameOf (file));

    bool everyMissingOneWritten = true;
    for (const auto& preset : factoryPresets)
    {
        if (existing.contains (preset.name, true)) // never overwrite, even a file the user edited
            continue;

        const auto state = buildFactoryState ({ { ids::knub, preset.knub },
                                                { ids::buzz, preset.buzz },
                                                { ids::wdWide, preset.wdWide },
                                                { ids::disp, preset.disp },
                                                { ids::dispFreq, preset.dispFreq },
                                                { ids::shift, preset.shift },
                                                { ids::shiftFreq, preset.shiftFreq },
                                                { ids::dryWet, preset.dryWet } });
        everyMissingOneWritten = writePresetFile (newPresetFile (preset.name), state) && everyMissingOneWritten;
    }

    // Marked done only when complete: a failed first write is tried again at the next start.
    if (everyMissingOneWritten)
        prefs->file->setValue (settingsKeys::factorySeeded, true);
}

void PresetManager::rescanPresets()
{
    const auto previousName = currentPresetName();
    entries.clear();

    for (const auto& file : presetFilesIn (presetsDirectory()))
    {
        if (const auto xml = qfn::OutsideXml::parseFile (file, &presetFileNames()))
            entries.push_back ({ presetNameOf (file), sanitisedState (*xml) });
    }

    std::stable_sort (entries.begin(), entries.end(), comparePresets);

    currentIndex = -1;
    if (previousName.isNotEmpty())
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == previousName)
            {
                currentIndex = (int) i;
                break;
            }
}

void PresetManager::migrateLegacyDefault()
{
    const auto prefs = KnubPrefs::get();
    const auto text = prefs->file->getValue (settingsKeys::legacyDefaultState);
    if (text.isEmpty())
        return;

    // Text that holds no state has nothing to keep; a readable state is dropped only once it is safe
    // in a preset file, so a failed write leaves it for the next start.
    const auto xml = qfn::OutsideXml::parse (text);
    const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    if (! tree.isValid())
    {
        prefs->file->removeValue (settingsKeys::legacyDefaultState);
        return;
    }

    // A preset the user already called "My Default" stays as it is: the old state gets a free name.
    juce::String name (legacyDefaultPresetName);
    for (int number = 2; existingPresetName (name).isNotEmpty(); ++number)
        name = juce::String (legacyDefaultPresetName) + " " + juce::String (number);

    if (writePresetFile (newPresetFile (name), tree))
    {
        prefs->file->removeValue (settingsKeys::legacyDefaultState);
        setDefaultPresetName (name);
        rescanPresets();
    }
}

void PresetManager::selectPreset (int index)
{
    if (index < 0 || index >= (int) entries.size())
        return;

    // Copied first: a hook may rescan and so replace the entries.
    const auto state = entries[(size_t) index].tree.createCopy();

    if (onBeforeLoad)
        onBeforeLoad();

    currentIndex = index;
    applying = true;
    apvts.replaceState (state); // takes the tree's own lock while it swaps the state

    if (onAfterLoad)
        onAfterLoad();

    applying = false;
    modified = false;
    if (onChanged)
        onChanged();
}

bool PresetManager::selectPresetByName (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
        {
            selectPreset ((int) i);
            return true;
        }
    return false;
}

juce::String PresetManager::presetNameProblem (const juce::String& name)
{
    if (name.isEmpty())
        return "the name is empty";

    // Forbidden in file names on Windows; '/' and '\\' would also leave the Presets folder.
    const juce::String forbidden ("<>:\"/\\|?*");
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            return "control characters in the name";
        if (forbidden.containsChar (c))
            return "'" + juce::String::charToString (c) + "' is not allowed in a name";
    }

    if (name.contains (".."))
        return "'..' is not allowed in a name";

    // Windows drops a trailing dot (so "Kick." would replace "Kick"); a leading one hides the file.
    if (name.startsWithChar ('.') || name.endsWithChar ('.'))
        return "the name starts or ends with '.'";

    if (name != name.trim())
        return "the name starts or ends with a space";

    // File names are limited to 255 bytes; the writer adds ".xml" and, while it writes, a temporary
    // "_temp" with up to 8 hex digits.
    constexpr size_t longestNameBytes = 255 - 4 - 13;
    if (name.getNumBytesAsUTF8() > longestNameBytes)
        return "the name is too long";

   #if JUCE_WINDOWS
    // Device names: "NUL.xml" would not be a file at all.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    static const juce::StringArray devices { "CON", "PRN", "AUX", "NUL",
                                             "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                             "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    if (devices.contains (stem))
        return "'" + stem + "' is a name Windows keeps for itself";
   #endif

    return {};
}

juce::File PresetManager::existingPresetFile (const juce::String& name)
{
    for (const auto& file : presetFilesIn (presetsDirectory()))
        if (presetNameOf (file).equalsIgnoreCase (name))
            return file;
    return {};
}

juce::String PresetManager::existingPresetName (const juce::String& name)
{
    const auto file = existingPresetFile (name);
    return file == juce::File() ? juce::String() : presetNameOf (file);
}

PresetManager::SaveResult PresetManager::savePreset (const juce::String& name, bool replaceExisting)
{
    using Status = SaveResult::Status;

    const auto trimmed = name.trim();
    if (const auto problem = presetNameProblem (trimmed); problem.isNotEmpty())
        return { Status::nameRefused, problem };

    const auto folder = presetsDirectory();
    if (folder == juce::File())
        return { Status::writeFailed, "there is no folder for presets" };

    auto file = existingPresetFile (trimmed);
    if (file != juce::File())
    {
        if (! replaceExisting)
            return { Status::nameTaken, presetNameOf (file) };
        // The file the user agreed to replace, under its own name and extension.
    }
    else
    {
        file = newPresetFile (trimmed);
    }

    const auto presetName = presetNameOf (file);
    if (! writePresetFile (file, apvts.copyState()))
        return { Status::writeFailed, folder.isDirectory() && folder.hasWriteAccess() ? "the file could not be written"
                                                                                     : "the Presets folder is not writable" };

    rescanPresets();
    selectPresetByName (presetName);

    modified = false;
    if (onChanged)
        onChanged();
    return {};
}

void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (applying || modified || property != valueProperty)
        return;

    // KNUB is the performance knob: moving it never counts as editing the preset.
    const auto id = tree.getProperty (idProperty).toString();
    if (id == ids::knub || ! getSavedParameterIds().contains (id))
        return;

    modified = true;
    if (onChanged)
        onChanged();
}
} // namespace qfn
