#include "chains/BuzzChain.h"

#include "dsp/ModuleSupport.h"
#include "processor/MacroRange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qfn
{
namespace
{
constexpr double fallbackRate = 44100.0;
constexpr int fallbackBlockSize = 1024;
constexpr int fallbackChannels = 2;

constexpr double fadeSeconds = 0.02;
constexpr double gateSeconds = 0.05;
constexpr double silenceHoldSeconds = 0.15; // silence this long closes the gate
constexpr float silenceThreshold = 0.001f;  // linear peak, about -60 dBFS

// c2 erosion amount from FUZZ: amount = atZero + span x a^2, so 36.44 at rest (the recipe's value)
// and 100 at full travel.
constexpr float erosAmountAtZero = 36.4366455f;
constexpr float erosAmountSpan = 63.5633545f;

constexpr float dcBlockerCutoffHz = 5.0f;

// Inner erosion amount: 100 x the rectified branch level after a +2.06 dB pre-gain, limited to 0..100.
constexpr float envelopeInputGain = 1.2683f;
constexpr float envelopeScale = 100.0f;
constexpr float envelopeCeiling = 100.0f;

constexpr float presatShelfHz = 67.0f;
constexpr float presatShelfQ = 0.707f;
constexpr float levelTolerance = 0.0001f; // dB: trims and shelf gains closer than this to 0 (or to the last value) do nothing

constexpr int maxFilteredChannels = 2; // the envelope and the tone filter see the first two channels

/** Parameters of the chain itself, in the order of BuzzChain::OwnParameter. */
struct OwnParameterInfo
{
    const char* id;
    const char* name;
};

constexpr std::array<OwnParameterInfo, 8> ownParameterInfo { {
    { "bz_c0_bypass_voc", "Buzz c0 Bypass Voc" },
    { "bz_c2_bypass_redux", "Buzz c2 Bypass Redux" },
    { "bz_c2_bypass_eros", "Buzz c2 Bypass Eros" },
    { "bz_c2_bypass_sat", "Buzz c2 Bypass Sat" },
    { "bz_c3_bypass_dt", "Buzz c3 Bypass DT" },
    { "bz_c3_bypass_innerEros", "Buzz c3 Bypass InnerEros" },
    { "bz_input_trim", "Buzz Input Trim" },
    { "bz_c2_presat_sub", "Buzz c2 PreSat Sub" },
} };

constexpr auto isolateId = "bz_debug_isolate";
constexpr auto erosAmountId = "bz_c2_eros_amount";

/** A buffer over the first numChannels channels and numSamples samples of a work buffer (refers to
    its memory, allocates nothing). */
juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& work, int numChannels, int numSamples)
{
    return { work.getArrayOfWritePointers(), numChannels, numSamples };
}
} // namespace

BuzzChain::BuzzChain()
{
    fade.setCurrentAndTargetValue (0.0f);
    gate.setCurrentAndTargetValue (1.0f);
}

BuzzChain::~BuzzChain() = default;

void BuzzChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : fallbackRate;
    blockSize = (int) spec.maximumBlockSize >= 1 ? (int) spec.maximumBlockSize : fallbackBlockSize;
    preparedChannels = (int) spec.numChannels >= 1 ? (int) spec.numChannels : fallbackChannels;

    // The modules get the chain's own fallbacks, so they are sized for exactly what the chain gives them.
    const juce::dsp::ProcessSpec moduleSpec { sampleRate, (juce::uint32) blockSize, (juce::uint32) preparedChannels };

    noiseModulator.prepare (sampleRate);
    for (auto* module : std::initializer_list<qfn::Processor*> { &c0Eq, &c0Util, &redux, &c2Erosion })
        module->prepare (moduleSpec);

    // Mode before prepare(): prepare() then brings the coefficients to their targets without a glide.
    for (auto& filter : toneFilters)
    {
        filter.setMode (StateVariableFilter::bandPassUnity);
        filter.prepare (sampleRate);
    }

    for (auto* module : std::initializer_list<qfn::Processor*> { &c2Saturator, &c2Util, &c2Eq, &tube, &c3FirstEq,
                                                                  &innerErosion, &c3LastEq })
        module->prepare (moduleSpec);

    // Both times 0: each follower returns the rectified input, sample by sample.
    for (auto& follower : envFollowers)
    {
        follower.sampleRate = sampleRate;
        follower.mode = qfn::dsp::EnvelopeFollower::peak;
        follower.attackMs = 0.0f;
        follower.releaseMs = 0.0f;
        follower.updateCoefficients();
    }

    for (auto* blockers : { &c3DcBlockers, &c2DcBlockers })
    {
        for (auto& blocker : *blockers)
        {
            blocker.cutoffHz = dcBlockerCutoffHz;
            blocker.prepare (sampleRate);
        }
    }

    for (auto& shelf : presatShelves)
    {
        shelf.setMode (StateVariableFilter::lowShelf);
        shelf.setFrequencyAndQ (presatShelfHz, presatShelfQ);
        shelf.prepare (sampleRate);
    }

    for (auto* work : { &dryBuffer, &c0Buffer, &c2Buffer, &c3Buffer, &innerBuffer })
    {
        work->setSize (preparedChannels, blockSize);
        work->clear();
    }
    envelope.assign ((size_t) blockSize, 0.0f);

    fade.reset (sampleRate, fadeSeconds); // floor (0.02 x rate) steps, standing at its target
    gate.reset (sampleRate, gateSeconds); // floor (0.05 x rate) steps
    silenceLimitSamples = (int) std::min (std::floor (silenceHoldSeconds * sampleRate),
                                          (double) std::numeric_limits<int>::max() - 1.0);

    reset();
}

