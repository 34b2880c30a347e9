#include <gtest/gtest.h>

#include "dsp/AllPassCascade.h"
#include "dsp/StereoStateVariableFilter.h"
#include "support/AllocationGuard.h"
#include "support/ScopedVectorPath.h"
#include "support/Signals.h"

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

using qfn::dsp::AllPassCascade;
using qfn::dsp::StereoStateVariableFilter;
using qfn::dsp::VectorPath;
using qfn::test::ScopedVectorPath;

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

    void clearStage (int index) { sections[(size_t) index].clearState(); }

    void prepare (double rate)
    {
        for (auto& section : sections)
            section.prepare (rate);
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

/** The cascade with the sample loop of one path. */
struct CascadeOnPath
{
    CascadeOnPath (double rate, VectorPath::Path pathToUse) : path (pathToUse) { cascade.prepare (rate); }

    void setStage (int index, float hz, float q) { cascade.setStage (index, hz, q); }
    void clearStage (int index) { cascade.clearStage (index); }
    void prepare (double rate) { cascade.prepare (rate); }

    void process (int count, float* left, float* right, int numSamples)
    {
        const ScopedVectorPath scoped (path);
        cascade.process (count, left, right, numSamples);
    }

    AllPassCascade cascade;
    VectorPath::Path path;
};

/** A noise stream through both chains in blocks of every length up to past a chunk, new designs between
    blocks (some stages mid-glide, some within tolerance of their old design, Q from near 0 to 40,
    frequencies past the 0.49 limit), a stage cleared now and then and a new rate halfway. Leaves the
    outputs in the channels. */
template <typename First, typename Second>
void runStream (const ChainCase& c, First& first, Second& second, std::vector<float> (&channels)[4])
{
    const auto input = qfn::test::noise (streamLength, 2, 11);
    for (int ch = 0; ch < 4; ++ch)
        channels[ch].assign (input.getReadPointer (ch % 2), input.getReadPointer (ch % 2) + streamLength);

    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::vector<float> designHz ((size_t) AllPassCascade::maxStages, 1000.0f), designQ ((size_t) AllPassCascade::maxStages, 0.70710677f);

    for (int start = 0, block = 0; start < streamLength; ++block)
    {
        for (int s = 0; s < AllPassCascade::maxStages; ++s)
        {
            const auto choice = unit (random);
            if (choice < 0.5f)
                continue; // left alone, possibly still gliding

            const auto current = designHz[(size_t) s];
            const auto hz = choice < 0.6f ? std::nextafter (current, 2.0f * current) // a glide would not notice
                                          : 10.0f + unit (random) * (float) (0.6 * c.rate);
            const auto q = choice < 0.6f ? designQ[(size_t) s] : (choice < 0.65f ? 1.0e-5f : 0.2f + 40.0f * unit (random));
            first.setStage (s, hz, q);
            second.setStage (s, hz, q);
            designHz[(size_t) s] = hz;
            designQ[(size_t) s] = q;
        }

        if (block % 7 == 3)
        {
            const auto s = (int) (unit (random) * (float) c.count);
            first.clearStage (s);
            second.clearStage (s);
        }

        if (start >= streamLength / 2 && start - 40 < streamLength / 2) // once: a new rate
        {
            first.prepare (c.rate * 0.5);
            second.prepare (c.rate * 0.5);
        }

        const auto length = std::min (1 + block % 41, streamLength - start);
        first.process (c.count, channels[0].data() + start, c.stereo ? channels[1].data() + start : nullptr, length);
        second.process (c.count, channels[2].data() + start, c.stereo ? channels[3].data() + start : nullptr, length);
        start += length;
    }
}
} // namespace

// On the baseline path every output sample and state must be the same bits as the sections give.
TEST_P (AllPassCascadeMatchesSections, BitIdenticalThroughGlidesAndBlockEdges)
{
    const auto c = GetParam();
    const ScopedVectorPath baseline (VectorPath::baseline);
    CascadeOnPath onPath (c.rate, VectorPath::baseline);
    SectionChain reference (c.rate);
    std::vector<float> channels[4];
    runStream (c, onPath, reference, channels);
    const auto& cascade = onPath.cascade;

    EXPECT_EQ (qfn::test::firstDifference (channels[0].data(), channels[2].data(), streamLength), -1);
    if (c.stereo)
    {
        EXPECT_EQ (qfn::test::firstDifference (channels[1].data(), channels[3].data(), streamLength), -1);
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

// The fused path differs from the baseline by rounding only: the same glides, the same stages left
// alone beyond the count, and every sample within fusedTolerance of the baseline's.
TEST_P (AllPassCascadeMatchesSections, FusedPathFollowsTheBaselineWithinRounding)
{
    const auto c = GetParam();
    if (! VectorPath::processorHasAvx2Fma())
    {
        GTEST_SKIP() << "this processor has no AVX2 and FMA";
    }

    // The stream's wild designs let the level grow far beyond the input's, so the rounding is measured
    // against the largest level so far (at least 1): 1e-4 of it is -80 dB, where rounding sits near -100 dB.
    constexpr float fusedTolerance = 1.0e-4f;
    CascadeOnPath fused (c.rate, VectorPath::avx2Fma), baseline (c.rate, VectorPath::baseline);
    std::vector<float> channels[4];
    runStream (c, fused, baseline, channels);

    float worst = 0.0f, level = 1.0f;
    for (int n = 0; n < streamLength; ++n)
    {
        for (int ch = 0; ch < (c.stereo ? 2 : 1); ++ch)
        {
            const auto reference = channels[ch + 2][(size_t) n];
            level = std::max (level, std::abs (reference));
            worst = std::max (worst, std::abs (channels[ch][(size_t) n] - reference) / level);
        }
    }
    EXPECT_LT (worst, fusedTolerance);

    for (int s = 0; s < AllPassCascade::maxStages; ++s)
    {
        EXPECT_EQ (fused.cascade.isGliding (s), baseline.cascade.isGliding (s)) << "stage " << s;
        if (s >= c.count)
        {
            EXPECT_EQ (fused.cascade.getStage (s).ic1eq[0], baseline.cascade.getStage (s).ic1eq[0]) << "stage " << s;
            EXPECT_EQ (fused.cascade.getStage (s).ic2eq[1], baseline.cascade.getStage (s).ic2eq[1]) << "stage " << s;
        }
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
