#include "chains/KnubChain.h"

#include "chains/KnubChainRecipe.h"
#include "dsp/ModuleSupport.h"
#include "dsp/RingCopy.h"
#include "processor/MacroRange.h"

#include <algorithm>
#include <cmath>

namespace qfn
{
namespace
{
constexpr double fallbackRate = 44100.0;
constexpr int fallbackChannels = 2;
constexpr double fadeSeconds = 0.02;

constexpr float fadeOnFraction = 0.001f;  // above this fraction of the knob the processed signal fades in

// Dry-delay ring: room for a 320-sample delay plus two at least, more when the latency needs it.
constexpr int minimumDryDelayCapacity = 322;

constexpr int numEqBands = 8;

/** A hidden parameter that follows the knob: value = scale x a, a = knub / 127. */
struct KnobDrivenWrite
{
    const char* prefix;
    const char* localId;
    float scale;
};

constexpr std::array<KnobDrivenWrite, KnubChain::numKnobDrivenParameters> knobDrivenWrites { {
    { "util_", "gain", -6.0f }, // dB
    { "r1_chr0_", "dryWet", 10.0f }, // a set no module reads
    { "r1_sat0_", "dryWet", 100.0f },
    { "r1_od0_", "dryWet", 10.0f },
    { "r1_drum0_", "dryWet", 50.0f },
    { "r1_mbd2_", "amount", 50.0f },
    { "r1_sat1_", "dryWet", 100.0f },
    { "r1_drum1_", "dryWet", 50.0f },
    { "r2_chr0_", "dryWet", 10.0f },
    { "r2_sat0_", "dryWet", 100.0f },
    { "r2_drum0_", "dryWet", 50.0f },
    { "r2_mbd0_", "amount", 25.0f },
    { "r2_sat1_", "dryWet", 100.0f },
} };

juce::String bandGainId (const juce::String& prefix, int band)
{
    return prefix + "band" + juce::String (band) + "_gain";
}

float bandGainDb (const EqSettings& record, int bandIndex, float k) noexcept
{
    return k * record.gainScale * record.bands[(size_t) bandIndex].gainDb;
}

int nextPowerOfTwoAtLeast (int n) noexcept
{
    auto length = 4;
    while (length < n)
        length *= 2;
    return length;
}
} // namespace

KnubChain::KnubChain()
    : memberOrder { { &util, &r1Eq0, &r1Sat0, &r1Od0, &r1Drum0, &r1Mbd1, &r1Mbd2, &r1Sat1, &r1Drum1, &r2Eq0,
                      &r2Chr0, &r2Sat0, &r2Drum0, &r2Mbd0, &r2Sat1 } },
      processingOrder { { &util, &r1Eq0, &r1Mbd1, &r1Sat0, &r1Od0, &r1Drum0, &r1Mbd2, &r1Sat1, &r1Drum1, &r2Eq0,
                          &r2Chr0, &r2Sat0, &r2Drum0, &r2Mbd0, &r2Sat1 } }
{
    fade.setCurrentAndTargetValue (0.0f);
}

KnubChain::~KnubChain() = default;

void KnubChain::prepare (const juce::dsp::ProcessSpec& spec, int oversamplingOrder)
{
    auto safeSpec = qfn::dsp::sanitisedSpec (spec, fallbackRate);
    if ((int) safeSpec.numChannels < 1)
        safeSpec.numChannels = (juce::uint32) fallbackChannels;

    const auto order = juce::jlimit (0, 4, oversamplingOrder);
    for (auto* saturator : { &r1Sat0, &r1Sat1, &r2Sat0, &r2Sat1 })
        saturator->oversamplingOrder = order;
    for (auto* multiband : { &r1Mbd1, &r1Mbd2, &r2Mbd0 })
        multiband->oversamplingEnabled = order > 0;
    // These modules would oversample by default; the chain runs them at the host rate.
    for (auto* drumBuss : { &r1Drum0, &r1Drum1, &r2Drum0 })
        drumBuss->oversample = false;
    r2Chr0.oversamplingEnabled = false;
    r1Od0.oversample = false;

    for (auto* module : memberOrder)
        module->prepare (safeSpec);

    preparedChannels = (int) safeSpec.numChannels;
    maxBlockSize = (int) safeSpec.maximumBlockSize;
    dryBuffer.setSize (preparedChannels, maxBlockSize);
    delayedDryBuffer.setSize (preparedChannels, maxBlockSize);
    dryBuffer.clear();
    delayedDryBuffer.clear();

    fade.reset (safeSpec.sampleRate, fadeSeconds); // floor (0.02 x rate) steps, standing at its target
    samplesBeforeSleep = (int) std::ceil (restBeforeSleepSeconds * safeSpec.sampleRate);
    restedSamples = 0;
    asleep = false;

    updateLatency();

    // The ring holds the whole delay plus the sample being written, so dry and wet stay aligned at
    // any rate and order (the latency reaches 864 samples at 192 kHz).
    const auto length = nextPowerOfTwoAtLeast (std::max (minimumDryDelayCapacity, latencySamples + 2));
    dryDelay.resize ((size_t) preparedChannels);
    for (auto& ring : dryDelay)
    {
        ring.samples.assign ((size_t) length, 0.0f);
        ring.writeIndex = 0;
        ring.mask = length - 1;
        ring.maxDelay = length - 1;
    }
}

double KnubChain::hostRateLatency (const qfn::Processor& module) const noexcept
{
    // A multiband module counts its look-ahead at its own, possibly doubled, rate; it and the
    // saturators delay by a fraction of a sample more when they run oversampled.
    for (const auto* multiband : { &r1Mbd1, &r1Mbd2, &r2Mbd0 })
        if (&module == multiband)
            return multiband->getExactHostLatencySamples();
    for (const auto* saturator : { &r1Sat0, &r1Sat1, &r2Sat0, &r2Sat1 })
        if (&module == saturator)
            return saturator->getExactLatencySamples();
    return module.getLatencySamples();
}

void KnubChain::updateLatency() noexcept
{
    // The modules run in series, so their delays add up: the multiband look-aheads, and the
    // oversampling filters' delay. The fractions add up before the one rounding: rounding each
    // module's delay first would let up to one sample per oversampled module pile up.
    auto total = 0.0;
    for (const auto* module : processingOrder)
        if (! module->bypassed)
            total += hostRateLatency (*module);
    latencySamples = juce::roundToInt (total);
}

int KnubChain::getDryDelayLength() const noexcept
{
    return dryDelay.empty() ? 0 : (int) dryDelay.front().samples.size();
}

void KnubChain::applyKnub (float knub)
{
    updateLatency();

    const auto a = juce::jlimit (0.0f, 1.0f, knub / qfn::macroMaximum);
    fade.setTargetValue (a > fadeOnFraction ? 1.0f : 0.0f);

    if (knubDetector.hasMoved (knub))
        writeKnobDrivenParameters (a);
}

void KnubChain::writeKnobDrivenParameters (float a)
{
    for (size_t i = 0; i < knobDriven.size(); ++i)
        knobDriven[i].setPlain (knobDrivenWrites[i].scale * a);

    for (int band = 0; band < numEqBands; ++band)
        firstEqBandGains[(size_t) band].setPlain (bandGainDb (knubFirstEqRecipe, band, a));
    for (int band = 0; band < numEqBands; ++band)
        secondEqBandGains[(size_t) band].setPlain (bandGainDb (knubSecondEqRecipe, band, a));
}

void KnubChain::process (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = std::min (buffer.getNumChannels(), preparedChannels);
    const auto numSamples = buffer.getNumSamples();
    if (numChannels < 1 || numSamples < 1)
        return;

    // A view of the prepared channels only (refers to the caller's memory, allocates nothing).
    juce::AudioBuffer<float> channels (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    qfn::dsp::forEachSlice (channels, maxBlockSize, [this] (juce::AudioBuffer<float>& slice) { processSlice (slice); });
}

void KnubChain::processSlice (juce::AudioBuffer<float>& slice)
{
    const auto numChannels = slice.getNumChannels();
    const auto numSamples = slice.getNumSamples();

    for (int ch = 0; ch < numChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, slice, ch, 0, numSamples);

    // Nothing may leave a module of this chain bypassed: its dry path assumes every module runs.
    for (auto* module : processingOrder)
        module->bypassed = false;

    // The blend at rest gives the delayed input whatever the modules do; after the rest has lasted
    // long enough for every glide to settle, only their keep-warm paths run.
    const auto resting = ! fade.isSmoothing() && fade.getTargetValue() == 0.0f;
    asleep = sleepWhenResting && resting && restedSamples >= samplesBeforeSleep;
    restedSamples = resting ? std::min (restedSamples + numSamples, samplesBeforeSleep) : 0;

    if (asleep)
    {
        keepModulesWarm (slice);
    }
    else
    {
        for (auto* module : processingOrder)
            module->process (slice);
    }

    delayDry (numChannels, numSamples);
    blend (slice);
}

void KnubChain::keepModulesWarm (juce::AudioBuffer<float>& slice) noexcept
{
    // Processing order. At rest every knob-driven mix is 0, so each module passes its input on (delayed
    // by its latency): the keep-warm paths leave that in the buffer for the next module's detectors.
    // The utility and the equalisers (flat at rest, so their bands are skipped) run in full; so does
    // the first multiband stage, whose amount the knob does not drive.
    util.process (slice);
    r1Eq0.process (slice);
    r1Mbd1.process (slice);
    r1Sat0.keepWarm (slice);
    r1Od0.keepWarm (slice);
    r1Drum0.keepWarm (slice);
    r1Mbd2.keepWarm (slice);
    r1Sat1.keepWarm (slice);
    r1Drum1.keepWarm (slice);
    r2Eq0.process (slice);
    r2Chr0.keepWarm (slice);
    r2Sat0.keepWarm (slice);
    r2Drum0.keepWarm (slice);
    r2Mbd0.keepWarm (slice);
    r2Sat1.keepWarm (slice);
}

void KnubChain::delayDry (int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& ring = dryDelay[(size_t) ch];
        const auto length = ring.mask + 1;
        const auto delay = juce::jlimit (0, ring.maxDelay, std::max (latencySamples, 1));
        const auto* in = dryBuffer.getReadPointer (ch);
        auto* out = delayedDryBuffer.getWritePointer (ch);
        auto* samples = ring.samples.data();

        // A whole-sample delay shorter than the ring: the first `delay` outputs are the ring's newest
        // history (read before this block overwrites any of it), the rest the block itself moved on.
        const auto fromHistory = std::min (delay, numSamples);
        qfn::dsp::copyOutOfRing (out, samples, length, (ring.writeIndex - delay) & ring.mask, fromHistory);
        std::copy (in, in + (numSamples - fromHistory), out + fromHistory);

        // Of a block longer than the ring only its newest `length` samples stay in it.
        const auto kept = std::min (numSamples, length);
        qfn::dsp::copyIntoRing (samples, length, (ring.writeIndex + numSamples - kept) & ring.mask, in + (numSamples - kept), kept);
        ring.writeIndex = (ring.writeIndex + numSamples) & ring.mask;
    }
}

void KnubChain::blend (juce::AudioBuffer<float>& slice) noexcept
{
    const auto numChannels = slice.getNumChannels();
    const auto numSamples = slice.getNumSamples();

    if (! fade.isSmoothing())
    {
        const auto position = fade.getTargetValue();
        if (position == 0.0f) // fully dry: the delayed input exactly
        {
            for (int ch = 0; ch < numChannels; ++ch)
                slice.copyFrom (ch, 0, delayedDryBuffer, ch, 0, numSamples);
            return;
        }
        if (position == 1.0f) // fully processed
            return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const auto g = fade.getNextValue(); // one step per sample, shared by every channel
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* out = slice.getWritePointer (ch);
            out[n] = (1.0f - g) * delayedDryBuffer.getSample (ch, n) + g * out[n];
        }
    }
}