void BuzzChain::reset()
{
    if (preparedChannels < 1) // nothing has run yet: every state is as constructed
        return;

    noiseModulator.reset();
    for (auto* module : std::initializer_list<qfn::Processor*> { &c0Eq, &c0Util, &redux, &c2Erosion })
        module->reset();

    for (auto& filter : toneFilters)
        filter.clearState();
    toneActive = false;

    for (auto* module : std::initializer_list<qfn::Processor*> { &c2Saturator, &c2Util, &c2Eq, &tube, &c3FirstEq,
                                                                  &innerErosion, &c3LastEq })
        module->reset();

    for (auto& follower : envFollowers)
        follower.reset();
    for (auto& blocker : c3DcBlockers)
        blocker.reset();
    for (auto& shelf : presatShelves)
        shelf.clearState();
    for (auto& blocker : c2DcBlockers)
        blocker.reset();

    for (auto* work : { &dryBuffer, &c0Buffer, &c2Buffer, &c3Buffer })
        work->clear(); // skipped when already marked clear
}

void BuzzChain::applyFuzz (float fuzz, bool newToneOn, float newToneFreqHz, float newToneWidth)
{
    const auto a = std::isfinite (fuzz) ? juce::jlimit (0.0f, 1.0f, fuzz / qfn::macroMaximum) : 0.0f;
    const auto share = a * a; // the square keeps the low half of the knob subtle
    fade.setTargetValue (share);

    if (erosAmountDetector.hasMoved (fuzz))
        erosAmount.setPlain (erosAmountAtZero + erosAmountSpan * share);

    toneOn = newToneOn;
    toneFreq = newToneFreqHz;
    toneWidth = newToneWidth;
}

int BuzzChain::getIsolateSelection() const noexcept
{
    if (isolateOverride >= 0)
        return isolateOverride;
    if (isolateParameter != nullptr)
        return juce::roundToInt (isolateParameter->load (std::memory_order_relaxed));
    return 0;
}

bool BuzzChain::isSwitchedOn (OwnParameter which) const noexcept
{
    return qfn::dsp::isOn (qfn::dsp::readParameter (ownParameters[(size_t) which], 0.0f));
}

void BuzzChain::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 1 || numSamples < 1)
        return;

    applyInputTrim (buffer);

    if (getIsolateSelection() == 0 && fade.getTargetValue() <= 0.0f && ! fade.isSmoothing())
    {
        needsReset = true; // asleep: the first awake block starts from cleared states
        return;
    }

    if (preparedChannels < 1)
        return;

    if (needsReset)
    {
        reset();
        needsReset = false;
    }

    // A view of the prepared channels only (refers to the caller's memory, allocates nothing).
    juce::AudioBuffer<float> channels (buffer.getArrayOfWritePointers(), std::min (buffer.getNumChannels(), preparedChannels),
                                       numSamples);
    qfn::dsp::forEachSlice (channels, blockSize, [this] (juce::AudioBuffer<float>& slice) { processSlice (slice); });
}

void BuzzChain::applyInputTrim (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto* trim = ownParameters[inputTrim];
    if (trim == nullptr)
        return;

    const auto trimDb = trim->load (std::memory_order_relaxed);
    if (std::abs (trimDb) > levelTolerance)
        buffer.applyGain (std::pow (10.0f, trimDb / 20.0f)); // a buffer marked clear stays untouched
}

