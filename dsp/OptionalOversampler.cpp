#include "dsp/OptionalOversampler.h"

#include "dsp/FastMaths.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace qfn::dsp
{
namespace
{
constexpr int largestOrder = 4; // 16x

// The high-quality half-band set, per doubling n = 0, 1, ...: normalised transition widths 0.10 up and
// 0.12 down, halved for the first doubling; stop bands -90 dB up and -75 dB down, 10 dB less deep per
// further doubling (the later doublings only have to keep the images of the earlier ones apart).
constexpr float transitionUp = 0.10f, transitionDown = 0.12f;
constexpr float stopBandUpDb = -90.0f, stopBandDownDb = -75.0f, stopBandStepDb = 10.0f;

// States this close to zero are flushed after every block, so that a chain that falls silent does not
// wander into denormals.
constexpr float tinyState = 1.0e-8f;

/** The stage's all-pass coefficients in the order the chains use them: the direct path's sections,
    then the delayed path's after its leading pure delay; the second half (rounded down) forms the
    delayed chain. */
void designChains (float transitionWidth, float stopBandDb, int numChannelsWithSpare, std::array<float, OptionalOversampler::maxSections>& direct,
                   std::array<float, OptionalOversampler::maxSections>& delayed, int& numDirect, int& numDelayed,
                   std::vector<float>& directState, std::vector<float>& delayedState)
{
    const auto design = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopBandDb);
    std::vector<float> all;
    for (int i = 0; i < design.directPath.size(); ++i)
        all.push_back (design.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < design.delayedPath.size(); ++i)
        all.push_back (design.delayedPath.getObjectPointer (i)->coefficients[0]);

    const auto total = (int) all.size();
    numDelayed = total / 2;
    numDirect = total - numDelayed;
    jassert (numDirect <= OptionalOversampler::maxSections);
    numDirect = std::min (numDirect, OptionalOversampler::maxSections);
    numDelayed = std::min (numDelayed, numDirect);

    direct.fill (0.0f);
    delayed.fill (0.0f);
    for (int i = 0; i < numDirect; ++i)
        direct[(size_t) i] = all[(size_t) i];
    for (int i = 0; i < numDelayed; ++i)
        delayed[(size_t) i] = all[(size_t) (total - numDelayed + i)];

    directState.assign ((size_t) (numChannelsWithSpare * OptionalOversampler::maxSections), 0.0f);
    delayedState.assign ((size_t) (numChannelsWithSpare * OptionalOversampler::maxSections), 0.0f);
}

Float4 lanes (float a, float b, float c, float d) noexcept { return Float4 { a, b, c, d }; }

/** The section states of two channels as vectors {first direct, second direct, first delayed, second
    delayed} for the sections both chains have, and {first, second, 0, 0} for the direct chain's extra one. */
struct PairState
{
    std::array<Float4, OptionalOversampler::maxSections> section {};
    Float4 extra {};
};
} // namespace

void OptionalOversampler::prepare (int order, int numChannels, int newMaxBlockSize)
{
    maxBlockSize = std::max (1, newMaxBlockSize);
    numPreparedChannels = numChannels > 0 ? numChannels : 2;
    const auto numStages = std::min (order, largestOrder);
    factor = numStages > 0 ? 1 << numStages : 1;

    stages.clear();
    latencySamples = 0.0f;
    if (numStages <= 0)
        return;

    // The delay is the framework's own figure for the same filters (its phase delay near DC).
    latencySamples = juce::dsp::Oversampling<float> (1, (size_t) numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                     true, false)
                         .getLatencyInSamples();

    const auto withSpare = numPreparedChannels + 1;
    stages.resize ((size_t) numStages);
    for (int n = 0; n < numStages; ++n)
    {
        auto& stage = stages[(size_t) n];
        const auto firstHalf = n == 0 ? 0.5f : 1.0f;
        designChains (transitionUp * firstHalf, stopBandUpDb + stopBandStepDb * (float) n, withSpare, stage.up.direct,
                      stage.up.delayed, stage.up.numDirect, stage.up.numDelayed, stage.up.directState, stage.up.delayedState);
        designChains (transitionDown * firstHalf, stopBandDownDb + stopBandStepDb * (float) n, withSpare, stage.down.direct,
                      stage.down.delayed, stage.down.numDirect, stage.down.numDelayed, stage.down.directState,
                      stage.down.delayedState);
        stage.downDelay.assign ((size_t) withSpare, 0.0f);
        stage.buffer.setSize (numPreparedChannels, maxBlockSize << (n + 1), false, true, false);
    }
    spareChannel.assign ((size_t) (maxBlockSize * factor), 0.0f);
}

void OptionalOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        for (auto* chains : { &stage.up, &stage.down })
        {
            std::fill (chains->directState.begin(), chains->directState.end(), 0.0f);
            std::fill (chains->delayedState.begin(), chains->delayedState.end(), 0.0f);
        }
        std::fill (stage.downDelay.begin(), stage.downDelay.end(), 0.0f);
        stage.buffer.clear();
    }
}

