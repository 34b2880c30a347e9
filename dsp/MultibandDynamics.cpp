#include "dsp/MultibandDynamics.h"

#include "dsp/ModuleSupport.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr double maxDesignFraction = 0.49;     // crossover frequencies stay below 0.49 x the processing rate
constexpr float crossHighSpacing = 1.05f;      // the high split sits at least 5 % above the low split
constexpr float softKneeDb = 6.0f;
constexpr float followerTimeFactor = 0.4343f;  // time parameter (ms) -> follower time constant (ms)
constexpr float levelFloor = 1.0e-9f;          // -180 dB: the detector floor
constexpr float maxExponent = 126.0f;

const char* const bandPrefixes[] = { "low_", "mid_", "high_" };
const char* const bandWords[] = { "Low", "Mid", "High" };

struct BandDefaults
{
    float belowThr, aboveThr, aboveRatio, attack, release, outputDb;
};

constexpr BandDefaults bandDefaults[] = {
    //  belowThr  aboveThr  aboveRatio  attack  release  outputDb
    { -40.8f, -33.8f, 66.7f, 47.8f, 282.0f, 10.3f },
    { -41.8f, -30.2f, 66.7f, 22.4f, 282.0f, 5.7f },
    { -40.8f, -35.5f, 1000.0f, 13.5f, 132.0f, 10.3f },
};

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
    auto addFloat = [&] (const juce::String& id, const juce::String& name, NormalisableRange<float> range, float defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + id, 1 }, name, range, defaultValue));
    };
    auto addBool = [&] (const juce::String& id, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { prefix + id, 1 }, name, defaultValue));
    };

    addFloat ("output", "Output", { -24.0f, 24.0f, 0.1f }, 0.0f);
    addFloat ("time", "Time", { 10.0f, 1000.0f, 0.1f, 0.5f }, 100.0f);
    addFloat ("amount", "Amount", { 0.0f, 100.0f, 0.1f }, 100.0f);
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { prefix + "detection", 1 }, "RMS",
                                                              juce::StringArray { "Peak", "RMS" }, 1));
    addBool ("softKnee", "Soft Knee", true);
    addFloat ("crossLow", "Low Split Freq", { 20.0f, 20000.0f, 0.1f, 0.3f }, 88.3f);
    addFloat ("crossHigh", "High Split Freq", { 20.0f, 20000.0f, 0.1f, 0.3f }, 2500.0f);
    addBool ("scEnable", "External", false);
    addFloat ("scMix", "SC Mix", { 0.0f, 100.0f, 0.1f }, 100.0f);
    addFloat ("scGain", "SC Gain", { -24.0f, 24.0f, 0.1f }, 0.0f);

    for (int band = 0; band < 3; ++band)
    {
        const juce::String bandPrefix (bandPrefixes[band]);
        const juce::String word = juce::String (bandWords[band]) + " ";
        const auto& d = bandDefaults[band];

        addBool (bandPrefix + "enable", word + "Activator", true);
        addBool (bandPrefix + "solo", word + "Solo", false);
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
    sampleRate = rate > 0.0 ? rate : fallbackSampleRate;
    cutoff = std::min (cutoffHz, (float) (maxDesignFraction * sampleRate));

    // Bilinear pre-warp g = tan (pi fc / fs); h = 1 / (1 + g k + g^2) resolves the TPT loop.
    g = (float) std::tan ((double) cutoff * juce::MathConstants<double>::pi / sampleRate);
    h = (float) (1.0 / (1.0 + (double) (g * k) + (double) (g * g)));
}

float MultibandDynamics::CrossoverSection::allPass (float x) noexcept
{
    const auto hp = (x - (g + k) * s1 - s2) * h;
    const auto bp = s1 + g * hp;
    s1 = bp + g * hp;
    const auto lp = s2 + g * bp;
    s2 = lp + g * bp;
    return lp - k * bp + hp;
}

void MultibandDynamics::CrossoverSection::split (float x, float& low, float& high) noexcept
{
    const auto hp = (x - (g + k) * s1 - s2) * h;
    const auto bp = s1 + g * hp;
    s1 = bp + g * hp;
    const auto lp = s2 + g * bp;
    s2 = lp + g * bp;
    const auto ap = lp - k * bp + hp;

    // A second Butterworth stage on the low-pass makes it LR4; the high band is what the all-pass
    // leaves, so the two always sum to the first stage's all-pass.
    const auto hp2 = (lp - (g + k) * t1 - t2) * h;
    const auto bp2 = t1 + g * hp2;
    t1 = bp2 + g * hp2;
    const auto lp2 = t2 + g * bp2;
    t2 = lp2 + g * bp2;

    low = lp2;
    high = ap - lp2;
}

