/*
 * Drum bus chain for up to two channels, with parameter registration and binding. Each block gets
 * trim, optional compression, drive and a distortion curve, then a crunch fold of the band above
 * 250 Hz, a damp low-pass, transient shaping of the band above 100 Hz, an added resonant boom
 * band, a DC blocker and a dry/wet blend with output gain. process() reads the parameters and
 * passes the buffer to the oversampler in slices; processWorkingBlock() saves the dry signal,
 * drives it and runs processStages(). keepWarm() takes the same path through the stateful sections
 * but writes no processed audio into the slice. Two-channel blocks use lane-paired loops that copy
 * both channels' states into registers and write them back afterwards, and dryCopy and scratch
 * hold one maxWorkingSamples run per channel for these stages.
 */
#include "dsp/DrumBuss.h"

#include "dsp/FastMaths.h"
#include "dsp/FloatLanes.h"
#include "dsp/ModuleSupport.h"

namespace qfn::dsp
{
namespace
{
// Q of 1/sqrt(2), a maximally flat response, used by all four sections at preparation and by the
// damp low-pass at each update.
constexpr float butterworthQ = 0.70710677f;
constexpr float dampTopHz = 18000.0f;    // damp 0 %
constexpr float dampBottomHz = 250.0f;   // damp 100 %
// Crossover of the crunch high-pass: only content above it is folded through the sine.
constexpr float crunchSplitHz = 250.0f;
// Corner of the transient shaper's high-pass: only the band above it is raised or lowered, and the
// rest passes unchanged.
constexpr float transientSplitHz = 100.0f;
// Boom low-pass frequency at preparation, and the fallback given when freq is read.
constexpr float defaultBoomHz = 80.0f;
constexpr float boomAddGain = 4.0f;      // boom 100 % adds the resonant low band four times over
constexpr float dcCutoffHz = 5.0f;

// Follower times are scaled by log10 (e) so a step reaches 90 % in the stated time with exponential coefficients.
constexpr float ninetyPercentTime = 0.4343f;

// Coefficient of the cubic in the soft curve, u - u³/3.
constexpr float oneThird = 0.33333334f;
// Scales atan, whose limits are ±pi/2, to the ±1 limits of tanh, so both hard-curve terms saturate
// at the same level.
constexpr float twoOverPi = 0.63661975f;

/** Switches of this module count as on at 0.5 and above. */
bool isSet (float value) noexcept { return value >= 0.5f; }

// Configures one state-variable section for the working rate; prepare() uses it for all four
// filter kinds of each channel.
void prepareSection (StateVariableFilter& section, double rate, int mode, float frequencyHz) noexcept
{
    section.setMode (mode);
    section.setFrequencyAndQ (frequencyHz, butterworthQ);
    section.prepare (rate);
}
} // namespace

// Registers fourteen parameters under prefix, and percent controls run 0..100 in 0.1 steps. freq's
// skew of 0.5 gives the low end of 30..300 Hz more travel. distType defaults to Medium (index 1)
// and distortionMode to Legacy (index 0), which together select the envelope limiter in
// driveSample().
void addDrumBussParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    using Choice = juce::AudioParameterChoice;
    using Range = juce::NormalisableRange<float>;
    // Every ID is prefix plus the local name, at parameter version 1; bindDrumBuss() looks them up
    // by the same concatenation.
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };
    const auto percent = [&] (const char* localId, const char* name, float defaultValue)
    { return std::make_unique<Float> (id (localId), name, Range { 0.0f, 100.0f, 0.1f, 1.0f }, defaultValue); };

    layout.add (std::make_unique<Float> (id ("trim"), "Trim", Range { -36.0f, 0.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<Bool> (id ("comp"), "Comp", false),
                percent ("drive", "Drive", 40.0f),
                std::make_unique<Choice> (id ("distType"), "Distortion", juce::StringArray { "Soft", "Medium", "Hard" }, 1),
                percent ("crunch", "Crunch", 0.0f),
                percent ("damp", "Damp", 0.0f),
                std::make_unique<Float> (id ("transients"), "Transients", Range { -100.0f, 100.0f, 0.1f, 1.0f }, 0.0f),
                percent ("boom", "Boom", 0.0f),
                std::make_unique<Float> (id ("freq"), "Freq", Range { 30.0f, 300.0f, 0.1f, 0.5f }, 50.0f),
                percent ("decay", "Decay", 0.0f),
                std::make_unique<Bool> (id ("boomAudition"), "Boom Audition", false),
                percent ("dryWet", "Dry/Wet", 50.0f),
                std::make_unique<Float> (id ("output"), "Output", Range { -36.0f, 12.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<Choice> (id ("distortionMode"), "Distortion Mode", juce::StringArray { "Legacy", "SoftClip" }, 0));
}

// Stores the fourteen raw value pointers; getRawParameterValue() gives null for an ID the tree
// lacks, and each read in updateParameters() names its own fallback value.
void bindDrumBuss (DrumBuss& drumBuss, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    const auto raw = [&] (const char* localId) { return state.getRawParameterValue (prefix + localId); };
    drumBuss.trim = raw ("trim");
    drumBuss.comp = raw ("comp");
    drumBuss.drive = raw ("drive");
    drumBuss.distType = raw ("distType");
    drumBuss.distortionMode = raw ("distortionMode");
    drumBuss.crunch = raw ("crunch");
    drumBuss.damp = raw ("damp");
    drumBuss.transients = raw ("transients");
    drumBuss.boom = raw ("boom");
    drumBuss.freq = raw ("freq");
    drumBuss.decay = raw ("decay");
    drumBuss.boomAudition = raw ("boomAudition");
    drumBuss.dryWet = raw ("dryWet");
    drumBuss.output = raw ("output");
}

void DrumBuss::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto safe = sanitisedSpec (spec);
    sampleRate = safe.sampleRate;
    // Takes the count from the caller's spec rather than the sanitised one; a count of 0 becomes
    // 2. At most two channels are processed whatever this holds.
    numPreparedChannels = spec.numChannels > 0 ? (int) spec.numChannels : 2;

    // Oversampling order 1 when oversample is set, 0 otherwise. getFactor() then scales both the
    // rate every section is designed for and the longest working block.
    oversampler.prepare (oversample ? 1 : 0, numPreparedChannels, (int) safe.maximumBlockSize);
    const auto workingRate = sampleRate * (double) oversampler.getFactor();
    // Longest slice processWorkingBlock() handles; anything beyond it in a slice is left
    // unprocessed.
    maxWorkingSamples = (int) safe.maximumBlockSize * oversampler.getFactor();
    // Two channel runs back to back: channel ch starts at ch × maxWorkingSamples in both dryCopy
    // and scratch.
    dryCopy.assign ((size_t) maxWorkingSamples * 2, 0.0f);
    scratch.assign ((size_t) maxWorkingSamples * 2, 0.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto& c = compressor[ch];
        c.sampleRate = workingRate;
        c.mode = 0;
        c.detection = EnvelopeFollower::peak;
        c.thresholdDb = -18.0f;
        c.ratio = 4.0f;
        // Derived from ratio, so it must follow any change of ratio: 1 - 1/4 = 0.75.
        c.slope = 1.0f - 1.0f / c.ratio;
        c.kneeDb = 6.0f;
        c.attackMs = 1.0f;
        c.releaseMs = 120.0f;
        c.makeupDb = 6.0f;
        c.updateThresholds();
        // Scaled by ninetyPercentTime, so 1 ms attack becomes about 0.434 ms and 120 ms release
        // about 52.1 ms as follower times.
        c.follower.prepare (workingRate, c.detection, c.attackMs * ninetyPercentTime, c.releaseMs * ninetyPercentTime);

        // The sections limit every design frequency to 0.49 x the working rate (damp and boom included).
        prepareSection (dampLowPass[ch], workingRate, StateVariableFilter::lowPass, dampTopHz);
        prepareSection (crunchHighPass[ch], workingRate, StateVariableFilter::highPass, crunchSplitHz);
        prepareSection (boomLowPass[ch], workingRate, StateVariableFilter::lowPass, defaultBoomHz);
        prepareSection (transientHighPass[ch], workingRate, StateVariableFilter::highPass, transientSplitHz);

        // Unscaled times: the fast follower attacks in 1 ms and the slow one in 30 ms, so fast
        // rising above slow marks an attack in the shaper.
        transientFast[ch].prepare (workingRate, EnvelopeFollower::peak, 1.0f, 100.0f);
        transientSlow[ch].prepare (workingRate, EnvelopeFollower::peak, 30.0f, 400.0f);
        // Envelope for the legacy medium limiter in envelopeLimit().
        limiter[ch].prepare (workingRate, EnvelopeFollower::peak, 0.3f, 40.0f);

        // cutoffHz is set before prepare(), which is given only the rate.
        dcBlocker[ch].cutoffHz = dcCutoffHz;
        dcBlocker[ch].prepare (workingRate);
    }

    // Clears every filter, follower, blocker and oversampler state after the redesign.
    reset();
}

void DrumBuss::reset()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        compressor[ch].reset();
        for (auto* section : { &dampLowPass[ch], &crunchHighPass[ch], &boomLowPass[ch], &transientHighPass[ch] })
            section->clearState();
        for (auto* follower : { &transientFast[ch], &transientSlow[ch], &limiter[ch] })
            follower->reset();
        dcBlocker[ch].reset();
    }
    oversampler.reset();
}

