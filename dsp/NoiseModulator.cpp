/*
 * Adds treble-following noise modulation to one or two channels. process() reads the four bound
 * parameters, then for each sample high-passes the channel into a peak follower for its envelope,
 * and colours a fresh xorshift white sample by convolving it with noiseColourTaps over the
 * channel's history ring. The sample is multiplied by 1 plus depth × envelope × noise, then by the
 * output gain. Both channels share ringIndex, which advances once per sample. prepare() must run
 * before process(), and reset() clears the histories but leaves the generator states running.
 */
#include "dsp/NoiseModulator.h"

#include "dsp/ModuleSupport.h"

namespace qfn::dsp
{
namespace
{
constexpr float detectorCornerHz = 1000.0f;  // the followers listen above this
constexpr float detectorQ = 0.70700002f;
constexpr float maxDepth = 0.6f;             // modulation depth at 100 % mix
constexpr float int32ToUnit = 4.6566129e-10f; // 2^-31: a signed 32-bit value to [-1, 1)

// A zero state maps to zero forever, so each generator must start from a non-zero state, which the
// header's seeds are.
std::uint32_t xorshift32 (std::uint32_t s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

/** Advances the generator and returns its new state as a signed value in [-1, 1). */
float nextWhite (std::uint32_t& state) noexcept
{
    state = xorshift32 (state);
    // Reading the state as a signed 32-bit value makes its top bit the sign, so the scaled result
    // is centred on zero.
    return (float) static_cast<std::int32_t> (state) * int32ToUnit;
}

/** Stores the newest value and returns the coloured sample: sum over j of tap[j] x[newest - j]. */
float colour (std::array<float, 2 * NoiseModulator::historyLength>& ring, int index, float white) noexcept
{
    constexpr auto length = NoiseModulator::historyLength;
    // Writing both copies keeps slot i + 256 equal to slot i. For example, at index 0 the window
    // reads slots 256 down to 1: slot 256 is the newest value and slot 1 was written 255 samples
    // ago.
    ring[(size_t) index] = white;
    ring[(size_t) (index + length)] = white;

    const auto* newestFirst = ring.data() + index + length; // newestFirst[-j] is the value j samples ago
    float sum = 0.0f;
    for (int j = 0; j < length; ++j)
        sum += noiseColourTaps[j] * newestFirst[-j];
    return sum;
}
} // namespace

void addNoiseModulatorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Float = juce::AudioParameterFloat;
    using Range = juce::NormalisableRange<float>;
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };

    layout.add (std::make_unique<Float> (id ("bands"), "Bands", Range { 0.0f, 4.0f, 1.0f, 1.0f }, 3.0f),
                std::make_unique<Float> (id ("rangeLo"), "Range Lo", Range { 20.0f, 12000.0f, 0.1f, 0.3f }, 80.0f),
                std::make_unique<Float> (id ("rangeHi"), "Range Hi", Range { 200.0f, 22050.0f, 0.1f, 0.3f }, 12000.0f),
                std::make_unique<Float> (id ("width"), "Width", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 100.0f),
                std::make_unique<Float> (id ("attack"), "Attack", Range { 0.1f, 500.0f, 0.01f, 0.3f }, 1.0f),
                std::make_unique<Float> (id ("release"), "Release", Range { 1.0f, 2000.0f, 0.1f, 0.3f }, 40.0f),
                std::make_unique<Float> (id ("output"), "Output", Range { -36.0f, 24.0f, 0.01f, 1.0f }, 0.0f),
                std::make_unique<Float> (id ("dryWet"), "Dry/Wet", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 100.0f));
}

void bindNoiseModulator (NoiseModulator& modulator, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    // Only these four are bound; the other four layout parameters are registered for the tree but
    // never read here.
    modulator.attack = state.getRawParameterValue (prefix + "attack");
    modulator.release = state.getRawParameterValue (prefix + "release");
    modulator.output = state.getRawParameterValue (prefix + "output");
    modulator.dryWet = state.getRawParameterValue (prefix + "dryWet");
}

void NoiseModulator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    for (auto* follower : { &followerLeft, &followerRight })
    {
        follower->sampleRate = sampleRate;
        follower->mode = EnvelopeFollower::peak;
    }
    // setFollowerTimes() is shared with updateParameters(), so prepare() applies the current
    // attackMs and releaseMs before any parameter has been read.
    setFollowerTimes();

    for (auto* filter : { &highPassLeft, &highPassRight })
    {
        filter->prepare (sampleRate);
        filter->setMode (StateVariableFilter::highPass);
        filter->setFrequencyAndQ (detectorCornerHz, detectorQ);
    }

    // Clears the followers, filters and histories after the redesign, so no state from the
    // previous rate carries over.
    reset();
}

void NoiseModulator::reset() noexcept
{
    followerLeft.reset();
    followerRight.reset();
    highPassLeft.clearState();
    highPassRight.clearState();
    noiseRingLeft.fill (0.0f);
    noiseRingRight.fill (0.0f);
    ringIndex = 0;
}

void NoiseModulator::setFollowerTimes() noexcept
{
    for (auto* follower : { &followerLeft, &followerRight })
    {
        follower->attackMs = std::max (0.0f, attackMs);
        follower->releaseMs = std::max (0.0f, releaseMs);
        follower->updateCoefficients();
    }
}

void NoiseModulator::updateParameters() noexcept
{
    attackMs = juce::jlimit (0.1f, 500.0f, readParameter (attack, 1.0f));
    releaseMs = juce::jlimit (1.0f, 2000.0f, readParameter (release, 40.0f));
    outputGain = decibelsToGain (readParameter (output, 0.0f)); // not clamped
    mix = juce::jlimit (0.0f, 100.0f, readParameter (dryWet, 100.0f)) * 0.01f;
    setFollowerTimes();
}

void NoiseModulator::process (juce::AudioBuffer<float>& buffer) noexcept
{
    updateParameters();

    // Per-sample work on fixed-size histories: any block length is safe without slicing.
    const auto [left, right, numSamples] = stereoBlockOf (buffer);
    if (numSamples == 0)
        return;

    const auto depth = maxDepth * mix;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto xL = left[n];
        const auto envelopeL = followerLeft.processSample (highPassLeft.processSample (xL));
        const auto noiseL = colour (noiseRingLeft, ringIndex, nextWhite (noiseStateLeft));
        // When the high-passed envelope is zero, the noise term vanishes and the output is just
        // outputGain × x.
        left[n] = outputGain * xL * (1.0f + depth * envelopeL * noiseL);

        if (right != nullptr) // mono leaves the right generator, filter and follower untouched
        {
            const auto xR = right[n];
            const auto envelopeR = followerRight.processSample (highPassRight.processSample (xR));
            const auto noiseR = colour (noiseRingRight, ringIndex, nextWhite (noiseStateRight));
            right[n] = outputGain * xR * (1.0f + depth * envelopeR * noiseR);
        }

        // The index advances after both channels so that the two rings stay in step; it wraps from
        // 255 back to 0.
        ringIndex = (ringIndex + 1) % historyLength;
    }
}
} // namespace qfn::dsp
