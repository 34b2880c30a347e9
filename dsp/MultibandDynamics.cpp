/*
 * Registers, binds and runs a three-band dynamics processor. updateParameters turns the bound
 * atomic values into crossover cutoffs, per-band gain curves, follower coefficients and gains, and
 * it runs again at the start of every process and keepWarm call. Each chunk is handled by
 * processLanes, which splits each channel into low, mid and high bands held as the first three
 * lanes of a Float4, detects each band's level and applies the above and below curves. It then
 * soft-clips, weights and sums the bands into the buffer. prepare must come first: it sizes the
 * oversampler and the look-ahead rings, sets every splitter and follower to the processing rate,
 * and resets all state. Filter and follower states are copied into local lane structures for each
 * chunk and written back at its end, so the member objects carry state from one chunk to the next.
 */
#include "dsp/MultibandDynamics.h"

#include "dsp/CrossoverSplitKernel.h"
#include "dsp/ModuleSupport.h"
#include "dsp/MultibandGainKernel.h"
#include "dsp/VectorPath.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qfn::dsp
{
namespace
{
// Used wherever a rate that is not positive arrives: in setCutoff, in ThreeBandSplitter::prepare
// and as sanitisedSpec's fallback in prepare.
constexpr double fallbackSampleRate = 44100.0;
constexpr double maxDesignFraction = 0.49;     // crossover frequencies stay below 0.49 x the processing rate
constexpr float crossHighSpacing = 1.05f;      // the high split sits at least 5 % above the low split
// The knee width in dB that every gain curve gets while the soft-knee switch is on; with it off
// the knee is 0 and the curves bend sharply at their thresholds.
constexpr float softKneeDb = 6.0f;
constexpr float followerTimeFactor = 0.4343f;  // time parameter (ms) -> follower time constant (ms)
constexpr float levelFloor = 1.0e-9f;          // -180 dB: the detector floor

// Indexed by band in the order low, mid, high; the parameter layout and the binding both build IDs
// from this table, so the two must stay in the same order.
const char* const bandPrefixes[] = { "low_", "mid_", "high_" };
// Display words for the same bands, used only in parameter names such as "Mid Attack".
const char* const bandWords[] = { "Low", "Mid", "High" };

// Per-band defaults for the parameters whose defaults differ between bands; input gain and below
// ratio share one default across all bands.
struct BandDefaults
{
    float belowThr, aboveThr, aboveRatio, attack, release, outputDb;
};

// Read by band index in addMultibandDynamicsParameters, so the rows follow the order of
// bandPrefixes.
constexpr BandDefaults bandDefaults[] = {
    //  belowThr  aboveThr  aboveRatio  attack  release  outputDb
    { -40.8f, -33.8f, 66.7f, 47.8f, 282.0f, 10.3f },
    { -41.8f, -30.2f, 66.7f, 22.4f, 282.0f, 5.7f },
    { -40.8f, -35.5f, 1000.0f, 13.5f, 132.0f, 10.3f },
};

// Doubles from 1 until it reaches n, so n = 67 gives 128, and any n of 1 or less gives 1.
int smallestPowerOfTwoAtLeast (int n)
{
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}
} // namespace

//==============================================================================
void addMultibandDynamicsParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using juce::NormalisableRange;
    // Every ID is the module prefix plus the local ID, at parameter version 1, so several
    // instances with different prefixes can share one layout.
    auto addFloat = [&] (const juce::String& id, const juce::String& name, NormalisableRange<float> range, float defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + id, 1 }, name, range, defaultValue));
    };
    auto addBool = [&] (const juce::String& id, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { prefix + id, 1 }, name, defaultValue));
    };

    addFloat ("output", "Output", { -24.0f, 24.0f, 0.1f }, 0.0f);
    // The fourth range value is a skew; below 1 it gives more of the control's travel to the low
    // end, which suits times and frequencies.
    addFloat ("time", "Time", { 10.0f, 1000.0f, 0.1f, 0.5f }, 100.0f);
    addFloat ("amount", "Amount", { 0.0f, 100.0f, 0.1f }, 100.0f);
    // Choice index 1, "RMS", is the default; updateParameters treats index 1 as RMS detection and
    // any other index as peak.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { prefix + "detection", 1 }, "RMS",
                                                              juce::StringArray { "Peak", "RMS" }, 1));
    addBool ("softKnee", "Soft Knee", true);
    // The split frequencies may cross in this range; updateParameters then moves the high split up
    // so that it stays above the low one.
    addFloat ("crossLow", "Low Split Freq", { 20.0f, 20000.0f, 0.1f, 0.3f }, 88.3f);
    addFloat ("crossHigh", "High Split Freq", { 20.0f, 20000.0f, 0.1f, 0.3f }, 2500.0f);
    addBool ("scEnable", "External", false);
    addFloat ("scMix", "SC Mix", { 0.0f, 100.0f, 0.1f }, 100.0f);
    addFloat ("scGain", "SC Gain", { -24.0f, 24.0f, 0.1f }, 0.0f);

    // Three bands, each with its own set of IDs, such as "low_attack" and "high_release".
    for (int band = 0; band < 3; ++band)
    {
        const juce::String bandPrefix (bandPrefixes[band]);
        const juce::String word = juce::String (bandWords[band]) + " ";
        const auto& d = bandDefaults[band];

        addBool (bandPrefix + "enable", word + "Activator", true);
        addBool (bandPrefix + "solo", word + "Solo", false);
        // Input gain shares a default of 5.2 dB across all bands, where most other band parameters
        // take theirs from bandDefaults.
        addFloat (bandPrefix + "inputDb", word + "Input", { -24.0f, 24.0f, 0.1f }, 5.2f);
        addFloat (bandPrefix + "belowThr", word + "Below Threshold", { -60.0f, 6.0f, 0.1f }, d.belowThr);
        addFloat (bandPrefix + "belowRatio", word + "Below Ratio", { 0.1f, 1000.0f, 0.01f, 0.5f }, 4.17f);
        addFloat (bandPrefix + "aboveThr", word + "Above Threshold", { -60.0f, 6.0f, 0.1f }, d.aboveThr);
        addFloat (bandPrefix + "aboveRatio", word + "Above Ratio", { 0.1f, 1000.0f, 0.01f, 0.5f }, d.aboveRatio);
        addFloat (bandPrefix + "attack", word + "Attack", { 0.1f, 300.0f, 0.01f, 0.3f }, d.attack);
        addFloat (bandPrefix + "release", word + "Release", { 1.0f, 3000.0f, 0.1f, 0.3f }, d.release);
        addFloat (bandPrefix + "outputDb", word + "Output", { -24.0f, 24.0f, 0.1f }, d.outputDb);
    }
}