// Runs at the top of every process() and keepWarm() call, so parameter moves take effect at block
// boundaries; the damp and boom sections are retuned each time.
void DrumBuss::updateParameters() noexcept
{
    trimGain = decibelsToGain (readParameter (trim, 0.0f));
    compressorOn = isSet (readParameter (comp, 0.0f));
    driveFraction = readParameter (drive, 0.0f) * 0.01f;
    distortionType = toIndex (readParameter (distType, 0.0f));
    distortionModeValue = toIndex (readParameter (distortionMode, 0.0f));

    crunchFraction = readParameter (crunch, 0.0f) * 0.01f;
    transientsFraction = readParameter (transients, 0.0f) * 0.01f;
    boomFraction = readParameter (boom, 0.0f) * 0.01f;
    boomHz = readParameter (freq, defaultBoomHz);
    decayFraction = readParameter (decay, 50.0f) * 0.01f;
    auditionBoom = isSet (readParameter (boomAudition, 0.0f));
    mix = readParameter (dryWet, 100.0f) * 0.01f;
    outputGain = decibelsToGain (readParameter (output, 0.0f));

    // At most +12 dB of drive in SoftClip mode, +11 dB otherwise.
    const auto maxDriveDb = distortionModeValue == softClip ? 12.0f : 11.0f;
    // Example: drive 40 % in Legacy mode gives 0.4 × 11 = 4.4 dB, a gain of about 1.66.
    driveGain = decibelsToGain (driveFraction * maxDriveDb);

    // Exponential sweep from 18 kHz (damp 0) down to 250 Hz (damp 100).
    const auto dampAmount = readParameter (damp, 0.0f) * 0.01f;
    // Linear in log frequency: damp 50 % lands on the geometric mean, sqrt(18000 × 250) ≈ 2121 Hz.
    dampHz = std::exp (std::log (dampTopHz) + dampAmount * (std::log (dampBottomHz) - std::log (dampTopHz)));

    // Boom resonance: Q 0.7071 at decay 0 up to 12.7071 at decay 100.
    const auto boomQ = 12.0f * decayFraction * decayFraction + 0.7071f;
    // Both channels are retuned even when only one channel is processed.
    for (int ch = 0; ch < 2; ++ch)
    {
        dampLowPass[ch].setFrequencyAndQ (dampHz, butterworthQ);
        boomLowPass[ch].setFrequencyAndQ (boomHz, boomQ);
    }
}