void BuzzChain::processSlice (juce::AudioBuffer<float>& slice)
{
    const auto numChannels = slice.getNumChannels();
    const auto numSamples = slice.getNumSamples();

    auto dry = viewOf (dryBuffer, numChannels, numSamples);
    auto c0 = viewOf (c0Buffer, numChannels, numSamples);
    auto c2 = viewOf (c2Buffer, numChannels, numSamples);
    auto c3 = viewOf (c3Buffer, numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        dry.copyFrom (ch, 0, slice, ch, 0, numSamples);
        for (auto* branch : { &c0, &c2, &c3 })
            branch->copyFrom (ch, 0, dry, ch, 0, numSamples);
    }

    runNoiseBranch (c0);
    runCrushBranch (c2);
    runTubeBranch (c3);

    updateSilenceGate (dry);
    sumBranches (slice, c0, c2, c3);
    applyToneFilter (slice);
    addToDry (slice, dry);
}

void BuzzChain::runNoiseBranch (juce::AudioBuffer<float>& c0)
{
    if (! isSwitchedOn (bypassVoc))
        noiseModulator.process (c0);
    c0Eq.process (c0);
    c0Util.process (c0);
}

void BuzzChain::runCrushBranch (juce::AudioBuffer<float>& c2)
{
    if (! isSwitchedOn (bypassRedux))
    {
        redux.process (c2);
        runDcBlockers (c2DcBlockers, c2); // the quantiser can leave an offset
    }
    if (! isSwitchedOn (bypassErosion))
        c2Erosion.process (c2);

    applySubShelf (c2);

    if (! isSwitchedOn (bypassSaturator))
        c2Saturator.process (c2);
    c2Util.process (c2);
    c2Eq.process (c2);
}

