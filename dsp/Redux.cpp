#include "dsp/Redux.h"

#include "dsp/FastMaths.h"
#include "dsp/ModuleSupport.h"

#include <cmath>
#include <cstring>

namespace qfn::dsp
{
namespace
{
constexpr double dryWetRampSeconds = 0.02;
constexpr float filterQ = 0.70700002f;
constexpr float minFilterHz = 20.0f;
constexpr double maxFilterFraction = 0.45;     // filter corners stay below 0.45 fs
constexpr float preFilterFraction = 0.4f;      // pre low-pass corner, fraction of the hold rate
constexpr float postFilterFraction = 0.5f;     // post low-pass corner at 0 octaves: the hold rate's Nyquist
constexpr float maxMuLaw = 255.0f;             // shape 100 % gives mu = 256
constexpr int maxPeriod = 1 << 28;             // keeps period + jitter far from int overflow
constexpr std::uint32_t seedLeft = 0xBEEFu, seedRight = 0xFEEDu;
constexpr int quantiseChunk = 64;              // samples per pass of the block quantiser (stack storage)
constexpr float exactIntegerBound = 8388608.0f; // 2^23: from here on every float is a whole number

float filterCornerHz (float hz, double rate) noexcept
{
    return hz < minFilterHz ? minFilterHz : std::min (hz, (float) (maxFilterFraction * rate));
}

std::uint32_t xorshift32 (std::uint32_t s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

int roundToInt (float x) noexcept { return (int) std::round (x); } // halves away from zero

/** std::round per lane, halves away from zero, the sign of zero kept: truncate, then step one away
    from zero where the dropped fraction (exact) is at least one half. Whole numbers (2^23 and up),
    infinities and NaN come back unchanged. */
Float4 roundLanes (Float4 x) noexcept
{
    const auto truncated = __builtin_convertvector (__builtin_convertvector (x, Int4), Float4);
    const auto fraction = x - truncated;
    const auto one = broadcast (1.0f), zero = broadcast (0.0f);
    auto rounded = truncated + select (fraction >= broadcast (0.5f), one, zero) - select (fraction <= broadcast (-0.5f), one, zero);
    rounded = detail::withSignOf (rounded, x);
    return select (absLanes (x) < broadcast (exactIntegerBound), rounded, x);
}
} // namespace

void addReduxParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    using Range = juce::NormalisableRange<float>;
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };

