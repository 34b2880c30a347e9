#include "chains/WideChain.h"

#include "dsp/ModuleSupport.h"
#include "processor/MacroRange.h"

#include <cmath>

namespace qfn
{
namespace
{
constexpr double fallbackRate = 44100.0;
constexpr int fallbackChannels = 2;
constexpr double fadeSeconds = 0.02;

// WIDE curve: the intensity saturates at three quarters of the knob; the top quarter is the boost.
constexpr float intensityKnee = 0.75f;
constexpr float intensityExponent = 0.8f;
constexpr float boostScale = 4.0f; // (a - 0.75) x 4 spans the top quarter

// Trailing utility: +1 dB at rest falling 2 dB over the intensity; width 100 % + 20 per I + 30 per B.
constexpr float trailingGainAtRestDb = 1.0f;
constexpr float trailingGainTravelDb = 2.0f;
constexpr float trailingWidthAtRest = 100.0f;
constexpr float trailingWidthPerIntensity = 20.0f;
constexpr float trailingWidthPerBoost = 30.0f;

// Wet gain in dB: -25 dB at rest, +19 dB over the intensity and +3 dB over the boost.
constexpr float wetGainAtRestDb = -25.0f;
constexpr float wetGainPerIntensityDb = 19.0f;
constexpr float wetGainPerBoostDb = 3.0f;

// Side equaliser curve. The corner falls from 1 kHz as 1000 x 0.06^x, x running 0..1 over the
// intensity span 0.6..1 (60 Hz at the end). The movable shelf cuts by the level a widening of
// (1 + 0.2 I) x 1.2 adds, plus 1 dB; it fades in over 0.05..0.55 and out over 0.85..1.
constexpr float cornerAtRestHz = 1000.0f;
constexpr float cornerRatioAtFull = 0.06f;
constexpr float cornerAtFullHz = 60.0f;
constexpr float cornerStart = 0.6f;
constexpr float cornerSpan = 0.399999976f;
constexpr float presenceStart = 0.05f;
constexpr float presenceEnd = 0.55f;
constexpr float releaseStart = 0.85f;
constexpr float releaseSpan = 0.149999976f;
constexpr float highLiftSpan = 0.399999976f;
constexpr float widthGrowthPerIntensity = 0.200000048f;
constexpr float baseWidthGrowth = 1.20000005f;
constexpr float extraShelfCutDb = 1.0f;
constexpr float bassShelfCutDb = -2.5f;
constexpr float highShelfLiftDb = 7.0f;

// Branch sums: the four shifter voices and the two flangers are averaged.
constexpr float shifterVoiceAverage = 0.25f;
constexpr float flangerAverage = 0.5f;

float squared (float x) noexcept { return x * x; }
} // namespace

WideMacroValues mapWideMacro (float wide) noexcept
{
    const auto a = juce::jlimit (0.0f, 1.0f, wide / qfn::macroMaximum);
    const auto intensity = juce::jlimit (0.0f, 1.0f, std::pow (std::fmin (a / intensityKnee, 1.0f), intensityExponent));
    const auto boost = juce::jlimit (0.0f, 1.0f, (a - intensityKnee) * boostScale);

    WideMacroValues values {};
    values.fadeTarget = intensity;
    values.trailingGainDb = trailingGainAtRestDb - trailingGainTravelDb * intensity;
    values.trailingWidth = trailingWidthAtRest + trailingWidthPerIntensity * intensity + trailingWidthPerBoost * boost;
    values.dryEqGain = 1.0f;
    values.wetGain = std::pow (10.0f, (wetGainPerIntensityDb * intensity + wetGainAtRestDb + wetGainPerBoostDb * boost) * 0.05f);

    if (intensity >= 1.0f) // full intensity: the side equaliser idles
    {
        values.sideEqFreq = cornerAtFullHz;
        values.sideEqShelfDb = values.sideEqBassDb = values.sideEqHighDb = 0.0f;
        return values;
    }

    const auto x = intensity > cornerStart ? (intensity - cornerStart) / cornerSpan : 0.0f;
    const auto presence = intensity <= presenceStart ? 0.0f
                        : intensity >= presenceEnd   ? 1.0f
                                                     : squared ((intensity - presenceStart) * 2.0f);
    const auto release = intensity <= releaseStart ? 1.0f : squared (1.0f - (intensity - releaseStart) / releaseSpan);
    const auto highLift = intensity <= cornerStart ? 1.0f : squared (1.0f - (intensity - cornerStart) / highLiftSpan);

    values.sideEqFreq = cornerAtRestHz * std::pow (cornerRatioAtFull, x);
    values.sideEqShelfDb = (-20.0f * std::log10 ((1.0f + widthGrowthPerIntensity * intensity) * baseWidthGrowth) - extraShelfCutDb)
                         * presence * release;
    values.sideEqBassDb = bassShelfCutDb * presence * release;
    values.sideEqHighDb = highShelfLiftDb * highLift;
    return values;
}

//==============================================================================
WideChain::WideChain()
    : modules { { &dryEq, &shifter0, &shifter1, &shifter2, &shifter3, &shifterEq, &shifterUtility, &ensembleChorus,
                  &ensembleEq, &ensembleUtility, &delayUtility0, &delay, &delayEq, &delayUtility1, &delayUtility2,
                  &flanger0, &flanger1, &phaserEq, &phaserUtility, &trailingUtility0, &trailingUtility1 } }
{
    fade.setCurrentAndTargetValue (0.0f);
}

WideChain::~WideChain() = default;

void WideChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    auto safeSpec = qfn::dsp::sanitisedSpec (spec, fallbackRate);
    if ((int) safeSpec.numChannels < 1)
        safeSpec.numChannels = (juce::uint32) fallbackChannels;