float DrumBuss::shapeDistortion (float u, int type, int mode) noexcept
{
    switch (type)
    {
        case soft:
            if (std::abs (u) > 1.0f)
                return u > 0.0f ? 1.0f : -1.0f;
            return u - oneThird * u * u * u;
        case medium:
            return mode == softClip ? fastTanh (u) * 1.31304f * 0.377f : u;
        case hard:
            return (0.6f * twoOverPi * fastAtan (8.0f * u) + 0.4f * fastTanh (8.0f * u)) * 1.19f;
        default:
            return u;
    }
}

// Leaves u alone while the follower's envelope e is at most 0.5; above that, it scales u so e maps
// to 0.5 + 0.5 tanh(2(e - 0.5)), which approaches 1. Example: e = 1 gives 0.5 + 0.5 × 0.7616 ≈
// 0.881, so u is multiplied by 0.881.
float DrumBuss::envelopeLimit (float u, EnvelopeFollower& follower) noexcept
{
    const auto envelope = follower.processSample (u);
    if (envelope <= 0.5f)
        return u;
    return u * (0.5f + 0.5f * fastTanh (2.0f * (envelope - 0.5f))) / envelope;
}

void DrumBuss::process (juce::AudioBuffer<float>& buffer)
{
    // Parameters are read before the empty check, so they stay current across empty blocks.
    updateParameters();

    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    // At most two channels are requested; each slice the oversampler yields goes through
    // processWorkingBlock().
    oversampler.processInSlices (buffer, std::min (numPreparedChannels, 2),
                                 [this] (juce::dsp::AudioBlock<float> block) { processWorkingBlock (block); });
}

