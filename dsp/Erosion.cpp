#include "dsp/Erosion.h"

#include "dsp/FastMaths.h"
#include "dsp/ModuleSupport.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double restDelaySeconds = 0.00016;   // 0.16 ms: the delay the modulation swings around
constexpr double ringSeconds = 0.00032;        // room for twice the rest delay
constexpr double maxFilterFraction = 0.49;     // noise band-pass centre stays below 0.49 fs
constexpr float saturationWidth = 1.95f;       // filter widths from here on saturate the noise
constexpr float noiseLevel = 10.82f;           // band-passed noise scaled back to about unit level
constexpr float noiseDepth = 0.0924214423f;    // noise share of the delay modulation
constexpr float saturationDrive = 3.0f;
constexpr float scaleReferenceHz = 500.0f;     // noise scale 1 at and below this frequency
constexpr float gaussianDeviation = 0.3f;
constexpr float maxAmount = 200.0f;
constexpr float fadeStartWidth = 1.9004999f;   // erosionFade and erosionGainCompensation change course here
constexpr float fadeEndWidth = 3.0f;
constexpr float naturalLogPerLog2 = 0.693147182f; // ln x = ln 2 x log2 x

constexpr float amountExponent = 0.6803f;
constexpr int noiseChunk = 64; // samples of noise and sines made ahead in one pass

/** Amount (0..200) to the modulation factor: 0.109724 a^0.6803, limited to 2 (reached near 71.3;
    about 25.75 gives 1, fully wet). */
float amountCurve (float amountValue) noexcept
{
    return std::min (2.0f, std::pow (amountValue, amountExponent) * 10.9724f * 0.01f);
}

/** amountCurve() for the per-sample modulation, with a^0.6803 = 2^(0.6803 log2 a) from FastMaths
    (relative error below 1e-5); 0 for an amount of 0. For a float or four in a Float4. */
template <typename Float>
Float modulatedAmountCurve (Float amountValue) noexcept
{
    const Float power = amountValue > 0.0f ? fastExp2 (amountExponent * fastLog2 (amountValue)) : 0.0f;
    const Float factor = power * 10.9724f * 0.01f;
    return factor < 2.0f ? factor : 2.0f; // std::min (2, factor)
}

/** Q of the noise band-pass for a filter width: the lower branch of erosionGainCompensation. */
float noiseFilterQ (float width) noexcept
{
    return 1.252f / std::pow (std::max (width, 0.05f), 0.645f);
}

/** The shares of the wet and dry signal and of the sine and the noise in the modulation, for a float
    or four in a Float4. */
template <typename Float>
struct Weights
{
    Float wet, dry, sine, noise;

    static Weights from (Float factor, float noiseBlend) noexcept
    {
        const Float wet = 1.0f < factor ? 1.0f : factor; // std::min (factor, 1)
        return { wet, 1.0f - wet, (1.0f - noiseBlend) * factor, noiseBlend * factor };
    }
};
} // namespace

float erosionGainCompensation (float width) noexcept
{
    if (width <= fadeStartWidth)
        return noiseFilterQ (width);

    // Geometric fall from the lower branch's value at 1.9 to 0.25 at 3.
    const auto q0 = 1.252f / std::pow (1.9f, 0.645f);
    const auto t = juce::jlimit (0.0f, 1.0f, (width - 1.9f) / 1.1f);
    return q0 * std::pow (0.25f / q0, t);
}

float erosionFade (float width) noexcept
{
    if (width <= fadeStartWidth)
        return 1.0f;
    if (width >= fadeEndWidth)
        return 0.0f;
    return 1.0f - std::pow ((width - 1.9f) / 1.1f, 2.5f);
}

void addErosionParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Float = juce::AudioParameterFloat;
    using Range = juce::NormalisableRange<float>;
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };

    layout.add (std::make_unique<Float> (id ("freq"), "Frequency", Range { 1.0f, 20000.0f, 0.1f, 0.3f }, 500.0f),
                std::make_unique<Float> (id ("amount"), "Amount", Range { 0.0f, 200.0f, 0.1f, 1.0f }, 20.0f),
                std::make_unique<Float> (id ("filterWidth"), "Filter Width", Range { 0.0f, 2.5f, 0.001f, 1.0f }, 1.0f),
                std::make_unique<Float> (id ("noiseBlend"), "Noise Blend", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 50.0f),
                std::make_unique<Float> (id ("stereoWidth"), "Stereo Width", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 25.0f),
                std::make_unique<Float> (id ("amDepth"), "AM Depth", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 0.0f));
}

void bindErosion (Erosion& erosion, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    const auto raw = [&] (const char* localId) { return state.getRawParameterValue (prefix + localId); };
    erosion.frequencyHz = raw ("freq");
    erosion.amount = raw ("amount");
    erosion.filterWidth = raw ("filterWidth");
    erosion.noiseBlendPercent = raw ("noiseBlend");
    erosion.stereoWidthPercent = raw ("stereoWidth");
    erosion.amDepthPercent = raw ("amDepth");
}

//==============================================================================
Erosion::Erosion()
{
    lfoLeft.shape = Lfo::sine;
    lfoRight.shape = Lfo::sine;
}

void Erosion::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = sanitisedSpec (spec).sampleRate;

    prepareRingBuffer (ringLeft, sampleRate, (float) (sampleRate * ringSeconds));
    prepareRingBuffer (ringRight, sampleRate, (float) (sampleRate * ringSeconds));

    for (auto* lfo : { &lfoLeft, &lfoRight })
    {
        lfo->prepare (sampleRate);
        lfo->shape = Lfo::sine;
    }

    for (auto* filter : { &noiseFilterA, &noiseFilterB })
    {
        filter->prepare (sampleRate);
        filter->setMode (StateVariableFilter::bandPassUnity);
    }

    reset();
}

void Erosion::reset()
{
    ringLeft.clear (true);
    ringRight.clear (true);
    lfoLeft.reset (0.0);
    lfoRight.reset (0.5); // the right sine runs half a cycle apart
    noiseFilterA.clearState();
    noiseFilterB.clearState();
    // The noise generator runs on: only construction seeds it.
}

void Erosion::setAmountModulation (const float* values, int numValues) noexcept
{
    amountModulation = numValues > 0 ? values : nullptr;
    amountModulationLength = amountModulation != nullptr ? numValues : 0;
}

void Erosion::updateParameters() noexcept
{
    frequency = readParameter (frequencyHz, 1000.0f); // not clamped: the filter and the LFO limit it
    amountFactor = amountCurve (std::max (0.0f, readParameter (amount, 0.0f)));
    noiseBlend = readParameter (noiseBlendPercent, 0.0f) * 0.01f;   // not clamped: weights extrapolate
    stereoWidth = readParameter (stereoWidthPercent, 100.0f) * 0.01f;

    // The refresh always designs with the lower Q branch, also above a width of 1.9.
    const auto q = noiseFilterQ (readParameter (filterWidth, 1.0f));
    const auto centreHz = std::min (frequency, (float) (maxFilterFraction * sampleRate));
    noiseFilterA.setFrequencyAndQ (centreHz, q);
    noiseFilterB.setFrequencyAndQ (centreHz, q);

    lfoLeft.setRate (std::max (0.0f, frequency));
    lfoRight.setRate (std::max (0.0f, frequency));
}

