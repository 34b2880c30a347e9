#include <gtest/gtest.h>

#include "dsp/StereoSectionCascade.h"
#include "support/ScopedVectorPath.h"
#include "support/Signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using qfn::StateVariableFilter;

using qfn::dsp::StereoSectionCascade;
using qfn::dsp::VectorPath;
using qfn::test::ScopedVectorPath;
using qfn::test::firstDifference;

namespace
{
constexpr double stereoSectionCascadeFs = 48000.0;
constexpr int length = 1500;

StateVariableFilter makeSection (int mode, float frequencyHz, float q, float gainDb)
{
    StateVariableFilter section;
    section.setMode (mode);
    section.setFrequencyAndQ (frequencyHz, q);
    section.setGainDb (gainDb);
    section.prepare (stereoSectionCascadeFs); // no ramp runs after prepare()
    return section;
}

// Noise with runs of +0 and -0 and a stretch of silence, so that exact zeros pass through every mix.
std::vector<float> testSignal (std::uint32_t seed)
{
    const auto noise = qfn::test::noise (length, 1, seed);
    std::vector<float> x (noise.getReadPointer (0), noise.getReadPointer (0) + length);
    for (int n = 0; n < 64; ++n)
        x[(size_t) n] = (n % 2 == 0) ? 0.0f : -0.0f;
    for (int n = 700; n < 900; ++n)
        x[(size_t) n] = 0.0f;
    return x;
}

// The sections of one channel, each over the whole block with its own loop.
void runOneByOne (std::vector<StateVariableFilter>& chain, std::vector<float>& x)
{
    for (auto& section : chain)
        section.processModeBlock (x.data(), (int) x.size());
}

std::vector<StateVariableFilter> chainOf (const std::vector<int>& modes, float offsetHz)
{
    std::vector<StateVariableFilter> chain;
    for (size_t i = 0; i < modes.size(); ++i)
        chain.push_back (makeSection (modes[i], 150.0f * (float) (i + 1) + offsetHz, 0.6f + 0.7f * (float) i, i % 2 == 0 ? 5.0f : -7.0f));
    return chain;
}
} // namespace

TEST (StereoSectionCascade, EveryModeButThePeakIsBitIdenticalToTheSectionsOwnLoops)
{
    const ScopedVectorPath baseline (VectorPath::baseline);
    // Every response but the peak, the two channels in different orders of modes, and an unknown mode (low-pass).
    const std::vector<int> leftModes { 0, 1, 2, 3, 4, 6, 7, 8, 9, 42 };
    const std::vector<int> rightModes { 9, 8, 7, 6, 4, 3, 2, 1, 0, -1 };

    auto leftCascaded = chainOf (leftModes, 0.0f), rightCascaded = chainOf (rightModes, 37.0f);
    auto leftAlone = leftCascaded, rightAlone = rightCascaded;

    auto left = testSignal (3), right = testSignal (4);
    auto expectedLeft = left, expectedRight = right;

    for (int block = 0; block < 3; ++block) // states carry over from block to block
    {
        StereoSectionCascade cascade;
        for (size_t i = 0; i < leftModes.size(); ++i)
        {
            ASSERT_TRUE (StereoSectionCascade::canRun (leftCascaded[i]));
            cascade.add (leftCascaded[i], &rightCascaded[i]);
        }
        cascade.process (left.data(), right.data(), length);
        EXPECT_TRUE (cascade.isEmpty());

        runOneByOne (leftAlone, expectedLeft);
        runOneByOne (rightAlone, expectedRight);

        ASSERT_EQ (firstDifference (left.data(), expectedLeft.data(), length), -1) << "block " << block;
        ASSERT_EQ (firstDifference (right.data(), expectedRight.data(), length), -1) << "block " << block;
        for (size_t i = 0; i < leftModes.size(); ++i)
        {
            EXPECT_EQ (leftCascaded[i].ic1eq, leftAlone[i].ic1eq);
            EXPECT_EQ (leftCascaded[i].ic2eq, leftAlone[i].ic2eq);
            EXPECT_EQ (rightCascaded[i].ic1eq, rightAlone[i].ic1eq);
            EXPECT_EQ (rightCascaded[i].ic2eq, rightAlone[i].ic2eq);
        }
    }
}

TEST (StereoSectionCascade, SingleChannelLeavesNoSecondChannelTouched)
{
    const ScopedVectorPath baseline (VectorPath::baseline);
    auto cascaded = chainOf ({ 1, 7, 9, 4, 0 }, 0.0f);
    auto alone = cascaded;
    auto x = testSignal (5), expected = x;

    StereoSectionCascade cascade;
    for (auto& section : cascaded)
        cascade.add (section, nullptr);
    cascade.process (x.data(), nullptr, length);
    runOneByOne (alone, expected);

    EXPECT_EQ (firstDifference (x.data(), expected.data(), length), -1);
}