    layout.add (std::make_unique<Float> (id ("rate"), "Rate", Range { 200.0f, 27000.0f, 1.0f, 0.4f }, 22050.0f),
                std::make_unique<Float> (id ("jitter"), "Jitter", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<Bool> (id ("preOn"), "Pre Filter", false),
                std::make_unique<Bool> (id ("postOn"), "Post Filter", true),
                std::make_unique<Float> (id ("postOct"), "Post Octave", Range { -2.0f, 2.0f, 0.01f, 1.0f }, 0.0f),
                std::make_unique<Float> (id ("bits"), "Bits", Range { 1.0f, 16.0f, 1.0f, 1.0f }, 16.0f),
                std::make_unique<Float> (id ("shape"), "Shape", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<Bool> (id ("dcShift"), "DC Shift", false),
                std::make_unique<Float> (id ("dryWet"), "Dry/Wet", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 100.0f));
}

void bindRedux (Redux& redux, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    const auto raw = [&] (const char* localId) { return state.getRawParameterValue (prefix + localId); };
    redux.rateHz = raw ("rate");
    redux.jitterPercent = raw ("jitter");
    redux.preOnValue = raw ("preOn");
    redux.postOnValue = raw ("postOn");
    redux.postOctaves = raw ("postOct");
    redux.bitsValue = raw ("bits");
    redux.shapePercent = raw ("shape");
    redux.dcShiftValue = raw ("dcShift");
    redux.dryWetPercent = raw ("dryWet");
}

//==============================================================================
int Redux::SampleAndHold::nominalPeriod() const noexcept
{
    if (! (rate > 0.0f))
        return (int) sampleRate;

    const auto ratio = sampleRate / rate;
    return ratio < 1.0f ? 1 : std::min (roundToInt (std::min (ratio, (float) maxPeriod)), maxPeriod);
}

void Redux::SampleAndHold::setRate (float newRateHz, float newJitter) noexcept
{
    rate = newRateHz;
    jitter = juce::jlimit (0.0f, 1.0f, newJitter);
    period = nominalPeriod();
}

float Redux::SampleAndHold::processSample (float x) noexcept
{
    if (++counter < period)
        return held;

    counter = 0;
    held = x;

    auto next = nominalPeriod();
    if (jitter > 0.0f)
    {
        // Each hold lasts the nominal period plus or minus up to jitter x period, uniformly drawn.
        state = xorshift32 (state);
        const auto r = (float) (state & 0xFFFFFFu) / 16777215.0f;
        next = std::max (1, next + roundToInt ((r - 0.5f) * 2.0f * jitter * (float) next));
    }
    period = next;
    return held;
}

//==============================================================================
Redux::Redux()
{
    dryWet.setCurrentAndTargetValue (1.0f);
}

void Redux::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = sanitisedSpec (spec).sampleRate;

    for (auto* filter : { &preFilterLeft, &preFilterRight, &postFilterLeft, &postFilterRight })
    {
        filter->prepare (sampleRate);
        filter->setMode (StateVariableFilter::lowPass);
    }

    for (auto* hold : { &holdLeft, &holdRight })
    {
        hold->sampleRate = (float) sampleRate;
        hold->held = 0.0f;
        hold->counter = 0;
        hold->period = hold->nominalPeriod();
    }
    holdLeft.state = seedLeft;
    holdRight.state = seedRight;

    dryWet.reset (sampleRate, dryWetRampSeconds);
    reset();
}

void Redux::reset()
{
    for (auto* filter : { &preFilterLeft, &preFilterRight, &postFilterLeft, &postFilterRight })
        filter->clearState();

    for (auto* hold : { &holdLeft, &holdRight })
    {
        hold->held = 0.0f;
        hold->counter = 0;
    }
}

void Redux::updateParameters() noexcept
{
    auto rate = readParameter (rateHz, 22050.0f);
    rate = rate < 1.0f ? 1.0f : std::min (rate, (float) sampleRate); // above the sample rate: a hold of one sample
    const auto jitter = juce::jlimit (0.0f, 100.0f, readParameter (jitterPercent, 0.0f)) * 0.01f;

    preOn = isOn (readParameter (preOnValue, 0.0f));
    postOn = isOn (readParameter (postOnValue, 1.0f));

    const auto octaves = juce::jlimit (-2.0f, 2.0f, readParameter (postOctaves, 0.0f));
    const auto bitDepth = juce::jlimit (1.0f, 16.0f, readParameter (bitsValue, 16.0f));
    const auto shapeAmount = juce::jlimit (0.0f, 100.0f, readParameter (shapePercent, 0.0f));
    dcShift = isOn (readParameter (dcShiftValue, 0.0f));
    const auto mix = juce::jlimit (0.0f, 100.0f, readParameter (dryWetPercent, 100.0f));

    // Every block restarts the hold length at the nominal period; a jittered length lasts at most
    // until the next block.
    holdLeft.setRate (rate, jitter);
    holdRight.setRate (rate, jitter);

    if (preOn)
    {
        const auto cornerHz = filterCornerHz (rate * preFilterFraction, sampleRate);
        preFilterLeft.setFrequencyAndQ (cornerHz, filterQ);
        preFilterRight.setFrequencyAndQ (cornerHz, filterQ);
    }

    if (postOn)
    {
        const auto cornerHz = filterCornerHz (std::pow (2.0f, octaves) * rate * postFilterFraction, sampleRate);
        postFilterLeft.setFrequencyAndQ (cornerHz, filterQ);
        postFilterRight.setFrequencyAndQ (cornerHz, filterQ);
    }

    bits = roundToInt (bitDepth);
    shape = shapeAmount * 0.01f;
    levels = std::pow (2.0f, (float) bits) - 1.0f;
    dcOffset = dcShift ? 1.0f / levels : 0.0f; // half a step: the mid-tread quantiser becomes mid-rise
    tabulateExpansion();

    dryWet.setTargetValue (mix * 0.01f);
}

float Redux::quantizeSample (float x) const noexcept
{
    const auto b = juce::jlimit (-1.0f, 1.0f, x + dcOffset);
    const auto h = levels * 0.5f; // steps per unit amplitude

    if (shape <= 0.0f)
        return std::round (b * h) / h - dcOffset;

    const auto mu = shape * maxMuLaw + 1.0f;
    return companded (b, mu, std::log (mu + 1.0f), false) - dcOffset;
}

float Redux::companded (float b, float mu, float w, bool tabulated) const noexcept
{
    // mu-law companding: y = sgn(b) ln (1 + mu |b|) / ln (1 + mu), quantised, then expanded back.
    const auto h = levels * 0.5f;
    const auto s = b < 0.0f ? -1.0f : 1.0f;
    const auto y = s * std::log (std::abs (b) * mu + 1.0f) / w;
    const auto steps = std::round (y * h);
    if (tabulated && std::abs (steps) <= (float) maxTabulatedSteps) // NaN goes the long way
        return s * expandedSteps[(size_t) std::abs (steps)];

    const auto c = steps / h;
    return s * (std::exp (std::abs (c) * w) - 1.0f) / mu;
}

void Redux::tabulateExpansion() noexcept
{
    // (e^(|n / h| w) - 1) / mu for every step count n the quantiser can give at up to 8 bits: the
    // expansion's exponential then runs once per setting rather than once per captured sample.
    // s x that equals (s (e^(|c| w) - 1)) / mu bit for bit, s being +-1.
    tableReady = shape > 0.0f && bits <= maxTabulatedBits;
    if (! tableReady || (bits == tabulatedBits && shape == tabulatedShape))
        return;

    const auto mu = shape * maxMuLaw + 1.0f;
    const auto w = std::log (mu + 1.0f);
    const auto h = levels * 0.5f;
    for (int n = 0; n <= maxTabulatedSteps; ++n)
        expandedSteps[(size_t) n] = (std::exp (std::abs ((float) n / h) * w) - 1.0f) / mu;
    tabulatedBits = bits;
    tabulatedShape = shape;
}

void Redux::quantizeBlock (float* samples, int numSamples) const noexcept
{
    if (shape > 0.0f)
    {
        // The companding curve's constants once per block, and a sample equal (bit for bit) to the one
        // before it reuses its result: the hold repeats each captured value for a whole period.
        const auto mu = shape * maxMuLaw + 1.0f;
        const auto w = std::log (mu + 1.0f);
        std::uint32_t lastBits = 0;
        auto lastResult = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            std::uint32_t sampleBits;
            std::memcpy (&sampleBits, samples + i, sizeof (sampleBits));
            if (i == 0 || sampleBits != lastBits)
            {
                lastBits = sampleBits;
                lastResult = companded (juce::jlimit (-1.0f, 1.0f, samples[i] + dcOffset), mu, w, tableReady) - dcOffset;
            }
            samples[i] = lastResult;
        }
        return;
    }