void MultibandDynamics::ThreeBandSplitter::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : fallbackSampleRate;
    design();
    clear();
}

void MultibandDynamics::ThreeBandSplitter::design() noexcept
{
    lowSplit.setCutoff (sampleRate, lowFrequency);
    highSplit.setCutoff (sampleRate, highFrequency);
    phaseMatch.setCutoff (sampleRate, highFrequency);
}

void MultibandDynamics::ThreeBandSplitter::clear() noexcept
{
    lowSplit.clear();
    highSplit.clear();
    phaseMatch.clear();
}

void MultibandDynamics::ThreeBandSplitter::split (float x, float& low, float& mid, float& high) noexcept
{
    float a = 0.0f, b = 0.0f;
    lowSplit.split (x, a, b);
    highSplit.split (b, mid, high);
    low = phaseMatch.allPass (a);
}

void MultibandDynamics::BandGainComputer::set (float thresholdDb, float ratioParameter, float kneeDb, bool above) noexcept
{
    threshold = thresholdDb;
    const bool inverted = ratioParameter < 1.0f; // a ratio below 1 expands instead of compressing
    ratio = std::max (1.0f, inverted ? 1.0f / ratioParameter : ratioParameter);
    slope = 1.0f - 1.0f / ratio;
    knee = kneeDb;
    halfKnee = knee * 0.5f;
    inverseTwiceKnee = knee > 0.0f ? 1.0f / (2.0f * knee) : 0.0f;
    measuresAbove = above;
    // Above the threshold: compress down (cut) or expand up (boost).
    // Below it: compress up (boost) or expand down (cut).
    if (above)
        sign = inverted ? 1.0f : -1.0f;
    else
        sign = inverted ? -1.0f : 1.0f;
}

float MultibandDynamics::BandGainComputer::reductionDb (float levelDb) const noexcept
{
    const auto over = measuresAbove ? levelDb - threshold : threshold - levelDb;
    if (over >= halfKnee)
        return over * slope;
    if (over <= -halfKnee)
        return 0.0f;
    const auto intoKnee = over + halfKnee; // quadratic knee from -knee/2 to +knee/2
    return intoKnee * intoKnee * inverseTwiceKnee * slope;
}

void MultibandDynamics::LookAheadDelay::prepare (int delayInSamples)
{
    delaySamples = std::max (0, delayInSamples);
    ring.assign ((size_t) std::max (4, smallestPowerOfTwoAtLeast (delaySamples + 1)), 0.0f);
    mask = (int) ring.size() - 1;
    writeIndex = 0;
}

void MultibandDynamics::LookAheadDelay::clear() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    writeIndex = 0;
}

float MultibandDynamics::LookAheadDelay::push (float x) noexcept
{
    ring[(size_t) writeIndex] = x;
    const auto delayed = ring[(size_t) ((writeIndex - delaySamples) & mask)];
    writeIndex = (writeIndex + 1) & mask;
    return delayed;
}

//==============================================================================
MultibandDynamics::MultibandDynamics() = default;
MultibandDynamics::~MultibandDynamics() = default;

void MultibandDynamics::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto safe = sanitisedSpec (spec, fallbackSampleRate);
    sampleRate = safe.sampleRate;
    const auto maxBlockSize = (int) safe.maximumBlockSize;
    oversampler.prepare (oversamplingEnabled ? 1 : 0, (int) spec.numChannels, maxBlockSize);

    const auto factor = oversampler.getFactor();
    const auto processingRate = sampleRate * factor;

    for (auto& splitter : splitters)
        splitter.prepare (processingRate);

    latencySamples = (int) ((float) (lookAheadMs * processingRate * 0.001) + 0.5f);
    workLength = std::max (1024, maxBlockSize * factor);

    for (auto& path : lookAheads)
        for (auto& delay : path)
            delay.prepare (latencySamples);

    for (auto& path : followers)
        for (auto& follower : path)
        {
            follower.sampleRate = processingRate;
            follower.updateCoefficients();
        }

    for (int path = 0; path < numPaths; ++path)
    {
        for (int band = 0; band < numBands; ++band)
        {
            bandBuffers[(size_t) path][(size_t) band].assign ((size_t) workLength, 0.0f);
            levelBuffers[(size_t) path][(size_t) band].assign ((size_t) workLength, 0.0f);
        }
        wetSums[(size_t) path].assign ((size_t) workLength, 0.0f);
        drySums[(size_t) path].assign ((size_t) workLength, 0.0f);
    }

    reset();
}