// Stores raw atomic pointers for the audio thread. getRawParameterValue gives nullptr for an ID
// the tree lacks, and readParameter then returns the module's fallback.
void bindMultibandDynamics (MultibandDynamics& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    auto pointer = [&] (const juce::String& localId) { return state.getRawParameterValue (prefix + localId); };

    module.outputParameter = pointer ("output");
    module.timeParameter = pointer ("time");
    module.amountParameter = pointer ("amount");
    module.detectionParameter = pointer ("detection");
    module.softKneeParameter = pointer ("softKnee");
    module.crossLowParameter = pointer ("crossLow");
    module.crossHighParameter = pointer ("crossHigh");
    module.scEnableParameter = pointer ("scEnable");
    module.scMixParameter = pointer ("scMix");
    module.scGainParameter = pointer ("scGain");

    // Uses the same band prefixes as the layout, so each band's pointers match the IDs that were
    // registered.
    for (int band = 0; band < MultibandDynamics::numBands; ++band)
    {
        const juce::String bandPrefix (bandPrefixes[band]);
        auto& p = module.bandParameters[(size_t) band];
        p.enable = pointer (bandPrefix + "enable");
        p.solo = pointer (bandPrefix + "solo");
        p.inputDb = pointer (bandPrefix + "inputDb");
        p.outputDb = pointer (bandPrefix + "outputDb");
        p.belowThr = pointer (bandPrefix + "belowThr");
        p.belowRatio = pointer (bandPrefix + "belowRatio");
        p.aboveThr = pointer (bandPrefix + "aboveThr");
        p.aboveRatio = pointer (bandPrefix + "aboveRatio");
        p.attack = pointer (bandPrefix + "attack");
        p.release = pointer (bandPrefix + "release");
    }
}

//==============================================================================
void MultibandDynamics::CrossoverSection::setCutoff (double rate, float cutoffHz) noexcept
{
    // The cutoff is held below 0.49 of the rate. At 32000 Hz a request for 20000 Hz becomes 15680
    // Hz, which keeps the tan pre-warp finite: tan (0.49 pi) is about 31.8.
    sampleRate = rate > 0.0 ? rate : fallbackSampleRate;
    cutoff = std::min (cutoffHz, (float) (maxDesignFraction * sampleRate));

    // Bilinear pre-warp g = tan (pi fc / fs); h = 1 / (1 + g k + g^2) resolves the TPT loop.
    g = (float) std::tan ((double) cutoff * juce::MathConstants<double>::pi / sampleRate);
    // Worked in double and then stored as float, so the reciprocal loses no precision when g is
    // large near the upper cutoff limit.
    h = (float) (1.0 / (1.0 + (double) (g * k) + (double) (g * g)));
}

// Designs the sections for the new rate first and then zeroes their states, so no old state meets
// new coefficients.
void MultibandDynamics::ThreeBandSplitter::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : fallbackSampleRate;
    design();
    clear();
}

// phaseMatch takes the high split's frequency, so it is always redesigned together with highSplit
// whenever that split moves.
void MultibandDynamics::ThreeBandSplitter::design() noexcept
{
    lowSplit.setCutoff (sampleRate, lowFrequency);
    highSplit.setCutoff (sampleRate, highFrequency);
    phaseMatch.setCutoff (sampleRate, highFrequency);
}

// Zeroes the states only; the coefficients from the last design stay as they are.
void MultibandDynamics::ThreeBandSplitter::clear() noexcept
{
    lowSplit.clear();
    highSplit.clear();
    phaseMatch.clear();
}