void BuzzChain::runTubeBranch (juce::AudioBuffer<float>& c3)
{
    if (! isSwitchedOn (bypassTube))
        tube.process (c3);
    c3FirstEq.process (c3);
    runDcBlockers (c3DcBlockers, c3); // the tube's bias shifts the operating point

    followEnvelope (c3); // also while the inner erosion is off, so its followers never fall behind

    if (! isSwitchedOn (bypassInnerErosion))
    {
        const auto numChannels = c3.getNumChannels();
        const auto numSamples = c3.getNumSamples();
        auto inner = viewOf (innerBuffer, numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            inner.copyFrom (ch, 0, c3, ch, 0, numSamples);

        innerErosion.setAmountModulation (envelope.data(), numSamples); // this block only
        innerErosion.process (inner);

        for (int ch = 0; ch < numChannels; ++ch)
            c3.addFrom (ch, 0, inner, ch, 0, numSamples);
    }

    c3LastEq.process (c3);
}

void BuzzChain::runDcBlockers (std::array<qfn::dsp::DcBlocker, 2>& blockers, juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    auto firstAlone = 0;
    if (numChannels >= 2)
    {
        // The first two channels in one loop: two independent recurrences, so the processor runs
        // them side by side instead of waiting on one channel's chain, then the other's. Local copies
        // keep the states in registers (the samples could alias the members).
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        auto leftBlocker = blockers[0];
        auto rightBlocker = blockers[1];
        for (int n = 0; n < numSamples; ++n)
        {
            left[n] = leftBlocker.processSample (left[n]);
            right[n] = rightBlocker.processSample (right[n]);
        }
        blockers[0] = leftBlocker;
        blockers[1] = rightBlocker;
        firstAlone = 2;
    }

    for (int ch = firstAlone; ch < numChannels; ++ch)
    {
        auto& blocker = blockers[(size_t) std::min (ch, 1)]; // further channels share the second
        auto* samples = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            samples[n] = blocker.processSample (samples[n]);
    }
}

void BuzzChain::applySubShelf (juce::AudioBuffer<float>& c2) noexcept
{
    const auto* sub = ownParameters[presatSub];
    if (sub == nullptr)
        return;

    const auto gainDb = sub->load (std::memory_order_relaxed);
    if (! (gainDb > levelTolerance)) // off: the shelf keeps its state
        return;

    if (std::abs (gainDb - presatLastDb) > levelTolerance)
    {
        for (auto& shelf : presatShelves)
            shelf.setGainDb (gainDb); // A = 10^(dB / 40); the coefficients glide to it
        presatLastDb = gainDb;
    }

    for (int ch = 0; ch < c2.getNumChannels(); ++ch)
        presatShelves[(size_t) std::min (ch, 1)].processBlock (c2.getWritePointer (ch), c2.getNumSamples());
}

void BuzzChain::followEnvelope (const juce::AudioBuffer<float>& c3) noexcept
{
    const auto numFollowed = std::min (c3.getNumChannels(), maxFilteredChannels);
    const auto numSamples = c3.getNumSamples();
    if (numFollowed == 2)
    {
        // Both channels on local copies of the followers: their states and modes stay in registers
        // (the samples could alias the members), and the two recurrences run side by side.
        auto left = envFollowers[0];
        auto right = envFollowers[1];
        const auto* leftSamples = c3.getReadPointer (0);
        const auto* rightSamples = c3.getReadPointer (1);
        for (int n = 0; n < numSamples; ++n)
        {
            const auto level = std::max (std::max (0.0f, left.processSample (envelopeInputGain * leftSamples[n])),
                                         right.processSample (envelopeInputGain * rightSamples[n]));
            envelope[(size_t) n] = juce::jlimit (0.0f, envelopeCeiling, envelopeScale * level);
        }
        envFollowers[0] = left;
        envFollowers[1] = right;
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        auto level = 0.0f;
        for (int ch = 0; ch < numFollowed; ++ch)
            level = std::max (level, envFollowers[(size_t) ch].processSample (envelopeInputGain * c3.getSample (ch, n)));
        envelope[(size_t) n] = juce::jlimit (0.0f, envelopeCeiling, envelopeScale * level);
    }
}

void BuzzChain::updateSilenceGate (const juce::AudioBuffer<float>& dry) noexcept
{
    const auto numSamples = dry.getNumSamples();
    auto level = 0.0f;
    for (int ch = 0; ch < dry.getNumChannels(); ++ch)
        level = std::max (level, dry.getMagnitude (ch, 0, numSamples));

    if (level < silenceThreshold)
    {
        // Saturating count: a wrapped count would reopen the gate after about 13 h of silence.
        silentSamples = silentSamples > std::numeric_limits<int>::max() - numSamples ? std::numeric_limits<int>::max()
                                                                                     : silentSamples + numSamples;
    }
    else
    {
        silentSamples = 0;
    }

    gate.setTargetValue (silentSamples > silenceLimitSamples ? 0.0f : 1.0f);
}

void BuzzChain::sumBranches (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& c0,
                             const juce::AudioBuffer<float>& c2, const juce::AudioBuffer<float>& c3) noexcept
{
    const auto numSamples = out.getNumSamples();
    if (! gate.isSmoothing())
    {
        // A settled gate: the same arithmetic with one factor, channel by channel, which vectorises.
        const auto g = gate.getTargetValue();
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            const auto* a = c2.getReadPointer (ch);
            const auto* b = c0.getReadPointer (ch);
            const auto* c = c3.getReadPointer (ch);
            auto* y = out.getWritePointer (ch);
            for (int n = 0; n < numSamples; ++n)
                y[n] = (a[n] + b[n] + c[n]) * g;
        }
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const auto g = gate.getNextValue(); // one gate step per sample frame
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.getWritePointer (ch)[n] = (c2.getSample (ch, n) + c0.getSample (ch, n) + c3.getSample (ch, n)) * g;
    }
}

void BuzzChain::applyToneFilter (juce::AudioBuffer<float>& out) noexcept
{
    const auto blend = qfn::dsp::erosionFade (toneWidth);
    if (! (toneOn && blend > 0.0f))
    {
        toneActive = false;
        return;
    }

    if (! toneActive) // each time the filter turns on it starts from silence
        for (auto& filter : toneFilters)
            filter.clearState();

    const auto q = qfn::dsp::erosionGainCompensation (toneWidth);
    // At most 0.49 x the rate: 18 kHz would sit beyond Nyquist at 32 kHz and below.
    const auto centreHz = std::min (toneFreq, (float) (StateVariableFilter::maxFrequencyRatio * sampleRate));
    const auto numSamples = out.getNumSamples();

    for (int ch = 0; ch < std::min (out.getNumChannels(), maxFilteredChannels); ++ch)
    {
        auto& filter = toneFilters[(size_t) ch];
        filter.setFrequencyAndQ (centreHz, q);
        auto* samples = out.getWritePointer (ch);

        if (blend >= 1.0f)
        {
            filter.processBlock (samples, numSamples);
        }
        else
        {
            for (int n = 0; n < numSamples; ++n)
            {
                const auto x = samples[n];
                samples[n] = x + (filter.processSample (x) - x) * blend;
            }
        }
    }

    toneActive = true;
}