    // The linear quantiser of quantizeSample(), four samples at a time: the same operations per lane.
    const auto offset = broadcast (dcOffset);
    const auto h = broadcast (levels * 0.5f);
    const auto lowest = broadcast (-1.0f), highest = broadcast (1.0f);
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const auto shifted = loadLanes (samples + i) + offset;
        const auto b = select (shifted < lowest, lowest, select (highest < shifted, highest, shifted)); // juce::jlimit
        storeLanes (samples + i, roundLanes (b * h) / h - offset);
    }
    for (; i < numSamples; ++i)
        samples[i] = quantizeSample (samples[i]);
}

void Redux::process (juce::AudioBuffer<float>& buffer)
{
    updateParameters();

    // Per-sample work only and no block-sized storage: any block length is safe without slicing.
    const auto [left, right, numSamples] = stereoBlockOf (buffer);
    if (numSamples == 0)
        return;

    // Equal-power blend; a settled ramp keeps its gains for the whole block.
    const auto settledGains = equalPowerGains (dryWet.getTargetValue());

    // Per chunk: the filters and holds sample by sample, the quantiser over the chunk, then the blend.
    float held[2][quantiseChunk];
    for (int start = 0; start < numSamples; start += quantiseChunk)
    {
        const auto length = std::min (quantiseChunk, numSamples - start);
        const auto* inL = left + start;
        const auto* inR = right != nullptr ? right + start : nullptr;

        for (int n = 0; n < length; ++n)
        {
            auto v = preOn ? preFilterLeft.processSample (inL[n]) : inL[n];
            v = holdLeft.processSample (v);
            held[0][n] = postOn ? postFilterLeft.processSample (v) : v;

            if (inR != nullptr)
            {
                auto r = preOn ? preFilterRight.processSample (inR[n]) : inR[n];
                r = holdRight.processSample (r);
                held[1][n] = postOn ? postFilterRight.processSample (r) : r;
            }
        }

        quantizeBlock (held[0], length);
        if (inR != nullptr)
            quantizeBlock (held[1], length);

        for (int n = 0; n < length; ++n)
        {
            const auto [wet, dry] = nextEqualPowerGains (dryWet, settledGains);
            left[start + n] = held[0][n] * wet + left[start + n] * dry;
            if (right != nullptr)
                right[start + n] = held[1][n] * wet + right[start + n] * dry;
        }
    }
}
} // namespace qfn::dsp