// A ratio parameter of 4 gives ratio 4 and slope 0.75. A parameter of 0.25 counts as inverted,
// which gives the same slope with the opposite sign. A parameter of exactly 1 gives slope 0, a
// flat curve that processLanes can leave out.
void MultibandDynamics::BandGainComputer::set (float thresholdDb, float ratioParameter, float kneeDb, bool above) noexcept
{
    threshold = thresholdDb;
    const bool inverted = ratioParameter < 1.0f; // a ratio below 1 expands instead of compressing
    // The max keeps ratio at 1 or above, so slope stays between 0 and 1 for any positive
    // parameter.
    ratio = std::max (1.0f, inverted ? 1.0f / ratioParameter : ratioParameter);
    slope = 1.0f - 1.0f / ratio;
    knee = kneeDb;
    halfKnee = knee * 0.5f;
    // With no knee, inverseTwiceKnee is 0 and halfKnee is 0, so reductionDb falls straight to its
    // linear-or-zero branches.
    inverseTwiceKnee = knee > 0.0f ? 1.0f / (2.0f * knee) : 0.0f;
    measuresAbove = above;
    // Above the threshold: compress down (cut) or expand up (boost).
    // Below it: compress up (boost) or expand down (cut).
    if (above)
        sign = inverted ? 1.0f : -1.0f;
    else
        sign = inverted ? -1.0f : 1.0f;
}

// Allocates the ring, so this belongs in prepare and not in the processing path.
void MultibandDynamics::LookAheadDelay::prepare (int delayInSamples)
{
    delaySamples = std::max (0, delayInSamples);
    // The size is a power of two of at least delay + 1 and never below 4, so masking with size - 1
    // wraps indices. A delay of 66 gives 67, so the size is 128 and the mask is 127.
    ring.assign ((size_t) std::max (4, smallestPowerOfTwoAtLeast (delaySamples + 1)), broadcast (0.0f));
    mask = (int) ring.size() - 1;
    writeIndex = 0;
}

void MultibandDynamics::LookAheadDelay::clear() noexcept
{
    std::fill (ring.begin(), ring.end(), broadcast (0.0f));
    writeIndex = 0;
}

// Writes first, then reads delaySamples behind, so a delay of 0 returns the same frame. With
// writeIndex 3 and a delay of 66, the read index is (3 - 66) & 127 = 65, the slot written 66
// pushes earlier.
Float4 MultibandDynamics::LookAheadDelay::push (Float4 frame) noexcept
{
    ring[(size_t) writeIndex] = frame;
    const auto delayed = ring[(size_t) ((writeIndex - delaySamples) & mask)];
    writeIndex = (writeIndex + 1) & mask;
    return delayed;
}

//==============================================================================
MultibandDynamics::MultibandDynamics() = default;
MultibandDynamics::~MultibandDynamics() = default;

// The sanitised rate and block size feed everything below, but the oversampler takes the channel
// count straight from the spec.
void MultibandDynamics::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto safe = sanitisedSpec (spec, fallbackSampleRate);
    sampleRate = safe.sampleRate;
    const auto maxBlockSize = (int) safe.maximumBlockSize;
    oversampler.prepare (oversamplingEnabled ? 1 : 0, (int) spec.numChannels, maxBlockSize);

    // The detectors, splitters and look-ahead all run at the oversampled rate, so every time and
    // frequency is designed against processingRate.
    const auto factor = oversampler.getFactor();
    const auto processingRate = sampleRate * factor;

    for (auto& splitter : splitters)
        splitter.prepare (processingRate);

    // Rounded to the nearest sample: 1.5 ms at 44100 Hz gives 66.15 + 0.5, which truncates to 66.
    latencySamples = (int) ((float) (lookAheadMs * processingRate * 0.001) + 0.5f);
    // run cuts its work into pieces of at most this many samples; it never drops below 1024 even
    // for tiny host blocks.
    workLength = std::max (1024, maxBlockSize * factor);

    // Each look-ahead ring is resized here, so its delay always matches the reported latency.
    for (auto& delay : lookAheads)
        delay.prepare (latencySamples);

    // Each follower gets the processing rate before its coefficients are recomputed;
    // updateParameters later recomputes them again with the parameter times.
    for (auto& path : followers)
        for (auto& follower : path)
        {
            follower.sampleRate = processingRate;
            follower.updateCoefficients();
        }


    // Ends by clearing every filter, follower, delay and the oversampler, so a new rate starts
    // from silence.
    reset();
}

// Clears state but keeps the current designs and ring sizes, so it is fit for a transport restart
// without a new prepare.
void MultibandDynamics::reset()
{
    for (auto& splitter : splitters)
        splitter.clear();

    for (auto& path : followers)
        for (auto& follower : path)
            follower.reset();

    for (auto& delay : lookAheads)
        delay.clear();

    oversampler.reset();
}

