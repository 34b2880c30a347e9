#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn
{
/** Writes a plain (unnormalised) value into a parameter of a tree: the value is converted with the
    parameter's own range (so it ends inside the range, snapped to its step, a switch or choice to its
    nearest allowed value) and set with host notification. An ID the tree lacks is skipped. */
void setParameterPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, float plainValue);

/** A parameter looked up once, for writers that must not search by text ID on the audio thread
    (the macro mapping). Writing through it follows exactly the rule of setParameterPlain; a handle
    whose parameter was absent writes nothing. */
class ParameterHandle
{
public:
    ParameterHandle() = default;
    ParameterHandle (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

    /** Converts, snaps and sets with host notification. Allocates nothing. */
    void setPlain (float plainValue) const;

    /** The parameter's current plain value, or the fallback when absent. */
    float getPlain (float fallback) const noexcept;

    bool isBound() const noexcept { return parameter != nullptr; }

private:
    juce::RangedAudioParameter* parameter = nullptr;
    std::atomic<float>* rawValue = nullptr;
};
} // namespace qfn