void MultibandDynamics::reset()
{
    for (auto& splitter : splitters)
        splitter.clear();

    for (auto& path : followers)
        for (auto& follower : path)
            follower.reset();

    for (auto& path : lookAheads)
        for (auto& delay : path)
            delay.clear();

    oversampler.reset();
}

void MultibandDynamics::updateParameters() noexcept
{
    const auto outputDb = readParameter (outputParameter, 0.0f);
    const auto time = readParameter (timeParameter, 100.0f);
    const auto amountPercent = readParameter (amountParameter, 100.0f);
    const auto detection = toIndex (readParameter (detectionParameter, 0.0f));
    const auto softKnee = softKneeParameter != nullptr ? isOn (softKneeParameter->load (std::memory_order_relaxed)) : true;
    const auto crossLow = readParameter (crossLowParameter, 250.0f);
    const auto crossHigh = readParameter (crossHighParameter, 2500.0f);
    // "scEnable", "scMix" and "scGain" are bound for the owner's recipes but shape nothing here.

    outputGain = decibelsToGain (outputDb);

    const auto lowHz = crossLow;
    const auto highHz = std::max (crossHigh, crossHighSpacing * lowHz);
    for (auto& splitter : splitters)
    {
        splitter.lowFrequency = lowHz;
        splitter.highFrequency = highHz;
        splitter.design(); // states run on, so moving split points need no reset
    }

    rmsDetection = detection == 1;
    const auto knee = softKnee ? softKneeDb : 0.0f;
    const auto timeScale = juce::jlimit (0.05f, 10.0f, time * 0.01f);
    amount = juce::jlimit (0.0f, 1.0f, amountPercent * 0.01f);

    bool anySolo = false;
    for (const auto& p : bandParameters)
        anySolo = anySolo || isOn (readParameter (p.solo, 0.0f));

    for (int band = 0; band < numBands; ++band)
    {
        const auto& p = bandParameters[(size_t) band];
        const auto enabled = isOn (readParameter (p.enable, 0.0f));
        const auto soloed = isOn (readParameter (p.solo, 0.0f));
        bandActive[(size_t) band] = (anySolo ? soloed : enabled) ? 1.0f : 0.0f;

        bandInputGain[(size_t) band] = decibelsToGain (readParameter (p.inputDb, 0.0f));
        bandOutputGain[(size_t) band] = decibelsToGain (readParameter (p.outputDb, 0.0f));

        const auto aboveRatio = readParameter (p.aboveRatio, 1.0f);
        const auto belowRatio = readParameter (p.belowRatio, 1.0f);
        const auto attackMs = readParameter (p.attack, 10.0f);
        const auto releaseMs = readParameter (p.release, 100.0f);

        auto& above = aboveComputers[(size_t) band];
        auto& below = belowComputers[(size_t) band];
        above.set (readParameter (p.aboveThr, -12.0f), aboveRatio, knee, true);
        below.set (readParameter (p.belowThr, -36.0f), belowRatio, knee, false);
        bandLinear[(size_t) band] = above.slope == 0.0f && below.slope == 0.0f;

        for (auto& path : followers)
        {
            auto& follower = path[(size_t) band];
            follower.mode = rmsDetection ? 1 : 0;
            follower.attackMs = std::max (0.0f, attackMs * timeScale * followerTimeFactor);
            follower.releaseMs = std::max (0.0f, releaseMs * timeScale * followerTimeFactor);
            follower.updateCoefficients();
        }
    }
}

void MultibandDynamics::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* sidechain)
{
    juce::ignoreUnused (sidechain);
    process (buffer);
}