// Reads every parameter with relaxed loads once per call; an unbound parameter falls back to the
// constant given here.
void MultibandDynamics::updateParameters() noexcept
{
    const auto outputDb = readParameter (outputParameter, 0.0f);
    const auto time = readParameter (timeParameter, 100.0f);
    const auto amountPercent = readParameter (amountParameter, 100.0f);
    const auto detection = toIndex (readParameter (detectionParameter, 0.0f));
    // The soft knee is on when the parameter is unbound.
    const auto softKnee = softKneeParameter != nullptr ? isOn (softKneeParameter->load (std::memory_order_relaxed)) : true;
    const auto crossLow = readParameter (crossLowParameter, 250.0f);
    const auto crossHigh = readParameter (crossHighParameter, 2500.0f);
    // "scEnable", "scMix" and "scGain" are bound for the owner's recipes but shape nothing here.

    outputGain = decibelsToGain (outputDb);

    const auto lowHz = crossLow;
    // Keeps the high split at least 5 % above the low one: a low split of 3000 Hz with a high
    // split of 2500 Hz gives 3150 Hz.
    const auto highHz = std::max (crossHigh, crossHighSpacing * lowHz);
    for (auto& splitter : splitters)
    {
        splitter.lowFrequency = lowHz;
        splitter.highFrequency = highHz;
        splitter.design(); // states run on, so moving split points need no reset
    }

    rmsDetection = detection == 1;
    const auto knee = softKnee ? softKneeDb : 0.0f;
    // The time parameter scales every band's attack and release: 100 gives 1.0 and 10 gives 0.1,
    // clamped to the range 0.05..10.
    const auto timeScale = juce::jlimit (0.05f, 10.0f, time * 0.01f);
    // Amount becomes a 0..1 wet fraction; below 1, processLanes blends the delayed dry bands back
    // in.
    amount = juce::jlimit (0.0f, 1.0f, amountPercent * 0.01f);

    // If any band is soloed, only soloed bands are active, whatever their enable switches say.
    bool anySolo = false;
    for (const auto& p : bandParameters)
        anySolo = anySolo || isOn (readParameter (p.solo, 0.0f));

    for (int band = 0; band < numBands; ++band)
    {
        const auto& p = bandParameters[(size_t) band];
        const auto enabled = isOn (readParameter (p.enable, 0.0f));
        const auto soloed = isOn (readParameter (p.solo, 0.0f));
        // Stored as 1 or 0 so it can multiply straight into the band's wet gain.
        bandActive[(size_t) band] = (anySolo ? soloed : enabled) ? 1.0f : 0.0f;

        bandInputGain[(size_t) band] = decibelsToGain (readParameter (p.inputDb, 0.0f));
        bandOutputGain[(size_t) band] = decibelsToGain (readParameter (p.outputDb, 0.0f));

        const auto aboveRatio = readParameter (p.aboveRatio, 1.0f);
        const auto belowRatio = readParameter (p.belowRatio, 1.0f);
        const auto attackMs = readParameter (p.attack, 10.0f);
        const auto releaseMs = readParameter (p.release, 100.0f);

        auto& above = aboveComputers[(size_t) band];
        auto& below = belowComputers[(size_t) band];
        // Both curves of a band share the same knee; the last argument picks which side of the
        // threshold each one measures.
        above.set (readParameter (p.aboveThr, -12.0f), aboveRatio, knee, true);
        below.set (readParameter (p.belowThr, -36.0f), belowRatio, knee, false);

        // Each channel path has its own followers, all given the same mode and times.
        for (auto& path : followers)
        {
            auto& follower = path[(size_t) band];
            follower.mode = rmsDetection ? 1 : 0;
            // At the default time of 100, a 47.8 ms attack becomes 47.8 x 1 x 0.4343, about 20.76
            // ms for the follower.
            follower.attackMs = std::max (0.0f, attackMs * timeScale * followerTimeFactor);
            follower.releaseMs = std::max (0.0f, releaseMs * timeScale * followerTimeFactor);
            follower.updateCoefficients();
        }
    }
}

// The sidechain buffer is accepted but not read, so this behaves exactly like the plain process
// call.
void MultibandDynamics::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* sidechain)
{
    juce::ignoreUnused (sidechain);
    process (buffer);
}

void MultibandDynamics::process (juce::AudioBuffer<float>& buffer)
{
    updateParameters();
    run (buffer, false);
}

// Advances filters, delays and detectors and writes only the dry, delayed sum, so the state stays
// current while the wet path is unused.
void MultibandDynamics::keepWarm (juce::AudioBuffer<float>& buffer) noexcept
{
    updateParameters();
    run (buffer, true);
}

// Does nothing for a buffer without channels or samples, or while workLength is 0; only the first
// two channels are processed.
void MultibandDynamics::run (juce::AudioBuffer<float>& buffer, bool warmOnly) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0 || workLength == 0)
        return;

    // Cuts the audio into pieces of at most workLength samples; a null right pointer stays null
    // for every piece.
    const auto processChunks = [this, warmOnly] (float* left, float* right, int length)
    {
        for (int start = 0; start < length; start += workLength)
            runChunk (left + start, right != nullptr ? right + start : nullptr, std::min (workLength, length - start), warmOnly);
    };

    // Without oversampling, the host buffer's own channel memory is processed in place.
    if (! oversampler.isActive())
    {
        processChunks (buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr, numSamples);
        return;
    }

    // The oversampler is sized for the prepared host block; anything longer goes in slices.
    oversampler.processInSlices (buffer, numPaths, [&] (juce::dsp::AudioBlock<float> upsampled)
    {
        // The upsampled block's first one or two channels go through the same chunking as
        // host-rate audio.
        processChunks (upsampled.getChannelPointer (0), upsampled.getNumChannels() > 1 ? upsampled.getChannelPointer (1) : nullptr,
                       (int) upsampled.getNumSamples());
    });
}

