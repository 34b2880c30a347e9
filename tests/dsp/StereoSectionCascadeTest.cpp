#include <gtest/gtest.h>

#include "dsp/StereoSectionCascade.h"
#include "support/Signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using qfn::dsp::StereoSectionCascade;
using qfn::test::firstDifference;

namespace
{
constexpr double fs = 48000.0;
constexpr int length = 1500;

StateVariableFilter makeSection (int mode, float frequencyHz, float q, float gainDb)
{
    StateVariableFilter section;
    section.setMode (mode);
    section.setFrequencyAndQ (frequencyHz, q);
    section.setGainDb (gainDb);
    section.prepare (fs); // no ramp runs after prepare()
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