    sampleRate = safeSpec.sampleRate;
    blockSize = (int) safeSpec.maximumBlockSize;
    preparedChannels = (int) safeSpec.numChannels;

    for (auto* module : modules)
        module->prepare (safeSpec);

    sideEqPrepare (sideEq, sampleRate, blockSize);

    for (auto* buffer : { &dryBuffer, &dryEqBuffer, &shifterBuffer, &ensembleBuffer, &delayBuffer, &phaserBuffer,
                          &voiceBuffer, &phaser2Buffer })
        buffer->setSize (preparedChannels, blockSize);

    fade.reset (sampleRate, fadeSeconds); // floor (0.02 x rate) steps, standing at its target

    reset();
}

void WideChain::reset()
{
    for (auto* module : modules)
        module->reset();

    sideEqReset (sideEq);

    // clear() zeroes a buffer that is not marked clear, then marks it.
    for (auto* buffer : { &dryBuffer, &dryEqBuffer, &shifterBuffer, &ensembleBuffer, &delayBuffer, &phaserBuffer,
                          &voiceBuffer, &phaser2Buffer })
        buffer->clear();
}

void WideChain::applyWide (float wide)
{
    const auto values = mapWideMacro (wide);
    fade.setTargetValue (values.fadeTarget); // an unchanged target keeps a running ramp
    trailingGainHandle.setPlain (values.trailingGainDb);
    trailingWidthHandle.setPlain (values.trailingWidth);
    dryEqGain = values.dryEqGain;
    wetGain = values.wetGain;
    sideEqFreq = values.sideEqFreq;
    sideEqShelfDb = values.sideEqShelfDb;
    sideEqBassDb = values.sideEqBassDb;
    sideEqHighDb = values.sideEqHighDb;
}