namespace
{
/** A crossover stage per lane from four sections' coefficients, with the given states. */
template <typename Section>
crossoverSplit::Stage stageLanes (const Section& a, const Section& b, const Section& c, const Section& d, Float4 state1, Float4 state2) noexcept
{
    // Lane i takes the i-th section's coefficients; the second vector holds g + k per lane, which
    // the split kernel uses.
    return { Float4 { a.g, b.g, c.g, d.g }, Float4 { a.g + a.k, b.g + b.k, c.g + c.k, d.g + d.k }, Float4 { a.h, b.h, c.h, d.h },
             state1, state2 };
}

/** One band gain computer per lane (the fourth lane: slope 0, no gain change). */
struct ComputerLanes
{
    // Each field is one value per lane, in the order low, mid, high and then the idle lane.
    Float4 threshold, slope, halfKnee, inverseTwiceKnee, sign;

    /** The static curve for `over` dB beyond the threshold: linear above the knee, 0 below it, and
        the quadratic knee (over + knee / 2)^2 / (2 knee) x slope in between. */
    Float4 reductionDb (Float4 over) const noexcept
    {
        // With knee 6, halfKnee 3 and slope 0.75: over = 5 gives 3.75 dB, over = 0 gives 3^2 / 12
        // x 0.75 = 0.5625 dB, and over = -4 gives 0.
        const auto intoKnee = over + halfKnee;
        const auto inKnee = intoKnee * intoKnee * inverseTwiceKnee * slope;
        return select (over >= halfKnee, over * slope, select (over <= -halfKnee, broadcast (0.0f), inKnee));
    }
};

template <typename Computer>
ComputerLanes computerLanes (const Computer& low, const Computer& mid, const Computer& high) noexcept
{
    // The fourth lane is all zero, so its reduction is always 0 dB.
    return { Float4 { low.threshold, mid.threshold, high.threshold, 0.0f }, Float4 { low.slope, mid.slope, high.slope, 0.0f },
             Float4 { low.halfKnee, mid.halfKnee, high.halfKnee, 0.0f },
             Float4 { low.inverseTwiceKnee, mid.inverseTwiceKnee, high.inverseTwiceKnee, 0.0f },
             Float4 { low.sign, mid.sign, high.sign, 0.0f } };
}

/** One channel's three band followers as lanes (the fourth idle). */
struct FollowerLanes
{
    // Copies of one channel's follower coefficients and state, so the per-sample loop stays in
    // registers.
    Float4 attackCoeff, releaseCoeff, attackGain, releaseGain, state;

    // The idle fourth lane gets gains of 1, coefficients of 0 and a state of 0; only the state of
    // the active mode is loaded.
    FollowerLanes (const std::array<EnvelopeFollower, 3>& f, bool meanSquare) noexcept
        : attackCoeff { f[0].attackCoeff, f[1].attackCoeff, f[2].attackCoeff, 0.0f },
          releaseCoeff { f[0].releaseCoeff, f[1].releaseCoeff, f[2].releaseCoeff, 0.0f },
          attackGain { f[0].attackGain, f[1].attackGain, f[2].attackGain, 1.0f },
          releaseGain { f[0].releaseGain, f[1].releaseGain, f[2].releaseGain, 1.0f },
          state (meanSquare ? Float4 { f[0].meanSquareState, f[1].meanSquareState, f[2].meanSquareState, 0.0f }
                            : Float4 { f[0].peakState, f[1].peakState, f[2].peakState, 0.0f })
    {
    }

    // Writes back only the active mode's state; the other mode's state in the followers is left as
    // it was.
    void store (std::array<EnvelopeFollower, 3>& f, bool meanSquare) const noexcept
    {
        for (size_t band = 0; band < 3; ++band)
            (meanSquare ? f[band].meanSquareState : f[band].peakState) = state[band];
    }

    /** EnvelopeFollower::processSample on each lane: the attack pair while the level rises above the
        state, else (equal included) the release pair; mean-square mode returns the root. */
    template <bool meanSquare>
    Float4 process (Float4 x) noexcept
    {
        // Mean-square mode squares the input, peak mode takes its magnitude; both are then
        // smoothed the same way.
        const auto level = meanSquare ? x * x : absLanes (x);
        const auto rising = state < level;
        // Picks the attack or release pair per lane, so bands can be rising and falling within the
        // same step.
        state = level * select (rising, attackGain, releaseGain) + state * select (rising, attackCoeff, releaseCoeff);
        if constexpr (meanSquare)
            return sqrtLanes (maxLanes (broadcast (0.0f), state));
        else
            return state;
    }
};

/** ((0 + low) + mid) + high: the three bands summed in the order the scalar loops added them. */
float sumOfBands (Float4 lanes) noexcept { return ((0.0f + lanes[0]) + lanes[1]) + lanes[2]; }
} // namespace

namespace crossoverSplit
{
namespace
{
// An empty tag type that selects the baseline instantiation of runEither.
struct BaselineBuild
{
};
} // namespace

// The portable split path, taken when the AVX2/FMA path is not active.
void runBaseline (Splitter& splitter, const float* left, const float* right, Lanes* leftFrames, Lanes* rightFrames,
                  int numSamples) noexcept
{
    runEither<BaselineBuild> (splitter, left, right, leftFrames, rightFrames, numSamples);
}
} // namespace crossoverSplit