//==============================================================================
void addKnubChainParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    using namespace qfn::dsp;
    addUtilityParameters (layout, "util_");
    addMultibandDynamicsParameters (layout, "r1_mbd0_");
    addEQEightParameters (layout, "r1_eq0_");
    addMultibandDynamicsParameters (layout, "r1_mbd1_");
    addChorusEnsembleParameters (layout, "r1_chr0_");
    addSaturatorParameters (layout, "r1_sat0_");
    addOverdriveParameters (layout, "r1_od0_");
    addDrumBussParameters (layout, "r1_drum0_");
    addMultibandDynamicsParameters (layout, "r1_mbd2_");
    addSaturatorParameters (layout, "r1_sat1_");
    addDrumBussParameters (layout, "r1_drum1_");
    addEQEightParameters (layout, "r2_eq0_");
    addChorusEnsembleParameters (layout, "r2_chr0_");
    addSaturatorParameters (layout, "r2_sat0_");
    addDrumBussParameters (layout, "r2_drum0_");
    addMultibandDynamicsParameters (layout, "r2_mbd0_");
    addSaturatorParameters (layout, "r2_sat1_");
}

void bindKnubChain (KnubChain& chain, juce::AudioProcessorValueTreeState& tree)
{
    using namespace qfn::dsp;
    bindUtility (chain.util, tree, "util_");
    bindEQEight (chain.r1Eq0, tree, "r1_eq0_");
    bindMultibandDynamics (chain.r1Mbd1, tree, "r1_mbd1_");
    bindSaturator (chain.r1Sat0, tree, "r1_sat0_");
    bindOverdrive (chain.r1Od0, tree, "r1_od0_");
    bindDrumBuss (chain.r1Drum0, tree, "r1_drum0_");
    bindMultibandDynamics (chain.r1Mbd2, tree, "r1_mbd2_");
    bindSaturator (chain.r1Sat1, tree, "r1_sat1_");
    bindDrumBuss (chain.r1Drum1, tree, "r1_drum1_");
    bindEQEight (chain.r2Eq0, tree, "r2_eq0_");
    bindChorusEnsemble (chain.r2Chr0, tree, "r2_chr0_");
    bindSaturator (chain.r2Sat0, tree, "r2_sat0_");
    bindDrumBuss (chain.r2Drum0, tree, "r2_drum0_");
    bindMultibandDynamics (chain.r2Mbd0, tree, "r2_mbd0_");
    bindSaturator (chain.r2Sat1, tree, "r2_sat1_");

    for (size_t i = 0; i < knobDrivenWrites.size(); ++i)
        chain.knobDriven[i] = ParameterHandle (tree, juce::String (knobDrivenWrites[i].prefix) + knobDrivenWrites[i].localId);

    for (int band = 0; band < numEqBands; ++band)
    {
        chain.firstEqBandGains[(size_t) band] = ParameterHandle (tree, bandGainId ("r1_eq0_", band + 1));
        chain.secondEqBandGains[(size_t) band] = ParameterHandle (tree, bandGainId ("r2_eq0_", band + 1));
    }
}

void scaleEqBandGains (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const EqSettings& record, float k)
{
    for (int band = 0; band < numEqBands; ++band)
        setParameterPlain (tree, bandGainId (prefix, band + 1), bandGainDb (record, band, k));
}
} // namespace qfn