TEST (StereoSectionCascade, RampingSectionsAndThePeakStayOut)
{
    auto section = makeSection (StateVariableFilter::bell, 1000.0f, 1.0f, 3.0f);
    EXPECT_TRUE (StereoSectionCascade::canRun (section));
    section.setGainDb (9.0f);
    EXPECT_FALSE (StereoSectionCascade::canRun (section)); // a ramp runs
    EXPECT_FALSE (StereoSectionCascade::canRun (makeSection (StateVariableFilter::peak, 1000.0f, 1.0f, 0.0f)));
}

TEST (StereoSectionCascade, BlocksShorterThanTheChainGiveTheSameValues)
{
    const ScopedVectorPath baseline (VectorPath::baseline);
    // Seven stages (an odd count) over blocks of 1 to 13 samples: most steps fill the chain only
    // partly, at its start and its end.
    const std::vector<int> modes { 1, 9, 7, 4, 8, 0, 6 };
    auto leftCascaded = chainOf (modes, 0.0f), rightCascaded = chainOf (modes, 55.0f);
    auto leftAlone = leftCascaded, rightAlone = rightCascaded;
    auto left = testSignal (7), right = testSignal (8);
    auto expectedLeft = left, expectedRight = right;

    StereoSectionCascade cascade;
    for (int start = 0, size = 1; start < length; start += size, size = size % 13 + 1)
    {
        const auto count = std::min (size, length - start);
        for (size_t i = 0; i < modes.size(); ++i)
            cascade.add (leftCascaded[i], &rightCascaded[i]);
        cascade.process (left.data() + start, right.data() + start, count);
        for (size_t i = 0; i < modes.size(); ++i)
        {
            leftAlone[i].processModeBlock (expectedLeft.data() + start, count);
            rightAlone[i].processModeBlock (expectedRight.data() + start, count);
        }
    }

    EXPECT_EQ (firstDifference (left.data(), expectedLeft.data(), length), -1);
    EXPECT_EQ (firstDifference (right.data(), expectedRight.data(), length), -1);
}