namespace
{
/** The memoryless distortion curve of one type, lane by lane: DrumBuss::shapeDistortion's
    operations in the same order, so each lane gets the scalar result. */
template <int Type>
Float4 shapeLanes (Float4 u, int mode) noexcept
{
    // select() picks ±1 where |u| exceeds 1, as the scalar branch does; both sides are computed in
    // every lane.
    if constexpr (Type == DrumBuss::soft)
    {
        const auto one = broadcast (1.0f);
        const auto clipped = select (u > broadcast (0.0f), one, -one);
        return select (absLanes (u) > one, clipped, u - oneThird * u * u * u);
    }
    else if constexpr (Type == DrumBuss::medium)
        return mode == DrumBuss::softClip ? fastTanh (u) * 1.31304f * 0.377f : u;
    else if constexpr (Type == DrumBuss::hard)
        return (0.6f * twoOverPi * fastAtan (8.0f * u) + 0.4f * fastTanh (8.0f * u)) * 1.19f;
    else
        return u;
}

/** Trim, drive and the distortion curve over a block, four samples at a time. */
template <int Type>
void driveLanes (float* samples, int numSamples, float trimGain, float driveGain, int mode) noexcept
{
    // Whole groups of four first, then the 0..3 leftover samples through the scalar curve. For 10
    // samples that is two groups and two scalar samples. The product order driveGain × (x ×
    // trimGain) is driveSample()'s with the compressor off.
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        storeLanes (samples + i, shapeLanes<Type> (driveGain * (loadLanes (samples + i) * trimGain), mode));
    for (; i < numSamples; ++i)
        samples[i] = DrumBuss::shapeDistortion (driveGain * (samples[i] * trimGain), Type, mode);
}
} // namespace

void DrumBuss::driveChannel (const float* in, float* out, int ch, int numSamples) noexcept
{
    // Copies only when the buffers differ: keepWarm() drives into separate storage,
    // processWorkingBlock() in place.
    if (in != out)
        std::copy_n (in, numSamples, out);

    // Without the compressor and the legacy limiter, the stage before the filters has no memory:
    // it runs over the whole block in lanes.
    const auto memorylessDrive = ! compressorOn && ! (distortionType == medium && distortionModeValue == legacy);
    if (memorylessDrive)
    {
        switch (distortionType)
        {
            case soft:   driveLanes<soft> (out, numSamples, trimGain, driveGain, distortionModeValue); break;
            case medium: driveLanes<medium> (out, numSamples, trimGain, driveGain, distortionModeValue); break;
            case hard:   driveLanes<hard> (out, numSamples, trimGain, driveGain, distortionModeValue); break;
            // -1 matches no case in shapeLanes(), which then passes u through, as
            // shapeDistortion()'s default does.
            default:     driveLanes<-1> (out, numSamples, trimGain, driveGain, distortionModeValue); break;
        }
    }
    else
    {
        // Sample by sample, because the compressor or the limiter follower carries state from one
        // sample to the next.
        for (int i = 0; i < numSamples; ++i)
            out[i] = driveSample (out[i], ch);
    }
}

void DrumBuss::processWorkingBlock (juce::dsp::AudioBlock<float> block) noexcept
{
    // Clamped because dryCopy and scratch hold only maxWorkingSamples per channel.
    const auto numSamples = std::min ((int) block.getNumSamples(), maxWorkingSamples);
    const auto numChannels = std::min ((int) block.getNumChannels(), 2);

    float* channels[2] {};
    float* dry[2] {};
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getChannelPointer ((size_t) ch);
        channels[ch] = samples;
        dry[ch] = dryCopy.data() + (size_t) ch * (size_t) maxWorkingSamples;
        // The dry copy is taken before driving, so the final blend mixes against the untouched
        // working signal.
        std::copy_n (samples, numSamples, dry[ch]);
        driveChannel (samples, samples, ch, numSamples);
    }

    if (numSamples > 0)
        processStages (channels, dry, numChannels, numSamples);
}

namespace
{
/** One section per channel over that channel's samples. With two channels and neither section
    ramping, the two recurrences interleave in one loop; otherwise each channel goes through
    processBlock(). Either way every sample gets what processSample() would give it. */
void runSections (StateVariableFilter* sections, float* const* channels, int numChannels, int numSamples) noexcept
{
    // The pair path needs equal modes and no ramping on either section; otherwise each channel
    // runs through processBlock().
    if (numChannels == 2 && sections[0].getMode() == sections[1].getMode()
        && ! sections[0].isSmoothing() && ! sections[1].isSmoothing())
    {
        StateVariableFilter::processModeBlockPair (sections[0], channels[0], sections[1], channels[1], numSamples);
        return;
    }

    for (int ch = 0; ch < numChannels; ++ch)
        sections[ch].processBlock (channels[ch], numSamples);
}
} // namespace

