#include "dsp/Overdrive.h"

#include "dsp/FastMaths.h"
#include "dsp/ModuleSupport.h"

namespace qfn::dsp
{
namespace
{
constexpr double rampSeconds = 0.02;
constexpr float maxDriveGain = 13.0f;      // drive 100 % drives tanh by 13
constexpr float toneRangeDb = 12.0f;       // tone 0..100 % tilts the shelves by -6..+6 dB
constexpr float toneLowHz = 250.0f;
constexpr float toneHighHz = 1500.0f;
constexpr float shelfQ = 0.7071f;
constexpr float followerAttackMs = 1.0f;
constexpr float followerReleaseMs = 50.0f;
constexpr int envelopeGroup = 64; // samples whose follower values the compressor takes at once

/** Band-pass Q for a bandwidth of N octaves between the -3 dB points: sqrt (2^N) / (2^N - 1). */
float bandwidthToQ (float octaves) noexcept
{
    const auto span = std::pow (2.0f, octaves);
    return std::sqrt (span) / std::max (span - 1.0f, 0.001f);
}
} // namespace

void addOverdriveParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Float = juce::AudioParameterFloat;
    using Range = juce::NormalisableRange<float>;
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };

    layout.add (std::make_unique<Float> (id ("bpFreq"), "Bandpass Freq", Range { 60.0f, 18000.0f, 0.1f, 0.4f }, 1250.0f),
                std::make_unique<Float> (id ("bpBw"), "Bandpass Width", Range { 0.5f, 9.0f, 0.01f, 1.0f }, 6.5f),
                std::make_unique<Float> (id ("drive"), "Drive", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 50.0f),
                std::make_unique<Float> (id ("tone"), "Tone", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 50.0f),
                std::make_unique<Float> (id ("dynamics"), "Dynamics", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 50.0f),
                std::make_unique<Float> (id ("dryWet"), "Dry/Wet", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 50.0f));
}

void bindOverdrive (Overdrive& overdrive, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    const auto raw = [&] (const char* localId) { return state.getRawParameterValue (prefix + localId); };
    overdrive.bpFreq = raw ("bpFreq");
    overdrive.bpBw = raw ("bpBw");
    overdrive.drive = raw ("drive");
    overdrive.tone = raw ("tone");
    overdrive.dynamics = raw ("dynamics");
    overdrive.dryWet = raw ("dryWet");
}

Overdrive::Overdrive()
{
    mixRamp.setCurrentAndTargetValue (1.0f);
    makeupRamp.setCurrentAndTargetValue (1.0f);
}

void Overdrive::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto safe = sanitisedSpec (spec);
    sampleRate = safe.sampleRate;
    numPreparedChannels = spec.numChannels > 0 ? (int) spec.numChannels : 2;

    oversampler.prepare (oversample ? 1 : 0, numPreparedChannels, (int) safe.maximumBlockSize);
    const auto workingRate = sampleRate * (double) oversampler.getFactor();

    for (int ch = 0; ch < 2; ++ch)
    {
        bandPass[ch].setMode (StateVariableFilter::bandPassUnity);
        lowShelf[ch].setMode (StateVariableFilter::lowShelf);
        highShelf[ch].setMode (StateVariableFilter::highShelf);
        for (auto* section : { &bandPass[ch], &lowShelf[ch], &highShelf[ch] })
            section->prepare (workingRate);

        follower[ch].prepare (workingRate, EnvelopeFollower::peak, followerAttackMs, followerReleaseMs);
    }

    mixRamp.reset (workingRate, rampSeconds);
    makeupRamp.reset (workingRate, rampSeconds);

    const auto workingBlockSize = (size_t) safe.maximumBlockSize * (size_t) oversampler.getFactor();
    for (auto* scratch : { &driven, &drivenRight, &wetFractions, &makeupGains })
        scratch->assign (workingBlockSize, 0.0f);

    reset();
}

void Overdrive::reset()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        bandPass[ch].clearState();
        lowShelf[ch].clearState();
        highShelf[ch].clearState();
        follower[ch].reset();
    }
    oversampler.reset();
}

void Overdrive::updateParameters() noexcept
{
    // The sections limit the band-pass frequency to 0.49 x the working rate.
    const auto centreHz = readParameter (bpFreq, 1250.0f);
    const auto q = bandwidthToQ (juce::jlimit (0.1f, 9.0f, readParameter (bpBw, 6.5f)));
    for (auto& section : bandPass)
        section.setFrequencyAndQ (centreHz, q);

    driveFraction = juce::jlimit (0.0f, 1.0f, readParameter (drive, 30.0f) * 0.01f);
    dynamicsFraction = juce::jlimit (0.0f, 1.0f, readParameter (dynamics, 50.0f) * 0.01f);
    driveGain = std::pow (maxDriveGain, driveFraction);

    const auto tilt = (juce::jlimit (0.0f, 1.0f, readParameter (tone, 50.0f) * 0.01f) - 0.5f) * toneRangeDb;
    for (int ch = 0; ch < 2; ++ch)
    {
        lowShelf[ch].setFrequencyAndQ (toneLowHz, shelfQ);
        lowShelf[ch].setGainDb (-tilt);
        highShelf[ch].setFrequencyAndQ (toneHighHz, shelfQ);
        highShelf[ch].setGainDb (tilt);
    }

    // The compressor's strength follows the drive; "dynamics" backs it off. At full strength: 5:1 from
    // -18 dB with +5 dB make-up.
    const auto strength = (1.0f - dynamicsFraction) * driveFraction;
    ratio = 1.0f + 4.0f * strength;
    threshold = decibelsToGain (-6.0f - 12.0f * strength);
    makeupTarget = decibelsToGain (5.0f * strength);
    makeupRamp.setTargetValue (makeupTarget);

    mixRamp.setTargetValue (juce::jlimit (0.0f, 1.0f, readParameter (dryWet, 100.0f) * 0.01f));
}