int OptionalOversampler::getLatencySamples() const noexcept
{
    return stages.empty() ? 0 : (int) std::ceil (latencySamples);
}

juce::dsp::AudioBlock<float> OptionalOversampler::processUp (juce::dsp::AudioBlock<float> block, int channels, int numSamples) noexcept
{
    const auto spare = numPreparedChannels;
    auto length = numSamples;
    for (size_t n = 0; n < stages.size(); ++n)
    {
        auto& stage = stages[n];
        const auto input = [&] (int channel) -> const float*
        { return n == 0 ? block.getChannelPointer ((size_t) channel) : stages[n - 1].buffer.getReadPointer (channel); };

        for (int first = 0; first < channels; first += 2)
        {
            const auto paired = first + 1 < channels;
            upsamplePair (stage.up, first, paired ? first + 1 : spare, input (first), input (paired ? first + 1 : first),
                          stage.buffer.getWritePointer (first), paired ? stage.buffer.getWritePointer (first + 1) : spareChannel.data(),
                          length);
        }
        flushTinyStates (stage.up);
        length *= 2;
    }

    return juce::dsp::AudioBlock<float> (stages.back().buffer).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) length);
}

void OptionalOversampler::processDown (juce::dsp::AudioBlock<float> block, int channels, int numSamples) noexcept
{
    const auto spare = numPreparedChannels;
    for (auto n = (int) stages.size() - 1; n >= 0; --n)
    {
        auto& stage = stages[(size_t) n];
        const auto outputLength = numSamples << n;
        const auto output = [&] (int channel)
        { return n == 0 ? block.getChannelPointer ((size_t) channel) : stages[(size_t) n - 1].buffer.getWritePointer (channel); };

        for (int first = 0; first < channels; first += 2)
        {
            const auto paired = first + 1 < channels;
            downsamplePair (stage.down, stage.downDelay.data(), first, paired ? first + 1 : spare,
                            stage.buffer.getReadPointer (first), stage.buffer.getReadPointer (paired ? first + 1 : first),
                            output (first), paired ? output (first + 1) : spareChannel.data(), outputLength);
        }
        flushTinyStates (stage.down);
    }
}

namespace
{
/** Loads two channels' states into vectors. */
void loadPair (PairState& pair, const float* directFirst, const float* directSecond, const float* delayedFirst,
               const float* delayedSecond, int numDirect, int numDelayed) noexcept
{
    for (int j = 0; j < numDelayed; ++j)
        pair.section[(size_t) j] = lanes (directFirst[j], directSecond[j], delayedFirst[j], delayedSecond[j]);
    if (numDirect > numDelayed)
        pair.extra = lanes (directFirst[numDelayed], directSecond[numDelayed], 0.0f, 0.0f);
}

void storePair (const PairState& pair, float* directFirst, float* directSecond, float* delayedFirst, float* delayedSecond,
                int numDirect, int numDelayed) noexcept
{
    for (int j = 0; j < numDelayed; ++j)
    {
        const auto& s = pair.section[(size_t) j];
        directFirst[j] = s[0];
        directSecond[j] = s[1];
        delayedFirst[j] = s[2];
        delayedSecond[j] = s[3];
    }
    if (numDirect > numDelayed)
    {
        directFirst[numDelayed] = pair.extra[0];
        directSecond[numDelayed] = pair.extra[1];
    }
}

/** A section count known only at run time; the designs in use get theirs as compile-time constants. */
struct RuntimeCount
{
    int value;
};

/** Both chains of both channels, one sample each: lanes {first direct, second direct, first delayed,
    second delayed}. Each section: y = a x + s, s = x - a y. */
template <typename Count, typename Extra>
Float4 runChains (Float4 x, PairState& pair, const std::array<Float4, OptionalOversampler::maxSections>& a,
                  Float4 extraA, Count numDelayed, Extra hasExtra) noexcept
{
    for (int j = 0; j < numDelayed.value; ++j)
    {
        const auto y = a[(size_t) j] * x + pair.section[(size_t) j];
        pair.section[(size_t) j] = x - a[(size_t) j] * y;
        x = y;
    }
    if (hasExtra.value)
    {
        const auto y = extraA * x + pair.extra;
        pair.extra = x - extraA * y;
        x = Float4 { y[0], y[1], x[2], x[3] };
    }
    return x;
}

/** Calls loop (count, extra) with the number of shared sections and whether the direct chain has one
    more: as compile-time constants for the counts the designs use (1 to 6 shared sections), so that
    the sections unroll and their states stay in registers, otherwise as run-time values. */
template <typename Loop>
void withSectionCounts (int numDelayed, bool hasExtra, Loop&& loop) noexcept
{
    const auto withCount = [&] (auto count)
    {
        if (hasExtra)
            loop (count, std::true_type());
        else
            loop (count, std::false_type());
    };

    switch (numDelayed)
    {
        case 1: withCount (std::integral_constant<int, 1>()); break;
        case 2: withCount (std::integral_constant<int, 2>()); break;
        case 3: withCount (std::integral_constant<int, 3>()); break;
        case 4: withCount (std::integral_constant<int, 4>()); break;
        case 5: withCount (std::integral_constant<int, 5>()); break;
        case 6: withCount (std::integral_constant<int, 6>()); break;
        default: loop (RuntimeCount { numDelayed }, RuntimeCount { hasExtra ? 1 : 0 }); break;
    }
}

/** The coefficients as vectors, to match PairState's lanes. */
void coefficientLanes (const std::array<float, OptionalOversampler::maxSections>& direct,
                       const std::array<float, OptionalOversampler::maxSections>& delayed, int numDirect, int numDelayed,
                       std::array<Float4, OptionalOversampler::maxSections>& a, Float4& extraA) noexcept
{
    for (int j = 0; j < numDelayed; ++j)
        a[(size_t) j] = lanes (direct[(size_t) j], direct[(size_t) j], delayed[(size_t) j], delayed[(size_t) j]);
    extraA = numDirect > numDelayed ? lanes (direct[(size_t) numDelayed], direct[(size_t) numDelayed], 0.0f, 0.0f)
                                    : Float4 {};
}
} // namespace