// Same parameter read and slicing as process(), but each slice goes to keepWorkingBlockWarm(),
// which advances the stateful sections without writing processed audio into the slice.
void DrumBuss::keepWarm (juce::AudioBuffer<float>& buffer) noexcept
{
    updateParameters();

    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    oversampler.processInSlices (buffer, std::min (numPreparedChannels, 2),
                                 [this] (juce::dsp::AudioBlock<float> block) { keepWorkingBlockWarm (block); });
}

void DrumBuss::keepWorkingBlockWarm (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numSamples = std::min ((int) block.getNumSamples(), maxWorkingSamples);
    const auto numChannels = std::min ((int) block.getNumChannels(), 2);

    // The driven and damped signal goes to the dry copy's room, its bands to the scratch; the block
    // itself stays as the dry side left it.
    float* driven[2] {};
    float* band[2] {};
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // dryCopy is free here, since no dry blend follows, so it holds the driven signal.
        driven[ch] = dryCopy.data() + (size_t) ch * (size_t) maxWorkingSamples;
        band[ch] = scratch.data() + (size_t) ch * (size_t) maxWorkingSamples;
        driveChannel (block.getChannelPointer ((size_t) ch), driven[ch], ch, numSamples);
    }
    if (numSamples < 1)
        return;

    // Crunch and damp run on the driven copy as in processStages(), so their states evolve as they
    // would in processing.
    crunchAndDampStage (driven, band, numChannels, numSamples);

    // The transient shaper's gain and the boom are left out of what the blockers see. Two channels run
    // in one loop on local copies: the two recurrences side by side, their states in registers.
    if (numChannels == 2)
    {
        auto left = dcBlocker[0], right = dcBlocker[1];
        for (int i = 0; i < numSamples; ++i)
        {
            left.processSample (driven[0][i]);
            right.processSample (driven[1][i]);
        }
        // Written back so the next block continues both blocker recurrences.
        dcBlocker[0] = left;
        dcBlocker[1] = right;

        // Same threshold as processStages(), so the transient filter and followers advance exactly
        // when processing would run them.
        if (std::abs (transientsFraction) > 0.0001f)
        {
            // What processStages() runs on two channels, its outputs discarded.
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (driven[ch], numSamples, band[ch]);
            runSections (transientHighPass, band, 2, numSamples);

            // Follower outputs go to stack rows of transientChunk samples, so the band is walked
            // in chunks of at most that length.
            float fast[2][transientChunk], slow[2][transientChunk];
            for (int start = 0; start < numSamples; start += transientChunk)
            {
                const float* const chunkBand[2] { band[0] + start, band[1] + start };
                followTransientsPaired (chunkBand, fast, slow, std::min (transientChunk, numSamples - start));
            }
        }
    }
    else
    {
        // One channel: the blocker and the transient path run with the scalar per-sample calls.
        for (int i = 0; i < numSamples; ++i)
            dcBlocker[0].processSample (driven[0][i]);

        if (std::abs (transientsFraction) > 0.0001f)
        {
            std::copy_n (driven[0], numSamples, band[0]);
            transientHighPass[0].processBlock (band[0], numSamples);
            for (int i = 0; i < numSamples; ++i)
            {
                transientFast[0].processSample (band[0][i]);
                transientSlow[0].processSample (band[0][i]);
            }
        }
    }
}

// Scalar order: trim, optional compressor, drive gain, then either the legacy medium limiter or
// the memoryless curve.
float DrumBuss::driveSample (float in, int ch) noexcept
{
    auto x = in * trimGain;
    if (compressorOn)
        x = compressor[ch].processSample (x);

    const auto u = driveGain * x;
    return (distortionType == medium && distortionModeValue == legacy) ? envelopeLimit (u, limiter[ch])
                                                                        : shapeDistortion (u, distortionType, distortionModeValue);
}