void WideChain::process (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = std::min (buffer.getNumChannels(), preparedChannels);
    const auto numSamples = buffer.getNumSamples();
    if (numChannels < 1 || numSamples < 1)
        return;

    const auto run = [this] (juce::AudioBuffer<float>& slice) { processSlice (slice); };
    if (numChannels == buffer.getNumChannels())
    {
        qfn::dsp::forEachSlice (buffer, blockSize, run); // the buffer itself keeps its clear mark
        return;
    }

    // A view of the prepared channels only (refers to the caller's memory, allocates nothing).
    juce::AudioBuffer<float> channels (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    qfn::dsp::forEachSlice (channels, blockSize, run);
}

void WideChain::processSlice (juce::AudioBuffer<float>& input)
{
    if (fade.getTargetValue() <= 0.0f && ! fade.isSmoothing())
    {
        needsReset = true; // asleep: the block passes unchanged
        return;
    }

    if (needsReset)
    {
        reset();
        needsReset = false;
    }

    const auto numChannels = input.getNumChannels();
    const auto numSamples = input.getNumSamples();
    fitWorkBuffers (numChannels, numSamples);

    for (auto* branch : { &dryBuffer, &dryEqBuffer, &shifterBuffer, &ensembleBuffer, &delayBuffer, &phaserBuffer })
        for (int ch = 0; ch < numChannels; ++ch)
            branch->copyFrom (ch, 0, input, ch, 0, numSamples);

    dryEq.process (dryEqBuffer);

    shifter0.process (shifterBuffer);
    addParallelVoice (shifter1, input);
    addParallelVoice (shifter2, input);
    addParallelVoice (shifter3, input);
    shifterBuffer.applyGain (shifterVoiceAverage); // skipped while marked clear
    shifterEq.process (shifterBuffer);
    shifterUtility.process (shifterBuffer);

    ensembleChorus.process (ensembleBuffer);
    ensembleEq.process (ensembleBuffer);
    ensembleUtility.process (ensembleBuffer);

    delayUtility0.process (delayBuffer);
    delay.process (delayBuffer);
    delayEq.process (delayBuffer);
    delayUtility1.process (delayBuffer);
    delayUtility2.process (delayBuffer);

    runPhaserBranch (input);

    sumBranches (input);
    trailingUtility0.process (input);
    trailingUtility1.process (input);
    sideEqProcess (sideEq, input, sideEqFreq, sideEqShelfDb, sideEqBassDb, sideEqHighDb);
    applyFade (input);
}

void WideChain::fitWorkBuffers (int numChannels, int numSamples) noexcept
{
    // Within the prepared size setSize only re-points the channels into the storage it already has
    // (and zeroes it when the buffer is marked clear); every buffer is written before it is read.
    for (auto* buffer : { &dryBuffer, &dryEqBuffer, &shifterBuffer, &ensembleBuffer, &delayBuffer, &phaserBuffer,
                          &voiceBuffer, &phaser2Buffer })
        if (buffer->getNumChannels() != numChannels || buffer->getNumSamples() != numSamples)
            buffer->setSize (numChannels, numSamples, false, false, true);
}

void WideChain::addParallelVoice (qfn::dsp::Shifter& voice, const juce::AudioBuffer<float>& input)
{
    // Each voice starts from the chain's input, never from the previous voice.
    const auto numSamples = input.getNumSamples();
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        voiceBuffer.copyFrom (ch, 0, input, ch, 0, numSamples);

    voice.process (voiceBuffer);

    // addFrom adds nothing from a buffer marked clear, and copies into one marked clear.
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        shifterBuffer.addFrom (ch, 0, voiceBuffer, ch, 0, numSamples);
}

void WideChain::runPhaserBranch (const juce::AudioBuffer<float>& input)
{
    const auto numSamples = input.getNumSamples();

    flanger0.process (phaserBuffer);

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        phaser2Buffer.copyFrom (ch, 0, input, ch, 0, numSamples);
    flanger1.process (phaser2Buffer);

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        phaserBuffer.addFrom (ch, 0, phaser2Buffer, ch, 0, numSamples);
    phaserBuffer.applyGain (flangerAverage); // skipped while marked clear

    phaserEq.process (phaserBuffer);
    phaserUtility.process (phaserBuffer);
}

void WideChain::sumBranches (juce::AudioBuffer<float>& output) noexcept
{
    const auto numSamples = output.getNumSamples();
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
    {
        const auto* ensemble = ensembleBuffer.getReadPointer (ch);
        const auto* shifted = shifterBuffer.getReadPointer (ch);
        const auto* delayed = delayBuffer.getReadPointer (ch);
        const auto* flanged = phaserBuffer.getReadPointer (ch);
        const auto* dryEqualised = dryEqBuffer.getReadPointer (ch);
        auto* out = output.getWritePointer (ch); // drops the output's clear mark

        for (int n = 0; n < numSamples; ++n)
            out[n] = (ensemble[n] + shifted[n] + delayed[n] + flanged[n]) * wetGain + dryEqGain * dryEqualised[n];
    }
}

void WideChain::applyFade (juce::AudioBuffer<float>& output) noexcept
{
    const auto numChannels = output.getNumChannels();
    const auto numSamples = output.getNumSamples();

    if (! fade.isSmoothing() && fade.getTargetValue() == 1.0f)
        return; // fully processed

    auto* const* out = output.getArrayOfWritePointers();
    const auto* const* dry = dryBuffer.getArrayOfReadPointers();

    if (! fade.isSmoothing())
    {
        // A fade at rest between the ends: the same blend with one v, channel by channel, which vectorises.
        const auto v = fade.getTargetValue();
        for (int ch = 0; ch < numChannels; ++ch)
            for (int n = 0; n < numSamples; ++n)
                out[ch][n] = (1.0f - v) * dry[ch][n] + v * out[ch][n];
        return;
    }
    for (int n = 0; n < numSamples; ++n)
    {
        const auto v = fade.getNextValue(); // one step per sample frame, shared by every channel
        for (int ch = 0; ch < numChannels; ++ch)
            out[ch][n] = (1.0f - v) * dry[ch][n] + v * out[ch][n];
    }
}

//==============================================================================
void addWideChainParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    using namespace qfn::dsp;
    addEQEightParameters (layout, "wd_dry_eq_");
    addShifterParameters (layout, "wd_sh0_");
    addShifterParameters (layout, "wd_sh1_");
    addShifterParameters (layout, "wd_sh2_");
    addShifterParameters (layout, "wd_sh3_");
    addEQEightParameters (layout, "wd_sh_eq_");
    addUtilityParameters (layout, "wd_sh_util_");
    addChorusEnsembleParameters (layout, "wd_ens_cho_");
    addEQEightParameters (layout, "wd_ens_eq_");
    addUtilityParameters (layout, "wd_ens_util_");
    addUtilityParameters (layout, "wd_del_util0_");
    addDelayParameters (layout, "wd_del_dly_");
    addEQEightParameters (layout, "wd_del_eq_");
    addUtilityParameters (layout, "wd_del_util1_");
    addUtilityParameters (layout, "wd_del_util2_");
    addPhaserFlangerParameters (layout, "wd_pf0_");
    addPhaserFlangerParameters (layout, "wd_pf1_");
    addEQEightParameters (layout, "wd_pf_eq_");
    addUtilityParameters (layout, "wd_pf_util_");
    addUtilityParameters (layout, "wd_tr_util0_");
    addUtilityParameters (layout, "wd_tr_util1_");
}

