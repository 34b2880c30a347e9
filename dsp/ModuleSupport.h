#pragma once

#include "dsp/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>

/** Small helpers shared by the modules' parameter refresh, preparation and processing. */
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

/** The channels a module processes in place: the left one, and the right one or null for a mono buffer.
    Works with `const auto [left, right, numSamples] = stereoBlockOf (buffer);`. */
struct StereoBlock
{
    float* left = nullptr;
    float* right = nullptr;
    int numSamples = 0;
};

/** The buffer's first two channels for writing. A buffer without channels or samples gives 0 samples and
    no pointers, and nothing in it is touched (not even its clear flag); channels past the second are left out. */
inline StereoBlock stereoBlockOf (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0 || numSamples == 0)
        return {};

    return { buffer.getWritePointer (0), buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr, numSamples };
}

/** Gains of an equal-power blend: wet = sin (mix x pi/2), dry = cos (mix x pi/2), for a wet fraction of 0..1. */
struct EqualPowerGains
{
    float wet = 0.0f, dry = 1.0f;
};

inline EqualPowerGains equalPowerGains (float mix) noexcept
{
    const auto angle = mix * juce::MathConstants<float>::halfPi;
    return { std::sin (angle), std::cos (angle) };
}

/** The blend's gains for the next sample of a mix ramp: while the ramp moves, the gains of its next step; once
    it has settled, settledGains (the gains of its target, worked out once per block) and the ramp stays put. */
inline EqualPowerGains nextEqualPowerGains (LinearRamp& mix, EqualPowerGains settledGains) noexcept
{
    return mix.isSmoothing() ? equalPowerGains (mix.getNextValue()) : settledGains;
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
