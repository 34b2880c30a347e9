#pragma once

#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <map>
#include <vector>

namespace qfn
{
/** The glides a preset load starts, without any drawing. Just before a load the owner takes a
    snapshot of the plain values; after it, every continuous parameter the load moved glides from
    its old value to its new one over `durationMs` with a cubic ease-out, written with host
    notification and no gesture. Switches and choices keep what the load gave them.

    The glides' own writes raise the library's modified mark. Once the parameter tree holds every
    glide's final value (it copies values on its own timer) the mark is cleared again if the state
    still equals the loaded preset; a real edit during the glides leaves a difference, and the mark
    stays. Time comes from qfn::platform::millisecondCounter. Message thread only. */
class PresetGlide
{
public:
    /** One running glide: `parameterId` moves from `from` to `to` (plain values) over
        `durationMs`, starting at `startMs`. */
    struct Glide
    {
        juce::String parameterId;
        float from = 0.0f;
        float to = 0.0f;
        std::int64_t startMs = 0;
        int durationMs = 180;
    };

    static constexpr int defaultDurationMs = 180;

    /** `library` may be null (no presets): then there is no stored value and no mark to settle. */
    PresetGlide (juce::AudioProcessorValueTreeState&, PresetManager* library, int durationMs = defaultDurationMs);

    /** Records the current plain value of every saved parameter; call just before a load. */
    void takeSnapshot();

    /** Starts the glides of a load that followed takeSnapshot (nothing without a snapshot) and
        puts every gliding parameter back to its start value at once. */
    void start();

    /** Advances every glide to the clock's time and drops the finished ones; with none left,
        settles the last load. True when that cleared the modified mark. */
    bool step();

    /** The value of `parameterId` stored in the loaded preset, else `fallback`. */
    double presetValueFor (const juce::String& parameterId, double fallback) const;

    const std::vector<Glide>& getGlides() const noexcept { return glides; }
    bool hasSnapshot() const noexcept { return ! snapshot.empty(); }

    /** True while a finished load still waits for the tree to catch up with its glides. */
    bool isSettling() const noexcept { return ! settlingIds.isEmpty(); }

private:
    bool settle (juce::uint32 nowMs);
    bool stateMatchesLoadedPreset() const;

    juce::AudioProcessorValueTreeState& tree;
    PresetManager* library;
    int durationMs;
    std::vector<Glide> glides;
    std::map<juce::String, float> snapshot; // plain values just before a load, by ID
    juce::StringArray settlingIds;          // glided parameters the tree may not hold yet
    juce::uint32 settleDeadlineMs = 0;      // gives up waiting for the tree after it

    JUCE_DECLARE_NON_COPYABLE (PresetGlide)
};
} // namespace qfn