void Overdrive::process (juce::AudioBuffer<float>& buffer)
{
    updateParameters();

    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    // The first two channels (fewer when the host buffer or the preparation has fewer).
    oversampler.processInSlices (buffer, std::min (numPreparedChannels, 2),
                                 [this] (juce::dsp::AudioBlock<float> block) { processWorkingBlock (block); });
}

void Overdrive::keepWarm (juce::AudioBuffer<float>& buffer) noexcept
{
    updateParameters();

    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    oversampler.processInSlices (buffer, std::min (numPreparedChannels, 2), [this] (juce::dsp::AudioBlock<float> block)
    {
        const auto numSamples = (int) block.getNumSamples();
        mixRamp.skip (numSamples);
        makeupRamp.skip (numSamples);
    });
}

namespace
{
/** Runs the same-mode sections of both channels over their blocks: interleaved when neither ramps,
    else each on its own. Per sample, exactly what processSample() gives either way. */
void filterChannels (StateVariableFilter (&sections)[2], float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels == 2 && ! sections[0].isSmoothing() && ! sections[1].isSmoothing())
    {
        StateVariableFilter::processModeBlockPair (sections[0], channels[0], sections[1], channels[1], numSamples);
        return;
    }

    for (int ch = 0; ch < numChannels; ++ch)
        sections[ch].processBlock (channels[ch], numSamples);
}
} // namespace

void Overdrive::processWorkingBlock (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numChannels = std::min ((int) block.getNumChannels(), 2);
    const auto numSamples = (int) block.getNumSamples();
    const auto exponent = 1.0f - 1.0f / ratio; // gain reduction (env / T)^-(1 - 1/R) above the threshold
    const auto gain = driveGain;
    jassert (numSamples <= (int) driven.size());

    // The ramps advance once per frame, shared by the channels.
    for (int i = 0; i < numSamples; ++i)
    {
        wetFractions[(size_t) i] = mixRamp.getNextValue();
        makeupGains[(size_t) i] = makeupRamp.getNextValue();
    }

    // Stage by stage over the whole block, both channels together: the band-pass, tanh four samples
    // at a time, the two shelves; then the compressor and the blend. Every filter and follower sees
    // its samples in order, so each sample goes through the same operations as in one pass.
    float* shaped[2] = { driven.data(), drivenRight.data() };
    for (int ch = 0; ch < numChannels; ++ch)
        std::copy_n (block.getChannelPointer ((size_t) ch), numSamples, shaped[ch]);

    filterChannels (bandPass, shaped, numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        forEachSampleOf (shaped[ch], numSamples, [gain] (auto band) { return fastTanh (gain * band); });
    filterChannels (lowShelf, shaped, numChannels, numSamples);
    filterChannels (highShelf, shaped, numChannels, numSamples);

    // The compressor: its follower sample by sample over a group, then the gain reduction and the
    // blend four samples at a time, lane for lane what one sample alone gives.
    const auto compress = [exponent, limit = threshold] (auto band, auto envelope, auto dry, auto makeup, auto wet)
    {
        const decltype (band) reduction = fastExp2 (exponent * fastLog2 (envelope / limit));
        const decltype (band) above = band / (1.0f < reduction ? reduction : 1.0f); // std::max (1, reduction)
        const decltype (band) compressed = envelope > limit ? above : band;
        return compressed * makeup * wet + dry * (1.0f - wet);
    };

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getChannelPointer ((size_t) ch);
        auto* band = shaped[ch];
        float envelopes[envelopeGroup];

        for (int start = 0; start < numSamples; start += envelopeGroup)
        {
            const auto count = std::min (envelopeGroup, numSamples - start);
            for (int i = 0; i < count; ++i)
                envelopes[i] = follower[ch].processSample (band[start + i]);

            int i = 0;
            for (; i + 4 <= count; i += 4)
            {
                const auto n = start + i;
                storeLanes (samples + n, compress (loadLanes (band + n), loadLanes (envelopes + i), loadLanes (samples + n),
                                                   loadLanes (makeupGains.data() + n), loadLanes (wetFractions.data() + n)));
            }
            for (; i < count; ++i)
            {
                const auto n = start + i;
                samples[n] = compress (band[n], envelopes[i], samples[n], makeupGains[(size_t) n], wetFractions[(size_t) n]);
            }
        }
    }
}
} // namespace qfn::dsp