// The wide kernel packs two frames into eight lanes, so lane % 4 picks the band. Lanes 3 and 7 get
// zeros: slope 0 and an input gain of 0.
void MultibandDynamics::fillWideSettings (multibandGain::Settings& settings, bool aboveCurveFlat, bool belowCurveFlat) const noexcept
{
    const auto fillCurve = [] (multibandGain::Curve& curve, const std::array<BandGainComputer, numBands>& computers)
    {
        for (int lane = 0; lane < 8; ++lane)
        {
            const auto band = lane % 4;
            const auto used = band < numBands;
            const auto& c = computers[(size_t) std::min (band, numBands - 1)];
            curve.threshold[lane] = used ? c.threshold : 0.0f; // the idle band: slope 0, no gain change
            curve.slope[lane] = used ? c.slope : 0.0f;
            curve.halfKnee[lane] = used ? c.halfKnee : 0.0f;
            curve.inverseTwiceKnee[lane] = used ? c.inverseTwiceKnee : 0.0f;
            curve.sign[lane] = used ? c.sign : 0.0f;
        }
    };
    fillCurve (settings.above, aboveComputers);
    fillCurve (settings.below, belowComputers);
    for (int lane = 0; lane < 8; ++lane)
        settings.inputGain[lane] = lane % 4 < numBands ? bandInputGain[(size_t) (lane % 4)] : 0.0f;
    // A flat curve is switched off in the wide kernel too, matching the scalar path's choice.
    settings.withAbove = ! aboveCurveFlat;
    settings.withBelow = ! belowCurveFlat;
    settings.levelFloor = levelFloor;
    settings.decibelsPerOctave = decibelsPerOctave;
    settings.octavesPerDecibel = octavesPerDecibel;
    settings.softClipDrive = softClipDrive;
}

// Runs one chunk with full processing, never in warm-only mode.
void MultibandDynamics::processChunk (float* left, float* right, int numSamples) noexcept
{
    runChunk (left, right, numSamples, false);
}

// Picks one of the compiled processLanes variants so that no mode tests run inside the sample
// loops.
void MultibandDynamics::runChunk (float* left, float* right, int numSamples, bool warmOnly) noexcept
{
    using Kernel = void (MultibandDynamics::*) (float*, float*, int) noexcept;
    // Indexed by meanSquare x 4 + blend x 2 + stereo: RMS detection at full amount in stereo gives
    // 4 + 0 + 1 = 5, processLanes<true, false, true>.
    static constexpr Kernel kernels[] = {
        &MultibandDynamics::processLanes<false, false, false>, &MultibandDynamics::processLanes<false, false, true>,
        &MultibandDynamics::processLanes<false, true, false>,  &MultibandDynamics::processLanes<false, true, true>,
        &MultibandDynamics::processLanes<true, false, false>,  &MultibandDynamics::processLanes<true, false, true>,
        &MultibandDynamics::processLanes<true, true, false>,   &MultibandDynamics::processLanes<true, true, true>,
    };
    // Warm-only variants always take the blend form and are indexed by meanSquare x 2 + stereo.
    static constexpr Kernel warmKernels[] = {
        &MultibandDynamics::processLanes<false, true, false, true>, &MultibandDynamics::processLanes<false, true, true, true>,
        &MultibandDynamics::processLanes<true, true, false, true>,  &MultibandDynamics::processLanes<true, true, true, true>,
    };

    // updateParameters gives every follower the same mode, so the first one stands for all of
    // them.
    const bool meanSquare = followers[0][0].mode == EnvelopeFollower::meanSquare;
    // At an amount of exactly 1 the dry sum is skipped entirely.
    const bool blend = amount < 1.0f;
    const bool stereo = right != nullptr;
    // Clamped to workLength, so a caller passing more than that has only the first workLength
    // samples processed.
    const auto length = std::min (numSamples, workLength);
    if (warmOnly)
        (this->*warmKernels[(meanSquare ? 2 : 0) + (stereo ? 1 : 0)]) (left, right, length);
    else
        (this->*kernels[(meanSquare ? 4 : 0) + (blend ? 2 : 0) + (stereo ? 1 : 0)]) (left, right, length);
}