void BuzzChain::addToDry (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& dry) noexcept
{
    // (1 - v) dry + v (dry + sum) = dry + v sum: the chain only adds, and v = 0 gives the input exactly.
    const auto numSamples = out.getNumSamples();
    if (! fade.isSmoothing())
    {
        // A settled fade: the same arithmetic with one v, channel by channel, which vectorises.
        const auto v = fade.getTargetValue();
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            const auto* x = dry.getReadPointer (ch);
            auto* y = out.getWritePointer (ch);
            for (int n = 0; n < numSamples; ++n)
                y[n] = (1.0f - v) * x[n] + v * (y[n] + x[n]);
        }
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const auto v = fade.getNextValue(); // one fade step per sample frame
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            const auto x = dry.getSample (ch, n);
            auto& y = out.getWritePointer (ch)[n];
            y = (1.0f - v) * x + v * (y + x);
        }
    }
}

//==============================================================================
void addBuzzChainParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    using namespace qfn::dsp;
    namespace prefix = qfn::buzzPrefix;
    addNoiseModulatorParameters (layout, prefix::noiseModulator);
    addEQEightParameters (layout, prefix::c0Eq);
    addUtilityParameters (layout, prefix::c0Util);
    addReduxParameters (layout, prefix::redux);
    addErosionParameters (layout, prefix::c2Erosion);
    addSaturatorParameters (layout, prefix::c2Saturator);
    addUtilityParameters (layout, prefix::c2Util);
    addEQEightParameters (layout, prefix::c2Eq);
    addDynamicTubeParameters (layout, prefix::tube);
    addEQEightParameters (layout, prefix::c3FirstEq);
    addErosionParameters (layout, prefix::innerErosion);
    addEQEightParameters (layout, prefix::c3LastEq);

    auto id = [] (size_t index) { return juce::ParameterID { ownParameterInfo[index].id, 1 }; };
    auto name = [] (size_t index) { return juce::String (ownParameterInfo[index].name); };
    const auto decibels = juce::AudioParameterFloatAttributes().withLabel ("dB");
    using Bool = juce::AudioParameterBool;
    using Float = juce::AudioParameterFloat;
    using Range = juce::NormalisableRange<float>;

    // The noise modulator is switched off by default; every other module runs.
    layout.add (std::make_unique<Bool> (id (0), name (0), true),
                std::make_unique<Bool> (id (1), name (1), false),
                std::make_unique<Bool> (id (2), name (2), false),
                std::make_unique<Bool> (id (3), name (3), false),
                std::make_unique<Bool> (id (4), name (4), false),
                std::make_unique<Bool> (id (5), name (5), false),
                std::make_unique<Float> (id (6), name (6), Range { -36.0f, 12.0f, 0.1f }, 0.0f, decibels),
                std::make_unique<Float> (id (7), name (7), Range { 0.0f, 24.0f, 0.1f }, 0.0f, decibels));
}

void bindBuzzChain (BuzzChain& chain, juce::AudioProcessorValueTreeState& tree)
{
    for (size_t i = 0; i < ownParameterInfo.size(); ++i)
        chain.ownParameters[i] = tree.getRawParameterValue (ownParameterInfo[i].id);
    chain.isolateParameter = tree.getRawParameterValue (isolateId);
    chain.erosAmount = ParameterHandle (tree, erosAmountId);

    using namespace qfn::dsp;
    namespace prefix = qfn::buzzPrefix;
    bindNoiseModulator (chain.noiseModulator, tree, prefix::noiseModulator);
    bindEQEight (chain.c0Eq, tree, prefix::c0Eq);
    bindUtility (chain.c0Util, tree, prefix::c0Util);
    bindRedux (chain.redux, tree, prefix::redux);
    bindErosion (chain.c2Erosion, tree, prefix::c2Erosion);
    bindSaturator (chain.c2Saturator, tree, prefix::c2Saturator);
    bindUtility (chain.c2Util, tree, prefix::c2Util);
    bindEQEight (chain.c2Eq, tree, prefix::c2Eq);
    bindDynamicTube (chain.tube, tree, prefix::tube);
    bindEQEight (chain.c3FirstEq, tree, prefix::c3FirstEq);
    bindErosion (chain.innerErosion, tree, prefix::innerErosion);
    bindEQEight (chain.c3LastEq, tree, prefix::c3LastEq);
}
} // namespace qfn