void DrumBuss::processStages (float* const* samples, float* const* dry, int numChannels, int numSamples) noexcept
{
    float* band[2] {};
    for (int ch = 0; ch < numChannels; ++ch)
        band[ch] = scratch.data() + (size_t) ch * (size_t) maxWorkingSamples;

    // Refreshes scratch from the samples as they stand, so each filter sees the output of the
    // stage before it.
    const auto copyToBand = [&]
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (samples[ch], numSamples, band[ch]);
    };

    crunchAndDampStage (samples, band, numChannels, numSamples);

    // Below 0.0001 in magnitude the shaper, its filter and followers are all skipped, and their
    // states stay as they were.
    if (std::abs (transientsFraction) > 0.0001f)
    {
        // Attack (fast envelope above the slow one) is raised up to +8 dB whatever the sign; the rest is
        // raised or lowered up to 12 dB with the sign of the amount.
        copyToBand();
        runSections (transientHighPass, band, numChannels, numSamples);
        if (numChannels == 2)
        {
            shapeTransientsPaired (samples, band, numSamples);
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* u = samples[ch];
                const auto* b = band[ch];
                auto& fastFollower = transientFast[ch];
                auto& slowFollower = transientSlow[ch];
                for (int i = 0; i < numSamples; ++i)
                {
                    const auto fast = fastFollower.processSample (b[i]);
                    const auto slow = slowFollower.processSample (b[i]);
                    // Relative gap between the followers, capped at 1; the 0.00001 floor keeps
                    // silence from dividing by zero.
                    const auto contrast = std::min (1.0f, std::abs (fast - slow) / std::max (slow, 0.00001f));
                    const auto gainDb = fast > slow ? contrast * 8.0f * std::abs (transientsFraction) : contrast * 12.0f * transientsFraction;
                    // Only the high-passed band b is scaled, while u - b passes through. Example:
                    // amount +50 % with fast twice slow gives contrast 1 and +4 dB; with -50 % and
                    // slow above fast by half, contrast 0.5 gives -3 dB.
                    u[i] = (u[i] - b[i]) + b[i] * fastExp2 (gainDb * octavesPerDecibel);
                }
            }
        }
    }

    // At boom 0 (and no audition) the resonant band is added times exactly 0: it is not computed,
    // and its filter starts from rest when boom moves.
    const auto boomIdle = boomFraction == 0.0f && ! auditionBoom;
    if (boomIdle)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            boomLowPass[ch].clearState();
    }
    else
    {
        copyToBand();
        // The boom filter takes the signal after crunch, damp and transient shaping.
        runSections (boomLowPass, band, numChannels, numSamples);
    }

    if (numChannels == 2)
    {
        // A null band tells blendPaired() the boom is idle.
        blendPaired (samples, boomIdle ? nullptr : band, dry, numSamples);
        return;
    }

    // Boom 50 % adds the resonant band twice over (4 × 0.5).
    const auto boomGain = boomAddGain * boomFraction;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* u = samples[ch];
        const auto* low = band[ch];
        const auto* in = dry[ch];
        auto& blocker = dcBlocker[ch];
        for (int i = 0; i < numSamples; ++i)
        {
            // Audition replaces the signal with the boom band alone, without boomGain.
            const auto v = boomIdle ? u[i] : (auditionBoom ? low[i] : u[i] + boomGain * low[i]);
            const auto y = blocker.processSample (v);
            // outputGain scales only the wet side. At mix 0.5 the result is half the DC-blocked
            // wet signal times outputGain plus half the dry input.
            u[i] = y * outputGain * mix + (1.0f - mix) * in[i];
        }
    }
}

namespace
{
/** Four peak followers in lanes 0..3: EnvelopeFollower's peak step, lane by lane. */
struct PeakFollowerLanes
{
    // Copies four followers' gains, coefficients and peak states into lanes; changes stay in this
    // object until storeInto() writes them back.
    PeakFollowerLanes (const EnvelopeFollower& a, const EnvelopeFollower& b, const EnvelopeFollower& c, const EnvelopeFollower& d) noexcept
        : attackGain { a.attackGain, b.attackGain, c.attackGain, d.attackGain },
          releaseGain { a.releaseGain, b.releaseGain, c.releaseGain, d.releaseGain },
          attackCoeff { a.attackCoeff, b.attackCoeff, c.attackCoeff, d.attackCoeff },
          releaseCoeff { a.releaseCoeff, b.releaseCoeff, c.releaseCoeff, d.releaseCoeff },
          state { a.peakState, b.peakState, c.peakState, d.peakState } {}

    Float4 processSample (Float4 x) noexcept
    {
        const auto level = absLanes (x);
        // Per lane, attack gain and coefficient where the level exceeds the state, release ones
        // otherwise.
        const auto rising = state < level;
        state = level * select (rising, attackGain, releaseGain) + state * select (rising, attackCoeff, releaseCoeff);
        return state;
    }

