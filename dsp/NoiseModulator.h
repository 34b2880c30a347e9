#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/NoiseColourTaps.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace qfn::dsp
{
class NoiseModulator;

/** Appends the noise modulator's eight parameters under the prefix: "bands" (0..4), "rangeLo" (Hz,
    20..12000), "rangeHi" (Hz, 200..22050), "width" (%), "attack" (ms, 0.1..500), "release" (ms, 1..2000),
    "output" (dB, -36..24) and "dryWet" (%). Only the last four are read by the module. */
void addNoiseModulatorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the modulator at "attack", "release", "output" and "dryWet" under the prefix; an ID the tree
    lacks leaves its fallback in force. */
void bindNoiseModulator (NoiseModulator& modulator, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** Adds a fizz that follows the treble: each channel is multiplied by 1 + 0.6 mix env noise, where env
    follows the channel above 1 kHz (a high-pass into a peak follower) and noise is white noise coloured by
    a fixed 256-tap band-pass (noiseColourTaps), then scaled by the output gain. Adds no latency.

    A plain record, not a qfn::Processor: the owner calls prepare (sampleRate), reset() and process()
    by name. The two noise generators are seeded only at construction, so the noise runs on across
    resets. Works on the first two channels. */
class NoiseModulator
{
public:
    static constexpr int historyLength = numNoiseColourTaps;

    /** Sets the rate (Hz; 44100 when not above 0), puts both followers in peak mode with attackMs and
        releaseMs, designs the 1 kHz high-passes and clears the state (reset()). Allocates nothing. */
    void prepare (double newSampleRate) noexcept;

    /** Clears the followers, the high-passes and the noise histories; keeps the generators running. */
    void reset() noexcept;

    /** Processes one or two channels in place; reads the four bound parameters first. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    double sampleRate = 44100.0;

    std::atomic<float>* attack = nullptr;
    std::atomic<float>* release = nullptr;
    std::atomic<float>* output = nullptr;
    std::atomic<float>* dryWet = nullptr;

    float attackMs = 1.0f;
    float releaseMs = 50.0f;
    float outputGain = 1.0f; // linear
    float mix = 1.0f;        // 0..1

    EnvelopeFollower followerLeft, followerRight;          // peak mode
    StateVariableFilter highPassLeft, highPassRight;       // 1 kHz, in front of the followers

    /** The last 256 white-noise values of each side, stored twice (slots i and i + 256) so that the
        colouring convolution reads one contiguous window. */
    std::array<float, 2 * historyLength> noiseRingLeft {}, noiseRingRight {};
    int ringIndex = 0; // 0..255, the slot written next

    std::uint32_t noiseStateLeft = 0xCAFEF00Du;  // xorshift32 states
    std::uint32_t noiseStateRight = 0xBADDCAFEu;

private:
    void updateParameters() noexcept;
    void setFollowerTimes() noexcept;
};
} // namespace qfn::dsp
