#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>

namespace qfn::test
{
/** What a parameter stores after a plain value is written to it: the value limited to the parameter's
    range and snapped to its step (a choice or switch to its nearest allowed value). NaN when the tree
    has no such parameter. Lets a test state a recipe value as written ("-4.7244 dB") and compare it
    with what a step of 0.01 keeps ("-4.72"). */
inline float snappedPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return std::numeric_limits<float>::quiet_NaN();
    return parameter->convertFrom0to1 (parameter->convertTo0to1 (plainValue));
}
} // namespace qfn::test