void bindWideChain (WideChain& chain, juce::AudioProcessorValueTreeState& tree)
{
    using namespace qfn::dsp;
    bindEQEight (chain.dryEq, tree, "wd_dry_eq_");
    bindShifter (chain.shifter0, tree, "wd_sh0_");
    bindShifter (chain.shifter1, tree, "wd_sh1_");
    bindShifter (chain.shifter2, tree, "wd_sh2_");
    bindShifter (chain.shifter3, tree, "wd_sh3_");
    bindEQEight (chain.shifterEq, tree, "wd_sh_eq_");
    bindUtility (chain.shifterUtility, tree, "wd_sh_util_");
    bindChorusEnsemble (chain.ensembleChorus, tree, "wd_ens_cho_");
    bindEQEight (chain.ensembleEq, tree, "wd_ens_eq_");
    bindUtility (chain.ensembleUtility, tree, "wd_ens_util_");
    bindUtility (chain.delayUtility0, tree, "wd_del_util0_");
    bindDelay (chain.delay, tree, "wd_del_dly_");
    bindEQEight (chain.delayEq, tree, "wd_del_eq_");
    bindUtility (chain.delayUtility1, tree, "wd_del_util1_");
    bindUtility (chain.delayUtility2, tree, "wd_del_util2_");
    bindPhaserFlanger (chain.flanger0, tree, "wd_pf0_");
    bindPhaserFlanger (chain.flanger1, tree, "wd_pf1_");
    bindEQEight (chain.phaserEq, tree, "wd_pf_eq_");
    bindUtility (chain.phaserUtility, tree, "wd_pf_util_");
    bindUtility (chain.trailingUtility0, tree, "wd_tr_util0_");
    bindUtility (chain.trailingUtility1, tree, "wd_tr_util1_");

    chain.trailingGainHandle = ParameterHandle (tree, "wd_tr_util0_gain");
    chain.trailingWidthHandle = ParameterHandle (tree, "wd_tr_util0_width");
}
} // namespace qfn
