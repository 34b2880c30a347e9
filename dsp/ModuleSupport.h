#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>

/** Small helpers shared by the modules' parameter refresh and preparation. */
namespace qfn::dsp
{
/** The bound value, or the module's fallback when the tree has no such parameter. */
inline float readParameter (const std::atomic<float>* parameter, float fallback) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : fallback;
}

/** Switches count as on above 0.5. */
inline bool isOn (float value) noexcept { return value > 0.5f; }

/** Choice and int parameters: the value truncated toward zero. */
inline int toIndex (float value) noexcept { return (int) value; }

/** dB to linear gain as 10^(0.05 dB), in single precision. */
inline float decibelsToGain (float decibels) noexcept { return std::pow (10.0f, decibels * 0.05f); }

/** The processing settings a module works with: a rate that is not positive becomes fallbackRate, a block size
    below 1 becomes 1024. */
inline juce::dsp::ProcessSpec sanitisedSpec (const juce::dsp::ProcessSpec& spec, double fallbackRate = 44100.0) noexcept
{
    auto safe = spec;
    if (! (safe.sampleRate > 0.0))
        safe.sampleRate = fallbackRate;
    if ((int) safe.maximumBlockSize < 1)
        safe.maximumBlockSize = 1024;
    return safe;
}

/** Runs processSlice over consecutive pieces of the buffer of at most maxSamples each, without
    allocating: each piece is a buffer that refers to the caller's channel memory. */
template <typename Function>
void forEachSlice (juce::AudioBuffer<float>& buffer, int maxSamples, Function&& processSlice)
{
    const auto numSamples = buffer.getNumSamples();
    if (maxSamples < 1 || numSamples <= maxSamples)
    {
        processSlice (buffer);
        return;
    }

    for (int start = 0; start < numSamples; start += maxSamples)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (maxSamples, numSamples - start));
        processSlice (slice);
    }
}
} // namespace qfn::dsp