namespace
{
// Every mode the cascade runs, repeated to fill a chain of any length.
std::vector<int> modesOfLength (int numStages)
{
    const int cycle[] { 1, 9, 7, 4, 8, 0, 6, 2, 3 };
    std::vector<int> modes;
    for (int i = 0; i < numStages; ++i)
        modes.push_back (cycle[i % 9]);
    return modes;
}

/** Runs the chain through the cascade (on the active path) and through each section's own loop, in
    blocks of 1 to 13 samples, so that the chain fills and drains in every block. */
struct CascadeRun
{
    std::vector<float> cascadedLeft, cascadedRight, aloneLeft, aloneRight;
    std::vector<StateVariableFilter> leftCascaded, rightCascaded, leftAlone, rightAlone;
};

CascadeRun runBothWays (int numStages, std::vector<float> left, std::vector<float> right)
{
    const auto modes = modesOfLength (numStages);
    CascadeRun run { left, right, left, right, chainOf (modes, 0.0f), chainOf (modes, 55.0f), {}, {} };
    run.leftAlone = run.leftCascaded;
    run.rightAlone = run.rightCascaded;

    StereoSectionCascade cascade;
    const auto total = (int) left.size();
    for (int start = 0, size = 1; start < total; start += size, size = size % 13 + 1)
    {
        const auto count = std::min (size, total - start);
        for (size_t i = 0; i < modes.size(); ++i)
            cascade.add (run.leftCascaded[i], &run.rightCascaded[i]);
        cascade.process (run.cascadedLeft.data() + start, run.cascadedRight.data() + start, count);
        for (size_t i = 0; i < modes.size(); ++i)
        {
            run.leftAlone[i].processModeBlock (run.aloneLeft.data() + start, count);
            run.rightAlone[i].processModeBlock (run.aloneRight.data() + start, count);
        }
    }
    return run;
}

float peakOf (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (const auto v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

// Chain lengths around each register pair and each specialised loop, and the full list.
const int chainLengths[] { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 31, 32 };
} // namespace

TEST (StereoSectionCascade, EveryChainLengthIsBitIdenticalOnTheBaselinePath)
{
    const ScopedVectorPath baseline (VectorPath::baseline);
    for (const auto numStages : chainLengths)
    {
        const auto run = runBothWays (numStages, testSignal (11), testSignal (12));
        ASSERT_EQ (firstDifference (run.cascadedLeft.data(), run.aloneLeft.data(), length), -1) << numStages << " stages";
        ASSERT_EQ (firstDifference (run.cascadedRight.data(), run.aloneRight.data(), length), -1) << numStages << " stages";
        for (size_t i = 0; i < run.leftAlone.size(); ++i)
        {
            ASSERT_EQ (run.leftCascaded[i].ic1eq, run.leftAlone[i].ic1eq) << numStages << " stages, stage " << i;
            ASSERT_EQ (run.rightCascaded[i].ic2eq, run.rightAlone[i].ic2eq) << numStages << " stages, stage " << i;
        }
    }
}

namespace
{
// The chain in double precision from the sections' float coefficients: the sum each float path rounds.
std::vector<double> exactChain (const std::vector<StateVariableFilter>& sections, const std::vector<float>& input)
{
    std::vector<double> x (input.begin(), input.end());
    for (const auto& section : sections)
    {
        const auto& c = section.getCoefficients();
        const double a1 = c.a1, a2 = c.a2, a3 = c.a3, k = c.k;
        double s1 = section.ic1eq, s2 = section.ic2eq;
        for (auto& sample : x)
        {
            const auto v = sample;
            const auto d = v - s2;
            const auto band = a1 * s1 + a2 * d;
            const auto low = s2 + a2 * s1 + a3 * d;
            s1 = 2.0 * band - s1;
            s2 = 2.0 * low - s2;
            switch (section.getMode())
            {
                case StateVariableFilter::highPass:      sample = v - k * band - low; break;
                case StateVariableFilter::bandPass:      sample = band; break;
                case StateVariableFilter::bandPassUnity: sample = k * band; break;
                case StateVariableFilter::notch:         sample = v - k * band; break;
                case StateVariableFilter::allPass:       sample = v - 2.0 * k * band; break;
                case StateVariableFilter::lowShelf:      sample = c.lowShelfM0 * v + c.lowShelfM1 * band + (double) c.lowShelfM2 * low; break;
                case StateVariableFilter::highShelf:     sample = c.highShelfM0 * v + c.highShelfM1 * band + (double) c.highShelfM2 * low; break;
                case StateVariableFilter::bell:          sample = v + c.bellMix * band; break;
                default:                                 sample = low; break;
            }
        }
    }
    return x;
}

double errorAgainst (const std::vector<double>& exact, const std::vector<float>& x)
{
    double largest = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
        largest = std::max (largest, std::abs ((double) x[n] - exact[n]));
    return largest;
}
} // namespace

TEST (StereoSectionCascade, FusedPathIsAsAccurateAsTheBaseline)
{
    const ScopedVectorPath fused (VectorPath::avx2Fma);
    if (fused.path() != VectorPath::avx2Fma)
        GTEST_SKIP() << "this processor has no AVX2 and FMA";

    // Both float paths against the same chain in double precision. A fused multiply-add rounds once
    // where the baseline rounds twice, so its results differ by rounding; high-Q sections late in a
    // long chain magnify rounding, the baseline's as much as the fused path's. The fused path's error
    // must stay of the baseline's own size, plus -140 dB of the input's level for short chains whose
    // baseline error is almost nothing.
    constexpr double inputPeak = 0.5, errorFloor = 1.0e-7 * inputPeak;
    bool anyDifference = false;
    for (const auto numStages : chainLengths)
    {
        const auto left = testSignal (11), right = testSignal (12);
        const auto modes = modesOfLength (numStages);
        const auto exactLeft = exactChain (chainOf (modes, 0.0f), left);
        const auto exactRight = exactChain (chainOf (modes, 55.0f), right);

        const auto run = runBothWays (numStages, left, right);
        const auto baselineError = std::max (errorAgainst (exactLeft, run.aloneLeft), errorAgainst (exactRight, run.aloneRight));
        EXPECT_LE (errorAgainst (exactLeft, run.cascadedLeft), 2.0 * baselineError + errorFloor) << numStages << " stages";
        EXPECT_LE (errorAgainst (exactRight, run.cascadedRight), 2.0 * baselineError + errorFloor) << numStages << " stages";
        anyDifference = anyDifference || firstDifference (run.cascadedLeft.data(), run.aloneLeft.data(), length) != -1;
    }
    EXPECT_TRUE (anyDifference) << "the fused build rounds exactly as the baseline: is it built with FMA?";
}

TEST (StereoSectionCascade, SilenceStaysExactlyZeroOnEveryPath)
{
    for (const auto path : { VectorPath::baseline, VectorPath::avx2Fma })
    {
        const ScopedVectorPath scoped (path);
        for (const auto numStages : { 1, 4, 7, 32 })
        {
            const std::vector<float> silence ((size_t) length, 0.0f);
            const auto run = runBothWays (numStages, silence, silence);
            // Zero by value, and signed zeros as the sections' own loops give them.
            EXPECT_EQ (peakOf (run.cascadedLeft), 0.0f) << numStages << " stages, path " << scoped.path();
            EXPECT_EQ (firstDifference (run.cascadedLeft.data(), run.aloneLeft.data(), length), -1) << numStages << " stages, path " << scoped.path();
            EXPECT_EQ (firstDifference (run.cascadedRight.data(), run.aloneRight.data(), length), -1) << numStages << " stages, path " << scoped.path();
        }
    }
}
