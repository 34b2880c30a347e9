#include <gtest/gtest.h>

#include "dsp/AllPassCascade.h"
#include "dsp/StereoStateVariableFilter.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

using qfn::dsp::AllPassCascade;
using qfn::dsp::StereoStateVariableFilter;

namespace
{
constexpr int streamLength = 3000;

/** The same stages as single stereo sections in the all-pass mode, run sample by sample. */
struct SectionChain
{
    explicit SectionChain (double rate)
    {
        for (auto& section : sections)
        {
            section.prepare (rate);
            section.mode = qfn::StateVariableFilter::allPass;
            section.updateCoefficients();
        }
    }

    void setStage (int index, float hz, float q)
    {
        auto& section = sections[(size_t) index];
        section.frequency = hz;
        section.q = q;
        section.updateCoefficients();
    }

    void process (int count, float* left, float* right, int numSamples)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            auto l = left[n], r = right != nullptr ? right[n] : left[n];
            for (int s = 0; s < count; ++s)
                std::tie (l, r) = sections[(size_t) s].processPair (l, r);
            left[n] = l;
            if (right != nullptr)
                right[n] = r;
        }
    }

    std::vector<StereoStateVariableFilter> sections = std::vector<StereoStateVariableFilter> (AllPassCascade::maxStages);
};

struct ChainCase
{
    int count;
    bool stereo;
    double rate;
};

class AllPassCascadeMatchesSections : public ::testing::TestWithParam<ChainCase> {};
} // namespace

// Blocks of every length up to past a chunk, new designs between blocks (some stages mid-glide, some
// within tolerance of their old design, Q from near 0 to 40, frequencies past the 0.49 limit), a
// stage cleared now and then and a new rate halfway: every output sample and state must be the same
// bits as the sections give.
TEST_P (AllPassCascadeMatchesSections, BitIdenticalThroughGlidesAndBlockEdges)
{
    const auto c = GetParam();
    const auto input = qfn::test::noise (streamLength, 2, 11);
    std::vector<float> left (input.getReadPointer (0), input.getReadPointer (0) + streamLength);
    std::vector<float> right (input.getReadPointer (1), input.getReadPointer (1) + streamLength);
    auto expectedLeft = left, expectedRight = right;

    AllPassCascade cascade;
    cascade.prepare (c.rate);
    SectionChain reference (c.rate);

    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto* rightChannel = c.stereo ? right.data() : nullptr;
    auto* expectedRightChannel = c.stereo ? expectedRight.data() : nullptr;

    for (int start = 0, block = 0; start < streamLength; ++block)
    {
        for (int s = 0; s < AllPassCascade::maxStages; ++s)
        {
            const auto choice = unit (random);
            if (choice < 0.5f)
                continue; // left alone, possibly still gliding

            const auto& current = reference.sections[(size_t) s];
            const auto hz = choice < 0.6f ? std::nextafter (current.frequency, 2.0f * current.frequency) // a glide would not notice
                                          : 10.0f + unit (random) * (float) (0.6 * c.rate);
            const auto q = choice < 0.6f ? current.q : (choice < 0.65f ? 1.0e-5f : 0.2f + 40.0f * unit (random));
            cascade.setStage (s, hz, q);
            reference.setStage (s, hz, q);
        }

        if (block % 7 == 3)
        {
            const auto s = (int) (unit (random) * (float) c.count);
            cascade.clearStage (s);
            reference.sections[(size_t) s].clearState();
        }

        if (start >= streamLength / 2 && start - 40 < streamLength / 2) // once: a new rate
        {
            cascade.prepare (c.rate * 0.5);
            for (auto& section : reference.sections)
                section.prepare (c.rate * 0.5);
        }

        const auto length = std::min (1 + block % 41, streamLength - start);
        cascade.process (c.count, left.data() + start, c.stereo ? rightChannel + start : nullptr, length);
        reference.process (c.count, expectedLeft.data() + start, c.stereo ? expectedRightChannel + start : nullptr, length);
        start += length;
    }

    EXPECT_EQ (qfn::test::firstDifference (left.data(), expectedLeft.data(), streamLength), -1);
    if (c.stereo)
    {
        EXPECT_EQ (qfn::test::firstDifference (right.data(), expectedRight.data(), streamLength), -1);
    }

    for (int s = 0; s < AllPassCascade::maxStages; ++s)
    {
        const auto stage = cascade.getStage (s);
        const auto& section = reference.sections[(size_t) s];
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (stage.ic1eq[ch], section.ic1eq[ch]) << "stage " << s;
            EXPECT_EQ (stage.ic2eq[ch], section.ic2eq[ch]) << "stage " << s;
        }
        EXPECT_EQ (cascade.isGliding (s), section.isSmoothing()) << "stage " << s;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, AllPassCascadeMatchesSections, ::testing::Values (
    ChainCase { 1, true, 48000.0 },
    ChainCase { 2, true, 48000.0 },
    ChainCase { 5, false, 44100.0 },  // odd: the top register's upper stage idles
    ChainCase { 40, true, 96000.0 },
    ChainCase { 71, true, 48000.0 },
    ChainCase { 72, false, 48000.0 },
    ChainCase { 72, true, 384000.0 }));

// Stages beyond the count neither run nor glide, so a stage that joins later starts where it stood.
TEST (AllPassCascade, StagesBeyondTheCountStayPut)
{
    AllPassCascade cascade;
    cascade.prepare (48000.0);
    cascade.setStage (3, 2000.0f, 2.0f);
    cascade.setStage (4, 3000.0f, 2.0f);

    auto buffer = qfn::test::noise (64, 2, 3);
    cascade.process (3, buffer.getWritePointer (0), buffer.getWritePointer (1), 64);

    for (const auto s : { 3, 4 })
    {
        EXPECT_TRUE (cascade.isGliding (s));
        EXPECT_EQ (cascade.getStage (s).ic1eq[0], 0.0f);
        EXPECT_EQ (cascade.getStage (s).ic2eq[1], 0.0f);
    }
    EXPECT_NE (cascade.getStage (2).ic1eq[0], 0.0f);
}

TEST (AllPassCascade, ProcessDoesNotAllocate)
{
    AllPassCascade cascade;
    cascade.prepare (48000.0);
    auto buffer = qfn::test::noise (256, 2, 4);

    qfn::test::AllocationGuard guard;
    for (int s = 0; s < AllPassCascade::maxStages; ++s)
        cascade.setStage (s, 100.0f + 50.0f * (float) s, 1.5f);
    cascade.process (AllPassCascade::maxStages, buffer.getWritePointer (0), buffer.getWritePointer (1), 256);
    EXPECT_EQ (guard.count(), 0u);
}