void OptionalOversampler::upsamplePair (Chains& chains, int first, int second, const float* inFirst, const float* inSecond,
                                        float* outFirst, float* outSecond, int numSamples) noexcept
{
    auto* directFirst = chains.directState.data() + first * maxSections;
    auto* directSecond = chains.directState.data() + second * maxSections;
    auto* delayedFirst = chains.delayedState.data() + first * maxSections;
    auto* delayedSecond = chains.delayedState.data() + second * maxSections;

    PairState pair;
    loadPair (pair, directFirst, directSecond, delayedFirst, delayedSecond, chains.numDirect, chains.numDelayed);
    std::array<Float4, maxSections> a;
    Float4 extraA;
    coefficientLanes (chains.direct, chains.delayed, chains.numDirect, chains.numDelayed, a, extraA);
    const auto hasExtra = chains.numDirect > chains.numDelayed;

    // Each input sample enters both chains: the direct one gives output 2i, the delayed one 2i + 1.
    withSectionCounts (chains.numDelayed, hasExtra, [&] (auto count, auto extra)
    {
        auto state = pair; // a local copy the compiler can keep in registers
        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = runChains (lanes (inFirst[i], inSecond[i], inFirst[i], inSecond[i]), state, a, extraA, count, extra);
            outFirst[2 * i] = y[0];
            outSecond[2 * i] = y[1];
            outFirst[2 * i + 1] = y[2];
            outSecond[2 * i + 1] = y[3];
        }
        pair = state;
    });

    storePair (pair, directFirst, directSecond, delayedFirst, delayedSecond, chains.numDirect, chains.numDelayed);
}

void OptionalOversampler::downsamplePair (Chains& chains, float* delays, int first, int second, const float* inFirst,
                                          const float* inSecond, float* outFirst, float* outSecond, int numSamples) noexcept
{
    auto* directFirst = chains.directState.data() + first * maxSections;
    auto* directSecond = chains.directState.data() + second * maxSections;
    auto* delayedFirst = chains.delayedState.data() + first * maxSections;
    auto* delayedSecond = chains.delayedState.data() + second * maxSections;

    PairState pair;
    loadPair (pair, directFirst, directSecond, delayedFirst, delayedSecond, chains.numDirect, chains.numDelayed);
    std::array<Float4, maxSections> a;
    Float4 extraA;
    coefficientLanes (chains.direct, chains.delayed, chains.numDirect, chains.numDelayed, a, extraA);
    const auto hasExtra = chains.numDirect > chains.numDelayed;

    // Input 2i passes the direct chain, input 2i + 1 the delayed one; the output is the mean of the direct
    // result and the delayed chain's result of the previous pair.
    auto delayFirst = delays[first], delaySecond = delays[second];
    withSectionCounts (chains.numDelayed, hasExtra, [&] (auto count, auto extra)
    {
        auto state = pair; // a local copy the compiler can keep in registers
        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = runChains (lanes (inFirst[2 * i], inSecond[2 * i], inFirst[2 * i + 1], inSecond[2 * i + 1]), state, a,
                                      extraA, count, extra);
            outFirst[i] = (delayFirst + y[0]) * 0.5f;
            outSecond[i] = (delaySecond + y[1]) * 0.5f;
            delayFirst = y[2];
            delaySecond = y[3];
        }
        pair = state;
    });
    delays[first] = delayFirst;
    delays[second] = delaySecond;

    storePair (pair, directFirst, directSecond, delayedFirst, delayedSecond, chains.numDirect, chains.numDelayed);
}

void OptionalOversampler::flushTinyStates (Chains& chains) noexcept
{
    for (auto* states : { &chains.directState, &chains.delayedState })
        for (auto& s : *states)
            if (! (s < -tinyState || s > tinyState))
                s = 0.0f;
}
} // namespace qfn::dsp