    void storeInto (EnvelopeFollower& a, EnvelopeFollower& b, EnvelopeFollower& c, EnvelopeFollower& d) const noexcept
    {
        a.peakState = state[0];
        b.peakState = state[1];
        c.peakState = state[2];
        d.peakState = state[3];
    }

    Float4 attackGain, releaseGain, attackCoeff, releaseCoeff, state;
};

// Left and right in lanes 0 and 1; lanes 2 and 3 are zero and their results are unused.
Float4 pairLanes (const float* left, const float* right, int i) noexcept { return Float4 { left[i], right[i], 0.0f, 0.0f }; }
} // namespace

// Callers pass at most transientChunk samples, the length of each fast and slow row.
void DrumBuss::followTransientsPaired (const float* const* band, float (*fast)[transientChunk], float (*slow)[transientChunk],
                                       int numSamples) noexcept
{
    // Lanes: left fast, right fast, left slow, right slow; each sees its channel's band.
    PeakFollowerLanes followers (transientFast[0], transientFast[1], transientSlow[0], transientSlow[1]);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto levels = followers.processSample (Float4 { band[0][i], band[1][i], band[0][i], band[1][i] });
        fast[0][i] = levels[0];
        fast[1][i] = levels[1];
        slow[0][i] = levels[2];
        slow[1][i] = levels[3];
    }
    // Without this, the members would keep their pre-chunk states and the next chunk would start
    // from them.
    followers.storeInto (transientFast[0], transientFast[1], transientSlow[0], transientSlow[1]);
}

void DrumBuss::shapeTransientsPaired (float* const* samples, float* const* band, int numSamples) noexcept
{
    // Attack gain uses the amount's magnitude and sustain gain its sign, as in the scalar path.
    const auto attackAmount = broadcast (std::abs (transientsFraction));
    const auto sustainAmount = broadcast (transientsFraction);
    const auto gainOf = [&] (Float4 fast, Float4 slow, Float4 u, Float4 b)
    {
        const auto contrast = minLanes (broadcast (1.0f), absLanes (fast - slow) / maxLanes (slow, broadcast (0.00001f)));
        const auto gainDb = select (fast > slow, contrast * 8.0f * attackAmount, contrast * 12.0f * sustainAmount);
        return (u - b) + b * fastExp2 (gainDb * octavesPerDecibel);
    };

    // The followers are recurrences and run sample by sample; the gain of each sample depends only on
    // its own levels, so it runs over four samples of one channel at a time.
    float fast[2][transientChunk], slow[2][transientChunk];
    for (int start = 0; start < numSamples; start += transientChunk)
    {
        const auto length = std::min (transientChunk, numSamples - start);
        const float* const chunkBand[2] { band[0] + start, band[1] + start };
        followTransientsPaired (chunkBand, fast, slow, length);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* u = samples[ch] + start;
            const auto* b = chunkBand[ch];
            int i = 0;
            for (; i + 4 <= length; i += 4)
                storeLanes (u + i, gainOf (loadLanes (fast[ch] + i), loadLanes (slow[ch] + i), loadLanes (u + i), loadLanes (b + i)));
            // Tail of up to three samples: broadcast() fills every lane and lane 0 is kept, the
            // same arithmetic as the four-wide path.
            for (; i < length; ++i)
                u[i] = gainOf (broadcast (fast[ch][i]), broadcast (slow[ch][i]), broadcast (u[i]), broadcast (b[i]))[0];
        }
    }
}

