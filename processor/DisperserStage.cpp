// The DISP stage: how DISP and its frequency voice the two dispersers, and the band split they run on.

#include "processor/DisperserStage.h"

#include "dsp/ModuleSupport.h"
#include "processor/MacroRange.h"

#include <algorithm>

namespace qfn
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr double maxSplitFraction = 0.49; // the split stays below 0.49 x the rate even at very low rates

constexpr float missingDisp = qfn::macroMaximum; // a missing DISP reads as full travel
constexpr float missingDispFrequencyHz = 1500.0f;
constexpr float minDispFrequencyHz = 70.0f;
constexpr float maxDispFrequencyHz = 18500.0f;

// Fixed voicing of the two dispersers.
constexpr float maxMainStages = 40.0f;     // both bands at full DISP
constexpr float maxHighExtraStages = 44.0f; // high band only
constexpr float spreadPercent = 29.9200001f;
constexpr float outputDb = -2.5f;
constexpr float spreadScale = 1.29999995f;
constexpr float envelopeDepthOctaves = 3.5f;
constexpr float envelopeAttackMs = 6.0f;
constexpr float envelopeReleaseMs = 200.0f;
constexpr float lowRangeBottomHz = 70.0f;
constexpr float highTiltQ = 40.0f;
constexpr float lowTiltPower = 2.0f;
constexpr float highTiltPower = 2.5f;
} // namespace

DisperserStage::DisperserStage() = default;

void DisperserStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    auto safe = qfn::dsp::sanitisedSpec (spec, fallbackSampleRate);
    safe.numChannels = std::max ((juce::uint32) 1, spec.numChannels);
    preparedChannels = (int) safe.numChannels;
    preparedBlockSize = (int) safe.maximumBlockSize;

    splitter.prepare (safe);
    splitter.setCutoffFrequency ((float) std::min (splitFrequency, maxSplitFraction * safe.sampleRate));

    lowDisperser.prepare (safe);
    highDisperser.prepare (safe);

    highBand.setSize (preparedChannels, preparedBlockSize);
    reset();
}

void DisperserStage::reset()
{
    splitter.reset();
    lowDisperser.reset();
    highDisperser.reset();
    highBand.clear();
}

void DisperserStage::writeSettings (float disp, float dispFrequencyHz) noexcept
{
    const auto amount = juce::jlimit (0.0f, 1.0f, disp / qfn::macroMaximum);
    const auto frequency = juce::jlimit (minDispFrequencyHz, maxDispFrequencyHz, dispFrequencyHz);
    const auto split = (float) splitFrequency;

    for (auto* disperser : { &lowDisperser, &highDisperser })
    {
        disperser->notchesOverride = maxMainStages * amount;
        disperser->spreadOverride = spreadPercent;
        disperser->dryWetOverride = 100.0f;
        disperser->outputDbOverride = outputDb;
        disperser->spreadScale = spreadScale;
        disperser->qScale = 1.0f;
        disperser->envelopeDepthOctaves = envelopeDepthOctaves;
        disperser->envelopeAttackMs = envelopeAttackMs;
        disperser->envelopeReleaseMs = envelopeReleaseMs;
        disperser->rangeQ = 1.0f;
    }

    // Low band: 70 Hz up to the frequency, no tilt.
    lowDisperser.centerOverride = frequency;
    lowDisperser.rangeLowHz = lowRangeBottomHz;
    lowDisperser.tiltQ = 0.0f;
    lowDisperser.tiltFrequencyHz = split;
    lowDisperser.tiltPower = lowTiltPower;
    lowDisperser.extraStages = 0.0f;

    // High band: from the split up to at least 1.5 x the split, Q tilting towards 40, extra stages.
    highDisperser.centerOverride = std::max (1.5f * split, frequency);
    highDisperser.rangeLowHz = split;
    highDisperser.tiltQ = highTiltQ;
    highDisperser.tiltFrequencyHz = split;
    highDisperser.tiltPower = highTiltPower;
    highDisperser.extraStages = maxHighExtraStages * amount;
}

void DisperserStage::process (juce::AudioBuffer<float>& buffer, const std::atomic<float>* disp,
                              const std::atomic<float>* dispFrequency) noexcept
{
    writeSettings (qfn::dsp::readParameter (disp, missingDisp), qfn::dsp::readParameter (dispFrequency, missingDispFrequencyHz));

    // Channels beyond the prepared ones never reach the splitter, whose state is per channel.
    const auto channels = std::min (buffer.getNumChannels(), preparedChannels);
    if (channels == 0 || buffer.getNumSamples() == 0)
        return;

    juce::AudioBuffer<float> prepared (buffer.getArrayOfWritePointers(), channels, buffer.getNumSamples());
    qfn::dsp::forEachSlice (prepared, preparedBlockSize, [this] (juce::AudioBuffer<float>& slice) { processSlice (slice); });
}

void DisperserStage::processSlice (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto channels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    juce::AudioBuffer<float> high (highBand.getArrayOfWritePointers(), channels, numSamples);

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        auto* highSamples = high.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            splitter.processSample (ch, samples[n], samples[n], highSamples[n]); // LR4: low + high is an all-pass
    }

    lowDisperser.process (buffer);
    highDisperser.process (high);

    for (int ch = 0; ch < channels; ++ch)
        buffer.addFrom (ch, 0, high, ch, 0, numSamples);
}
} // namespace qfn