void MultibandDynamics::process (juce::AudioBuffer<float>& buffer)
{
    updateParameters();

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0 || workLength == 0)
        return;

    const auto processChunks = [this] (float* left, float* right, int length)
    {
        for (int start = 0; start < length; start += workLength)
            processChunk (left + start, right != nullptr ? right + start : nullptr, std::min (workLength, length - start));
    };

    if (! oversampler.isActive())
    {
        processChunks (buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr, numSamples);
        return;
    }

    // The oversampler is sized for the prepared host block; anything longer goes in slices.
    oversampler.processInSlices (buffer, numPaths, [&] (juce::dsp::AudioBlock<float> upsampled)
    {
        processChunks (upsampled.getChannelPointer (0), upsampled.getNumChannels() > 1 ? upsampled.getChannelPointer (1) : nullptr,
                       (int) upsampled.getNumSamples());
    });
}

void MultibandDynamics::processChunk (float* left, float* right, int numSamples) noexcept
{
    const int paths = right != nullptr ? 2 : 1;
    float* const io[numPaths] = { left, right };

    for (int path = 0; path < paths; ++path)
    {
        auto& splitter = splitters[(size_t) path];
        auto* low = bandBuffers[(size_t) path][0].data();
        auto* mid = bandBuffers[(size_t) path][1].data();
        auto* high = bandBuffers[(size_t) path][2].data();
        const auto* input = io[path];
        for (int i = 0; i < numSamples; ++i)
            splitter.split (input[i], low[i], mid[i], high[i]);
    }

    // Detection runs on the undelayed band, so the gain reaches the audio 1.5 ms early.
    for (int path = 0; path < paths; ++path)
        for (int band = 0; band < numBands; ++band)
        {
            auto& follower = followers[(size_t) path][(size_t) band];
            const auto* bandSamples = bandBuffers[(size_t) path][(size_t) band].data();
            auto* levels = levelBuffers[(size_t) path][(size_t) band].data();
            const auto inputGain = bandInputGain[(size_t) band];
            for (int i = 0; i < numSamples; ++i)
            {
                const auto detected = follower.processSample (inputGain * bandSamples[i]);
                levels[i] = decibelsPerOctave * fastLog2 (std::max (detected, levelFloor));
            }
        }

    const bool blend = amount < 1.0f;
    for (int path = 0; path < paths; ++path)
    {
        std::fill_n (wetSums[(size_t) path].data(), numSamples, 0.0f);
        if (blend)
            std::fill_n (drySums[(size_t) path].data(), numSamples, 0.0f);
    }

    for (int band = 0; band < numBands; ++band)
    {
        const auto inputGain = bandInputGain[(size_t) band];
        const auto wetGain = bandActive[(size_t) band] * bandOutputGain[(size_t) band] * amount;
        const auto& above = aboveComputers[(size_t) band];
        const auto& below = belowComputers[(size_t) band];
        const auto linear = bandLinear[(size_t) band];

        for (int path = 0; path < paths; ++path)
        {
            auto& delay = lookAheads[(size_t) path][(size_t) band];
            const auto* bandSamples = bandBuffers[(size_t) path][(size_t) band].data();
            const auto* levels = levelBuffers[(size_t) path][(size_t) band].data();
            auto* wet = wetSums[(size_t) path].data();
            auto* dry = drySums[(size_t) path].data();

            for (int i = 0; i < numSamples; ++i)
            {
                const auto delayed = delay.push (bandSamples[i]);
                if (blend)
                    dry[i] += delayed;

                auto s = delayed * inputGain;
                if (! linear)
                {
                    const auto gainDb = above.reductionDb (levels[i]) * above.sign + below.reductionDb (levels[i]) * below.sign;
                    s *= fastExp2 (juce::jlimit (-maxExponent, maxExponent, gainDb * octavesPerDecibel));
                }

                const auto driven = softClipDrive * s;
                const auto clipped = s / std::sqrt (1.0f + driven * driven); // bounded by 1 / drive
                wet[i] += clipped * wetGain;
            }
        }
    }

    for (int path = 0; path < paths; ++path)
    {
        auto* out = io[path];
        const auto* wet = wetSums[(size_t) path].data();
        const auto* dry = drySums[(size_t) path].data();
        if (blend)
        {
            const auto dryGain = 1.0f - amount;
            for (int i = 0; i < numSamples; ++i)
                out[i] = (dryGain * dry[i] + wet[i]) * outputGain;
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                out[i] = wet[i] * outputGain;
        }
    }
}
} // namespace qfn::dsp