// The template flags pick detection mode, dry blend, a second channel and warm-only output at
// compile time.
template <bool meanSquare, bool blend, bool stereo, bool warmOnly>
void MultibandDynamics::processLanes (float* left, float* right, int numSamples) noexcept
{
    constexpr int paths = stereo ? 2 : 1;
    // Holds both output pointers; with mono input the right entry is null and is never written,
    // because paths is 1.
    float* const io[numPaths] = { left, right };

    // Split: both channels go through together (see CrossoverSplitKernel.h). Without a right path
    // its lanes run on silence and are not stored back.
    auto& l = splitters[0];
    auto& r = splitters[1];
    crossoverSplit::Splitter split;
    // Lanes 0 and 1 carry the left and right low-split states; lanes 2 and 3 repeat the
    // coefficients and run from zero state, and that state is never stored back.
    split.lowFirst = stageLanes (l.lowSplit, r.lowSplit, l.lowSplit, r.lowSplit, Float4 { l.lowSplit.s1, r.lowSplit.s1, 0.0f, 0.0f },
                                 Float4 { l.lowSplit.s2, r.lowSplit.s2, 0.0f, 0.0f });
    split.lowSecond = stageLanes (l.lowSplit, r.lowSplit, l.lowSplit, r.lowSplit, Float4 { l.lowSplit.t1, r.lowSplit.t1, 0.0f, 0.0f },
                                  Float4 { l.lowSplit.t2, r.lowSplit.t2, 0.0f, 0.0f });
    // In the high first stage, lanes 2 and 3 carry the phaseMatch sections, so those sections
    // advance alongside the high split.
    split.highFirst = stageLanes (l.highSplit, r.highSplit, l.phaseMatch, r.phaseMatch,
                                  Float4 { l.highSplit.s1, r.highSplit.s1, l.phaseMatch.s1, r.phaseMatch.s1 },
                                  Float4 { l.highSplit.s2, r.highSplit.s2, l.phaseMatch.s2, r.phaseMatch.s2 });
    split.highSecond = stageLanes (l.highSplit, r.highSplit, l.highSplit, r.highSplit, Float4 { l.highSplit.t1, r.highSplit.t1, 0.0f, 0.0f },
                                   Float4 { l.highSplit.t2, r.highSplit.t2, 0.0f, 0.0f });
    split.lowK = Float4 { l.lowSplit.k, r.lowSplit.k, l.lowSplit.k, r.lowSplit.k };
    split.highK = Float4 { l.highSplit.k, r.highSplit.k, l.phaseMatch.k, r.phaseMatch.k };
    const auto fusedSplit = VectorPath::active() == VectorPath::avx2Fma;

    // The bands are the lanes from here on: detectors, gain computers, clip and band gains.
    FollowerLanes detectors[numPaths] { { followers[0], meanSquare }, { followers[1], meanSquare } };
    const auto above = computerLanes (aboveComputers[0], aboveComputers[1], aboveComputers[2]);
    const auto below = computerLanes (belowComputers[0], belowComputers[1], belowComputers[2]);
    const Float4 inputGain { bandInputGain[0], bandInputGain[1], bandInputGain[2], 0.0f };
    // Folds the solo/enable switch, band output gain and amount into one weight per band; the idle
    // lane weighs 0.
    const Float4 wetGain { bandActive[0] * bandOutputGain[0] * amount, bandActive[1] * bandOutputGain[1] * amount,
                           bandActive[2] * bandOutputGain[2] * amount, 0.0f };
    // A linear blend: at an amount of 0.6 the wet bands are weighted 0.6 and the dry sum 0.4.
    const auto dryGain = 1.0f - amount;
    // A curve counts as flat when every band's slope is 0, which happens when all its ratio
    // parameters are exactly 1.
    const bool aboveCurveFlat = aboveComputers[0].slope == 0.0f && aboveComputers[1].slope == 0.0f && aboveComputers[2].slope == 0.0f;
    const bool belowCurveFlat = belowComputers[0].slope == 0.0f && belowComputers[1].slope == 0.0f && belowComputers[2].slope == 0.0f;

    // Where the processor has AVX2 and FMA, the passes after the detectors run in the wide kernel.
    const auto useWideKernel = ! warmOnly && VectorPath::active() == VectorPath::avx2Fma;
    multibandGain::Settings wideSettings;
    if (useWideKernel)
        fillWideSettings (wideSettings, aboveCurveFlat, belowCurveFlat);

    // Three passes per stretch of laneBlockLength samples, each a short loop whose iterations overlap
    // in the processor: split into band frames, detect, then gain, clip and sum.
    for (int start = 0; start < numSamples; start += laneBlockLength)
    {
        // The last stretch may be shorter than laneBlockLength.
        const auto length = std::min (laneBlockLength, numSamples - start);

        if (fusedSplit)
            crossoverSplit::runAvx2Fma (split, left + start, stereo ? right + start : nullptr, frames[0].data(), frames[1].data(), length);
        else
            crossoverSplit::runBaseline (split, left + start, stereo ? right + start : nullptr, frames[0].data(), frames[1].data(), length);

        // Detection runs on the undelayed band, so the gain reaches the audio 1.5 ms early.
        for (int i = 0; i < length; ++i)
            for (int path = 0; path < paths; ++path)
            {
                // The delayed copy goes to the gain stages, while the detector reads the undelayed
                // frame scaled by the band input gains.
                const auto frame = frames[(size_t) path][(size_t) i];
                delayedFrames[(size_t) path][(size_t) i] = lookAheads[(size_t) path].push (frame);
                levels[(size_t) path][(size_t) i] = detectors[path].template process<meanSquare> (inputGain * frame);
            }

        if constexpr (warmOnly)
        {
            // What the blend below gives with every band's wet gain at 0: the wet sum is +0.
            for (int i = 0; i < length; ++i)
                for (int path = 0; path < paths; ++path)
                    io[path][start + i] = (dryGain * sumOfBands (delayedFrames[(size_t) path][(size_t) i]) + 0.0f) * outputGain;
            // Skips the curves, clip and wet sum; the states have still moved through the split,
            // delay and detectors.
            continue;
        }

        // The wet and blended sum of the clipped bands, into the output.
        const auto writeOutput = [&] (int i, int path, Float4 clipped)
        {
            // The wet part is the clipped bands weighted by wetGain and summed in the fixed low,
            // mid, high order.
            const auto wet = sumOfBands (clipped * wetGain);
            if constexpr (blend)
                io[path][start + i] = (dryGain * sumOfBands (delayedFrames[(size_t) path][(size_t) i]) + wet) * outputGain;
            else
                io[path][start + i] = wet * outputGain;
        };

        if (useWideKernel)
        {
            // Level, curves, gain and clip with two frames in each eight-lane register, fused
            // multiply-adds included.
            for (int path = 0; path < paths; ++path)
                multibandGain::runAvx2Fma (reinterpret_cast<float*> (levels[(size_t) path].data()),
                                           reinterpret_cast<const float*> (delayedFrames[(size_t) path].data()), length, wideSettings);

            // After the wide kernel, levels holds the gained and clipped bands, ready for the same
            // output step as the scalar path.
            for (int i = 0; i < length; ++i)
                for (int path = 0; path < paths; ++path)
                    writeOutput (i, path, levels[(size_t) path][(size_t) i]);
            continue;
        }

        for (int i = 0; i < length; ++i)
            for (int path = 0; path < paths; ++path)
            {
                auto& level = levels[(size_t) path][(size_t) i];
                // The level is floored at levelFloor before the log, so silence gives a finite dB
                // value instead of minus infinity.
                level = broadcast (decibelsPerOctave) * qfn::dsp::fastLog2 (maxLanes (level, broadcast (levelFloor)));
            }

        // The gain in dB replaces the level, then the gained band replaces that, each a loop of its own
        // (the curves and the exponential together need more registers than there are), as the clip
        // below is. A curve whose slope is 0 on every band adds a signed zero to the sum, and
        // 2^(+0) = 2^(-0) = 1, so the loop leaves such a curve out (the usual case of a preset that
        // only compresses).
        const auto applyCurves = [&] (auto withAbove, auto withBelow)
        {
            for (int i = 0; i < length; ++i)
                for (int path = 0; path < paths; ++path)
                {
                    // Each level is overwritten in place by its gain in dB, so no second
                    // per-sample array is needed.
                    auto& level = levels[(size_t) path][(size_t) i];
                    const auto levelDb = level;
                    Float4 gainDb;
                    if constexpr (withAbove && withBelow)
                        gainDb = above.reductionDb (levelDb - above.threshold) * above.sign
                               + below.reductionDb (below.threshold - levelDb) * below.sign;
                    else if constexpr (withAbove)
                        gainDb = above.reductionDb (levelDb - above.threshold) * above.sign;
                    else
                        gainDb = below.reductionDb (below.threshold - levelDb) * below.sign;
                    // In the both-curves case, the above curve's cut and the below curve's boost
                    // add within one band.
                    level = gainDb;
                }

            for (int i = 0; i < length; ++i)
                for (int path = 0; path < paths; ++path)
                {
                    auto& level = levels[(size_t) path][(size_t) i];
                    // The gained band is the delayed frame times the input gain times 2^(gainDb x
                    // octavesPerDecibel).
                    level = delayedFrames[(size_t) path][(size_t) i] * inputGain * qfn::dsp::fastExp2 (level * broadcast (octavesPerDecibel));
                }
        };

        // When both curves are flat the first branch runs the above curve alone, which gives a
        // gain of 0 dB.
        if (belowCurveFlat)
            applyCurves (std::true_type {}, std::false_type {});
        else if (aboveCurveFlat)
            applyCurves (std::false_type {}, std::true_type {});
        else
            applyCurves (std::true_type {}, std::true_type {});

        for (int i = 0; i < length; ++i)
            for (int path = 0; path < paths; ++path)
            {
                const auto s = levels[(size_t) path][(size_t) i];
                const auto driven = broadcast (softClipDrive) * s;
                // s / sqrt (1 + (drive s)^2): with a drive of 1, s = 1 gives about 0.707, and a
                // large s approaches 1 / drive.
                writeOutput (i, path, s / sqrtLanes (broadcast (1.0f) + driven * driven)); // bounded by 1 / drive
            }
    }

    // Lane path holds that channel's split states, and lane path + 2 of the high first stage holds
    // its phaseMatch states.
    for (int path = 0; path < paths; ++path)
    {
        auto& splitter = splitters[(size_t) path];
        const auto lane = (size_t) path;
        splitter.lowSplit.s1 = split.lowFirst.state1[lane];
        splitter.lowSplit.s2 = split.lowFirst.state2[lane];
        splitter.lowSplit.t1 = split.lowSecond.state1[lane];
        splitter.lowSplit.t2 = split.lowSecond.state2[lane];
        splitter.highSplit.s1 = split.highFirst.state1[lane];
        splitter.highSplit.s2 = split.highFirst.state2[lane];
        splitter.phaseMatch.s1 = split.highFirst.state1[lane + 2];
        splitter.phaseMatch.s2 = split.highFirst.state2[lane + 2];
        splitter.highSplit.t1 = split.highSecond.state1[lane];
        splitter.highSplit.t2 = split.highSecond.state2[lane];
        // Only the detection mode that ran has its state written back to the followers.
        detectors[path].store (followers[(size_t) path], meanSquare);
    }
}
} // namespace qfn::dsp