// The polar method in two passes: the generator's draws and the rejection in order, each accepted pair
// kept (the candidate is written at the next free place, which moves on only when it is accepted), then
// the scale of every pair four at a time. The lanes compute what the scalar operations compute, so the
// sequence is the one a pair-by-pair loop gives.
void Erosion::fillGaussians (float* first, float* second, int count) noexcept
{
    jassert (count >= 0 && count <= noiseChunk);
    float values[2 * noiseChunk + 1];
    int made = 0;
    if (hasSpareGaussian)
    {
        values[made++] = spareGaussian;
        hasSpareGaussian = false;
    }

    const auto pairsNeeded = (2 * count - made + 1) / 2;
    float xs[noiseChunk + 4], ys[noiseChunk + 4], radiiSquared[noiseChunk + 4];

    // Uniform values in [-1, 1) from the top 24 bits of each generator output.
    const auto uniform = [this] { return 2.0f * ((float) (generator() >> 8) * (1.0f / 16777216.0f)) - 1.0f; };
    for (int accepted = 0; accepted < pairsNeeded;)
    {
        const auto x = uniform();
        const auto y = uniform();
        const auto radiusSquared = x * x + y * y;
        xs[accepted] = x;
        ys[accepted] = y;
        radiiSquared[accepted] = radiusSquared;
        accepted += (radiusSquared <= 1.0f && radiusSquared != 0.0f) ? 1 : 0;
    }

    // Unused lanes of the last group get a harmless radius.
    for (int p = pairsNeeded; p % 4 != 0; ++p)
        xs[p] = ys[p] = radiiSquared[p] = 1.0f;

    for (int p = 0; p < pairsNeeded; p += 4)
    {
        // ln r^2 from FastMaths' log2 (within 4e-6), held at or below 0 so that r^2 near 1 cannot give
        // the square root a negative argument.
        const auto radiusSquared = loadLanes (radiiSquared + p);
        const auto logRadiusSquared = minLanes (Float4 {}, naturalLogPerLog2 * fastLog2 (radiusSquared));
        const auto scale = sqrtLanes (-2.0f * logRadiusSquared / radiusSquared) * gaussianDeviation;
        storeLanes (xs + p, loadLanes (xs + p) * scale);
        storeLanes (ys + p, loadLanes (ys + p) * scale);
    }

    for (int p = 0; p < pairsNeeded; ++p)
    {
        values[made++] = xs[p];
        values[made++] = ys[p];
    }

    if (made > 2 * count)
    {
        spareGaussian = values[2 * count];
        hasSpareGaussian = true;
    }

    for (int i = 0; i < count; ++i)
    {
        first[i] = values[2 * i];
        second[i] = values[2 * i + 1];
    }
}