void DrumBuss::blendPaired (float* const* samples, float* const* boomBand, float* const* dry, int numSamples) noexcept
{
    const auto boomGain = broadcast (boomAddGain * boomFraction);
    // The DC blocker's recurrence y = c·y1 + x - x1 is computed here for both channels from the
    // members' coefficient and last input and output, which are stored back after the loop.
    const auto coefficient = Float4 { dcBlocker[0].coefficient, dcBlocker[1].coefficient, 0.0f, 0.0f };
    auto x1 = Float4 { dcBlocker[0].x1, dcBlocker[1].x1, 0.0f, 0.0f };
    auto y1 = Float4 { dcBlocker[0].y1, dcBlocker[1].y1, 0.0f, 0.0f };
    const auto gain = broadcast (outputGain);
    const auto wet = broadcast (mix);
    const auto dryGain = broadcast (1.0f - mix);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto u = pairLanes (samples[0], samples[1], i);
        auto v = u;
        if (boomBand != nullptr)
        {
            const auto low = pairLanes (boomBand[0], boomBand[1], i);
            // Audition outputs the boom band alone; otherwise the band is added boomGain times.
            v = auditionBoom ? low : u + boomGain * low;
        }
        const auto y = coefficient * y1 + (v - x1);
        x1 = v;
        y1 = y;
        const auto out = y * gain * wet + dryGain * pairLanes (dry[0], dry[1], i);
        samples[0][i] = out[0];
        samples[1][i] = out[1];
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        dcBlocker[ch].x1 = x1[ch];
        dcBlocker[ch].y1 = y1[ch];
    }
}
// Picks the four-lane path only when every condition for sharing holds; any ramp or non-zero
// crunch takes crunchAndDamp().
void DrumBuss::crunchAndDampStage (float* const* samples, float* const* band, int numChannels, int numSamples) noexcept
{
    // Crunch folds the band above 250 Hz through a sine, harder as the amount grows. The high-pass
    // runs at every amount, so its state is current when the amount moves off 0. At 0 its output is
    // unused and the damp low-pass takes the same input, so both sections of both channels share one
    // register.
    if (numChannels == 2 && crunchFraction == 0.0f && ! crunchHighPass[0].isSmoothing() && ! crunchHighPass[1].isSmoothing()
        && ! dampLowPass[0].isSmoothing() && ! dampLowPass[1].isSmoothing())
        dampWithIdleCrunch (samples, numSamples);
    else
        crunchAndDamp (samples, band, numChannels, numSamples);
}

void DrumBuss::crunchAndDamp (float* const* samples, float* const* band, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        std::copy_n (samples[ch], numSamples, band[ch]);

    runSections (crunchHighPass, band, numChannels, numSamples);
    if (crunchFraction != 0.0f)
    {
        // Example: crunch 100 % gives foldGain 4 and replaces the high band h with sin(4h); at 50
        // % foldGain is 2.5 and half of sin(2.5h) - h is added.
        const auto foldGain = 1.0f + 3.0f * crunchFraction;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* u = samples[ch];
            const auto* high = band[ch];
            for (int i = 0; i < numSamples; ++i)
                u[i] += crunchFraction * (fastSin (high[i] * foldGain) - high[i]);
        }
    }

    // The damp low-pass runs in place on the samples after the fold.
    runSections (dampLowPass, samples, numChannels, numSamples);
}

void DrumBuss::dampWithIdleCrunch (float* const* samples, int numSamples) noexcept
{
    // Lanes: left and right crunch high-pass, then left and right damp low-pass; the recurrence of
    // StateVariableFilter::processSample() lane by lane.
    const StateVariableFilter* sections[4] { &crunchHighPass[0], &crunchHighPass[1], &dampLowPass[0], &dampLowPass[1] };
    Float4 a1 {}, a2 {}, a3 {}, s1 {}, s2 {};
    for (int lane = 0; lane < 4; ++lane)
    {
        const auto& c = sections[lane]->getCoefficients();
        a1[lane] = c.a1;
        a2[lane] = c.a2;
        a3[lane] = c.a3;
        s1[lane] = sections[lane]->ic1eq;
        s2[lane] = sections[lane]->ic2eq;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // Lanes 0 and 2 take the left input, 1 and 3 the right, since both section kinds filter
        // the same driven signal.
        const auto x = Float4 { samples[0][i], samples[1][i], samples[0][i], samples[1][i] };
        const auto d = x - s2;
        const auto bandOut = a1 * s1 + a2 * d;
        // The state update is the same for both modes; only the low output is formed, and only
        // damp lanes 2 and 3 are written out.
        const auto low = s2 + a2 * s1 + a3 * d;
        s1 = 2.0f * bandOut - s1;
        s2 = 2.0f * low - s2;
        samples[0][i] = low[2];
        samples[1][i] = low[3];
    }

    // Stores all four lane states, so a later crunchAndDamp() call resumes both sections from
    // here.
    crunchHighPass[0].ic1eq = s1[0];
    crunchHighPass[0].ic2eq = s2[0];
    crunchHighPass[1].ic1eq = s1[1];
    crunchHighPass[1].ic2eq = s2[1];
    dampLowPass[0].ic1eq = s1[2];
    dampLowPass[0].ic2eq = s2[2];
    dampLowPass[1].ic1eq = s1[3];
    dampLowPass[1].ic2eq = s2[3];
}
} // namespace qfn::dsp
