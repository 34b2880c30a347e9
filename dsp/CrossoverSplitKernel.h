#pragma once

#include "dsp/SectionCascadeKernel.h"

#include <cstdint>

/** The crossover loop of qfn::dsp::MultibandDynamics, kept apart from the class so that it can be
    compiled once per instruction set (see VectorPath).

    Both channels go through together, each crossover stage with the left channel in lane 0 and the
    right one in lane 1; the phase-matching all-pass rides in lanes 2 and 3 of the high split's
    first stage. Without a right channel its lanes run on silence.

    This header includes no other code than the section cascade's kernel header (self-contained in
    the same way, whose tagged lane picker it uses) and calls no function outside the templates:
    whatever the file that instantiates them compiles to (for the tag type that file owns) stays
    that file's own, so an instruction set one file is built for cannot leak into the code of another. */
namespace qfn::dsp::crossoverSplit
{
using sectionCascade::LaneMask;
using sectionCascade::Lanes;
using sectionCascade::pickLanes;

/** One TPT state-variable stage per lane, each lane a section with its own coefficients and states. */
struct Stage
{
    Lanes g, gPlusK, h, state1, state2;
};

/** Both crossovers of both channels: the low split's two stages, the high split's two stages (the
    first with the phase-matching all-pass in lanes 2 and 3) and the damping of each first stage. */
struct Splitter
{
    Stage lowFirst, lowSecond, highFirst, highSecond;
    Lanes lowK, highK;
};

/** Splits numSamples samples of left (and right, unless null) into band frames: per channel, lanes
    low, mid, high and a cleared fourth. Leaves the new states in the splitter. Defined by the files
    that compile it, one per instruction set. */
void runBaseline (Splitter& splitter, const float* left, const float* right, Lanes* leftFrames, Lanes* rightFrames,
                  int numSamples) noexcept;
void runAvx2Fma (Splitter& splitter, const float* left, const float* right, Lanes* leftFrames, Lanes* rightFrames,
                 int numSamples) noexcept;

/** One step of a stage: hp = (x - (g + k) s1 - s2) h, bp = s1 + g hp, s1 = bp + g hp,
    lp = s2 + g bp, s2 = lp + g bp, in the same order of operations as one section on its own. */
template <typename IsaTag>
inline void tick (Stage& stage, Lanes x, Lanes& lp, Lanes& bp, Lanes& hp) noexcept
{
    hp = (x - stage.gPlusK * stage.state1 - stage.state2) * stage.h;
    bp = stage.state1 + stage.g * hp;
    stage.state1 = bp + stage.g * hp;
    lp = stage.state2 + stage.g * bp;
    stage.state2 = lp + stage.g * bp;
}

template <typename IsaTag, bool stereo>
void run (Splitter& splitter, const float* left, const float* right, Lanes* leftFrames, Lanes* rightFrames, int numSamples) noexcept
{
    auto lowFirst = splitter.lowFirst, lowSecond = splitter.lowSecond;
    auto highFirst = splitter.highFirst, highSecond = splitter.highSecond;
    const auto lowK = splitter.lowK, highK = splitter.highK;
    constexpr LaneMask bandLanes { -1, -1, -1, 0 }; // low, mid, high; the fourth lane cleared

    // Both splits in one loop: each stage is a recurrence on its own states, so the high split of
    // one sample and the low split of the next can run side by side in the processor.
    for (int i = 0; i < numSamples; ++i)
    {
        const Lanes x { left[i], stereo ? right[i] : 0.0f, 0.0f, 0.0f };
        Lanes lp, bp, hp, lowBand, bp2, hp2;
        tick<IsaTag> (lowFirst, x, lp, bp, hp);
        const auto lowAllPass = lp - lowK * bp + hp;
        tick<IsaTag> (lowSecond, lp, lowBand, bp2, hp2); // the LR4 low-pass
        const auto rest = lowAllPass - lowBand;          // the low split's high band

        // The low split's high band in lanes 0, 1 and its low band in lanes 2, 3.
        const auto lowSplitOutput = pickLanes<IsaTag, 0, 1, 4, 5> (rest, lowBand);
        Lanes lpC, bpC, hpC, mid, bpD, hpD;
        tick<IsaTag> (highFirst, lowSplitOutput, lpC, bpC, hpC);
        const auto allPass = lpC - highK * bpC + hpC; // lanes 0, 1: the high split's; 2, 3: the low band
        tick<IsaTag> (highSecond, lpC, mid, bpD, hpD);  // lanes 2, 3 run on the all-pass's low-pass, unused
        const auto high = allPass - mid;

        const auto lowMid = pickLanes<IsaTag, 2, 4, 3, 5> (allPass, mid); // low L, mid L, low R, mid R
        leftFrames[i] = (Lanes) ((LaneMask) pickLanes<IsaTag, 0, 1, 4, 4> (lowMid, high) & bandLanes);
        rightFrames[i] = (Lanes) ((LaneMask) pickLanes<IsaTag, 2, 3, 5, 5> (lowMid, high) & bandLanes);
    }

    splitter.lowFirst = lowFirst;
    splitter.lowSecond = lowSecond;
    splitter.highFirst = highFirst;
    splitter.highSecond = highSecond;
}

template <typename IsaTag>
void runEither (Splitter& splitter, const float* left, const float* right, Lanes* leftFrames, Lanes* rightFrames, int numSamples) noexcept
{
    if (right != nullptr)
        run<IsaTag, true> (splitter, left, right, leftFrames, rightFrames, numSamples);
    else
        run<IsaTag, false> (splitter, left, right, leftFrames, rightFrames, numSamples);
}
} // namespace qfn::dsp::crossoverSplit