void Erosion::process (juce::AudioBuffer<float>& buffer)
{
    updateParameters();

    // Per-sample work on fixed-size rings: any block length is safe without slicing.
    const auto [left, right, numSamples] = stereoBlockOf (buffer);
    if (numSamples == 0)
        return;

    const auto base = (float) (sampleRate * restDelaySeconds); // rest delay, samples
    const auto blockWeights = Weights<float>::from (amountFactor, noiseBlend);
    const auto amDepth = readParameter (amDepthPercent, 0.0f) * 0.01f;
    const auto saturate = readParameter (filterWidth, 1.0f) >= saturationWidth;
    const auto scale = std::sqrt (juce::jlimit (0.0025f, 1.0f, scaleReferenceHz / std::max (frequency, 50.0f)));
    const auto lfoOff = noiseBlend >= 1.0f;

    // The noise, its band-passes and the sines run ahead over a chunk, each in one pass; every
    // generator and filter sees the same sequence as sample by sample, so the output is the same.
    for (int start = 0; start < numSamples; start += noiseChunk)
    {
        const auto count = std::min (noiseChunk, numSamples - start);
        float noiseA[noiseChunk], noiseB[noiseChunk], sineL[noiseChunk], sineR[noiseChunk];

        fillGaussians (noiseA, noiseB, count);

        if (noiseFilterA.isSmoothing() || noiseFilterB.isSmoothing())
        {
            noiseFilterA.processBlock (noiseA, count);
            noiseFilterB.processBlock (noiseB, count);
        }
        else
        {
            StateVariableFilter::processModeBlockPair (noiseFilterA, noiseA, noiseFilterB, noiseB, count);
        }

        if (lfoOff)
        {
            for (int i = 0; i < count; ++i)
            {
                lfoLeft.advance();
                lfoRight.advance();
                sineL[i] = sineR[i] = 0.0f;
            }
        }
        else
        {
            lfoLeft.tickBlock (sineL, count);
            lfoRight.tickBlock (sineR, count);
        }

        // The modulation four samples at a time (each lane does what one sample alone would), then
        // the rings sample by sample. The tail of a short chunk's last group runs on zeros.
        for (int i = count; i % 4 != 0; ++i)
            noiseA[i] = noiseB[i] = sineL[i] = sineR[i] = 0.0f;

        float delaysL[noiseChunk], delaysR[noiseChunk], swingsL[noiseChunk], swingsR[noiseChunk];
        float wetShares[noiseChunk], dryShares[noiseChunk];
        for (int i = 0; i < count; i += 4)
        {
            const auto n = start + i;
            auto w = Weights<Float4> { broadcast (blockWeights.wet), broadcast (blockWeights.dry),
                                       broadcast (blockWeights.sine), broadcast (blockWeights.noise) };
            if (n < amountModulationLength)
            {
                Int4 modulated {};
                Float4 a {};
                for (int lane = 0; lane < 4; ++lane)
                {
                    modulated[lane] = n + lane < amountModulationLength ? -1 : 0;
                    a[lane] = modulated[lane] != 0 ? amountModulation[n + lane] : 0.0f;
                }

                const Float4 limited = a > 0.0f ? minLanes (a, broadcast (maxAmount)) : 0.0f; // NaN -> 0
                const auto m = Weights<Float4>::from (modulatedAmountCurve (limited), noiseBlend);
                w = { select (modulated, m.wet, w.wet), select (modulated, m.dry, w.dry),
                      select (modulated, m.sine, w.sine), select (modulated, m.noise, w.noise) };
            }

            const auto lfoL = loadLanes (sineL + i), lfoR = loadLanes (sineR + i);
            const auto nA = loadLanes (noiseA + i) * noiseLevel * scale;
            const auto nB = loadLanes (noiseB + i) * noiseLevel * scale;

            auto nL = noiseDepth * nA;
            Float4 nR;
            if (saturate)
            {
                nL = fastTanh (saturationDrive * nL);
                nR = fastTanh (saturationDrive * noiseDepth * nB);
            }
            else
            {
                nR = (stereoWidth * nB + (1.0f - stereoWidth) * nA) * noiseDepth;
            }

            // The reads hold the delays within the rings.
            const auto sineMix = stereoWidth * lfoR + (1.0f - stereoWidth) * lfoL;
            storeLanes (delaysL + i, base + base * (nL * w.noise + lfoL * w.sine));
            storeLanes (delaysR + i, base + base * (sineMix * w.sine + nR * w.noise));
            storeLanes (swingsL + i, 1.0f + amDepth * w.noise * nL);
            storeLanes (swingsR + i, 1.0f + amDepth * w.noise * nR);
            storeLanes (wetShares + i, w.wet);
            storeLanes (dryShares + i, w.dry);
        }

        for (int i = 0; i < count; ++i)
        {
            const auto n = start + i;
            const auto xL = left[n];
            ringLeft.write (xL);
            left[n] = ringLeft.readLinear (delaysL[i]) * swingsL[i] * wetShares[i] + dryShares[i] * xL;

            if (right != nullptr)
            {
                const auto xR = right[n];
                ringRight.write (xR);
                right[n] = ringRight.readLinear (delaysR[i]) * swingsR[i] * wetShares[i] + dryShares[i] * xR;
            }
        }
    }

    amountModulation = nullptr;
    amountModulationLength = 0;
}
} // namespace qfn::dsp
