#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qfn
{
/** One preset of the library: its name (the file name without ".xml") and its parameter state, a
    "Parameters" tree with one "PARAM" child {id, value} per user-facing parameter. */
struct PresetEntry
{
    juce::String name;
    juce::ValueTree tree;
};

/** The preset library of one processor: one XML file per preset in <roaming>/Vondrel/KNUB/Presets
    (extension ".xml" in any letter case; one preset per name ignoring case).
    It writes the six factory presets once per user, lists and sorts the files, applies a preset by
    replacing the parameter state under the tree's lock, saves the current state as a preset, keeps
    the modified mark, and converts a default state left by an older release into a preset.

    Preset files are outside input. When a file is read, only "PARAM" children whose "id" names a
    parameter of the tree and whose "value" is a finite number are taken (clamped into the
    parameter's range); every other parameter gets its default. So an entry's tree always holds one
    finite value per parameter. Files over 1 MiB are skipped.

    Message thread only. The owner adds the manager as a listener of the tree's state after seeding
    and rescanning (`apvts.state.addListener (&manager)`); the destructor removes it again. */
class PresetManager : public juce::ValueTree::Listener
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameterTree);
    ~PresetManager() override;

    PresetManager (const PresetManager&) = delete;
    PresetManager& operator= (const PresetManager&) = delete;

    /** Writes each factory preset whose name (ignoring case) has no file yet, unless the setting
        "factorySeeded" is already true; sets "factorySeeded" once every missing one was written. */
    void seedFactoryPresets();

    /** Rebuilds `entries` from the preset folder: factory presets first in factory order, then the
        others by name ignoring case. Finds the previously current name again; applies nothing. */
    void rescanPresets();

    /** Converts the setting "defaultState" of older releases into the preset "My Default" (and makes
        it the default preset); the setting is removed whatever it holds. An existing "My Default"
        is kept: the state is saved as "My Default 2" (or the first free number). Applies nothing. */
    void migrateLegacyDefault();

    /** Applies entry `index`: before-load hook, state replaced under the tree's lock, after-load
        hook, modified mark cleared, change callback. An index outside the list does nothing. */
    void selectPreset (int index);

    /** Applies the first entry named exactly `name`; false for an empty name or no such entry. */
    bool selectPresetByName (const juce::String& name);

    /** What a save came to. Converts to true only when the file was written. */
    struct SaveResult
    {
        enum class Status
        {
            saved,       // written, rescanned and applied
            nameTaken,   // a preset of this name exists and replacing it was not allowed: nothing written
            nameRefused, // the name cannot be a file name: nothing written
            writeFailed  // the file could not be written
        };

        Status status = Status::saved;

        /** For nameTaken: the existing preset's name (it may differ from the one asked for in case).
            Otherwise a short phrase saying what went wrong, to follow "Could not save: ". */
        juce::String detail;

        explicit operator bool() const noexcept { return status == Status::saved; }
    };

    /** Saves the current state under `name` trimmed of surrounding white space, exactly as typed
        otherwise, then rescans and applies the saved preset. A name that presetNameProblem()
        refuses writes nothing. When a preset file of that name exists (names compared ignoring
        case, as the file systems of Windows and macOS do), nothing is written unless
        `replaceExisting` is true; then the existing file is the one replaced, under its own name
        and extension. */
    SaveResult savePreset (const juce::String& name, bool replaceExisting = false);

    /** Why `name` (already trimmed) cannot be a preset name, as a short phrase; empty when it can.
        Letters of any script are fine. Refused: an empty name, control characters, the characters
        Windows forbids in file names (< > : " / \ | ? *), "..", a leading or trailing dot, and
        names too long for a file name once ".xml" and the writer's temporary suffix are added. */
    static juce::String presetNameProblem (const juce::String& name);

    /** The name of the preset file in the folder that `name` would replace (compared ignoring
        case), or empty when there is none. Files that do not parse count too: they are the
        user's. Of several entries that differ only in case, the one listed is meant. */
    static juce::String existingPresetName (const juce::String& name);

    juce::StringArray presetNames() const;

    /** The current entry's name; empty when there is none. */
    juce::String currentPresetName() const;

    /** The plain value the current entry stores for `parameterId` (IDs compare case-sensitively);
        nothing without a current entry or without such a value. */
    std::optional<float> storedValue (const juce::String& parameterId) const;

    /** The library's presets in the library's order (see rescanPresets()). */
    const std::vector<PresetEntry>& getEntries() const noexcept { return entries; }

    /** The position in getEntries() of the preset applied last; -1 when none is, or when its file
        was gone at the last rescan. */
    int getCurrentIndex() const noexcept { return currentIndex; }

    /** True once the state was changed after the last load or save of a preset. */
    bool isModified() const noexcept { return modified; }

    /** Clears the modified mark without a change callback: for a caller whose own writes raised it
        while the state still equals the current entry. */
    void clearModifiedMark() noexcept { modified = false; }

    void setOnBeforeLoad (std::function<void()> hook) { onBeforeLoad = std::move (hook); }
    void setOnAfterLoad (std::function<void()> hook) { onAfterLoad = std::move (hook); }

    /** <roaming>/Vondrel/KNUB/Presets, created when nothing exists at that path; the empty path
        when the roaming folder is unknown (then nothing is read or written). */
    static juce::File presetsDirectory();

    /** The position of `name` among the six factory names (case-sensitive), else -1. */
    static int factoryPresetIndex (const juce::String& name);

    /** The factory names in factory order. */
    static const juce::StringArray& factoryPresetNames();

    /** The library's order: factory presets first, in factory order, then the others by name
        ignoring case. True when a comes before b. */
    static bool comparePresets (const PresetEntry& a, const PresetEntry& b);

    /** Called after the modified mark turns on, after a preset is applied and after a save. */
    std::function<void()> onChanged;

private:
    std::vector<PresetEntry> entries;
    int currentIndex = -1;
    bool modified = false;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** One finite, in-range value per parameter of the tree, from whatever the file held. */
    juce::ValueTree sanitisedState (const juce::XmlElement& fromFile) const;

    /** The current state with the given plain values put into their "PARAM" children. */
    juce::ValueTree buildFactoryState (const std::vector<std::pair<juce::String, float>>& values);

    /** <presets folder>/<name>.xml, the name taken as it is; the empty path when there is no
        folder or the name would reach outside it. */
    static juce::File newPresetFile (const juce::String& name);

    /** The entry of the preset folder that stands for `name` (compared ignoring case, whatever
        the case of its ".xml"), or the empty path when there is none. */
    static juce::File existingPresetFile (const juce::String& name);

    /** Writes `tree` to `file` in the framework's XML text format; false for the empty path. */
    static bool writePresetFile (const juce::File& file, const juce::ValueTree& tree);

    static void setDefaultPresetName (const juce::String& name);

    juce::AudioProcessorValueTreeState& apvts;
    bool applying = false;
    std::function<void()> onBeforeLoad, onAfterLoad;
};
} // namespace qfn
