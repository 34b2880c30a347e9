#pragma once

#include <cstddef>
#include <cstdint>

/** The sample loop of qfn::dsp::StereoSectionCascade, kept apart from the class so that it can be
    compiled once per instruction set (see VectorPath).

    Two consecutive stages share one four-lane register: lanes 0 and 1 hold stage 2p on the two
    channels, lanes 2 and 3 stage 2p + 1. The stages are skewed by one sample each, so in every step
    a pair's input is the previous step's outputs of the stage before each half: lanes 2 and 3 of
    the pair before (or the new input sample) and lanes 0 and 1 of the pair itself. A chain with an
    odd number of stages ends in a pass-through stage, whose output equals its input bit for bit.

    This header includes no other code and calls no function outside the template below: whatever
    the file that instantiates it compiles to (for the tag type that file owns) stays that file's
    own, so an instruction set one file is built for cannot leak into the code of another. */
namespace qfn::dsp::sectionCascade
{
using Lanes = float __attribute__ ((vector_size (16)));
using LaneMask = std::int32_t __attribute__ ((vector_size (16)));

/** Two stages of the chain. The output of a lane is (cx x + cb band) + cl low, where a term the
    mode does not use has its input masked to +0 and its coefficient -0, adding exactly nothing.

    Because band and low are linear in x and the states, the same output is also
        y = gx x + (g1 s1 + g2 s2),
    with gx = cx + cb a2 + cl a3, g1 = cb a1 + cl a2 and g2 = cl (1 - a3) - cb a2 (unused terms 0).
    That form puts one multiply-add between a stage's input and its output instead of five
    operations, which is what bounds a step of the chain; it rounds differently, so only a build
    that already rounds differently (the fused one) uses it. */
struct StagePair
{
    Lanes a1, a2, a3;       // the recurrence's coefficients
    Lanes cx, cb, cl;       // the output mix
    LaneMask mx, mb, ml;    // all ones where the mode uses x, band or low
    Lanes gx, g1, g2;       // the output mix in terms of the input and the states
    Lanes s1, s2;           // the integrator states
};

/** Longest chain whose states the loop keeps in registers rather than in the pairs. */
constexpr int maxPairsInRegisters = 4;

/** Runs the chain of numPairs pairs over numSamples samples of first and second (which may be
    null: the second lane then runs on zeros and nothing is written) and leaves the new integrator
    states in the pairs. Defined by the files that compile it, one per instruction set. */
void runBaseline (StagePair* pairs, int numPairs, float* first, float* second, int numSamples) noexcept;
void runAvx2Fma (StagePair* pairs, int numPairs, float* first, float* second, int numSamples) noexcept;

/** Four lanes picked from a and b: indices 0..3 take a's lanes, 4..7 b's. */
template <typename IsaTag, int i0, int i1, int i2, int i3>
inline Lanes pickLanes (Lanes a, Lanes b) noexcept
{
#if defined (__clang__)
    return __builtin_shufflevector (a, b, i0, i1, i2, i3);
#else
    return __builtin_shuffle (a, b, LaneMask { i0, i1, i2, i3 });
#endif
}

/** One step of a pair on input x: the recurrence of qfn::StateVariableFilter lane by lane, operation
    for operation; returns the output and leaves the new states in s1 and s2. A build whose tag says
    outputFromStates takes the output in the form gx x + (g1 s1 + g2 s2) (see StagePair). */
template <typename IsaTag>
inline Lanes tickPair (const StagePair& pair, Lanes& s1, Lanes& s2, Lanes x) noexcept
{
    const auto two = Lanes { 2.0f, 2.0f, 2.0f, 2.0f };
    Lanes fromStates {};
    if constexpr (IsaTag::outputFromStates)
        fromStates = pair.g1 * s1 + pair.g2 * s2;

    const auto d = x - s2;
    const auto band = pair.a1 * s1 + pair.a2 * d;
    const auto low = s2 + pair.a2 * s1 + pair.a3 * d;
    s1 = two * band - s1;
    s2 = two * low - s2;
    if constexpr (IsaTag::outputFromStates)
        return pair.gx * x + fromStates;
    else
        return ((Lanes) ((LaneMask) x & pair.mx) * pair.cx + (Lanes) ((LaneMask) band & pair.mb) * pair.cb)
               + (Lanes) ((LaneMask) low & pair.ml) * pair.cl;
}

/** One step j of the whole chain: every pair's input from the outputs of step j - 1, then every
    pair's tick. While the chain fills or drains, only the lanes of stages with a sample in this step
    (0 <= j - stage < numSamples) take the new values. */
template <typename IsaTag, std::size_t Slots>
inline void stepChain (const StagePair* pairs, int count, Lanes (&s1)[Slots], Lanes (&s2)[Slots], Lanes (&out)[Slots],
                       float x0, float x1, int j, int numSamples, bool chainFull) noexcept
{
    // Whole-register shuffles: built lane by lane, the compiler assembles the halves in memory, and
    // a load spanning two earlier stores waits for both to complete, on every step.
    Lanes inputs[Slots];
    inputs[0] = pickLanes<IsaTag, 0, 1, 4, 5> (Lanes { x0, x1, 0.0f, 0.0f }, out[0]);
    for (int p = 1; p < count; ++p)
        inputs[p] = pickLanes<IsaTag, 2, 3, 4, 5> (out[p - 1], out[p]);

    for (int p = 0; p < count; ++p)
    {
        if (chainFull)
        {
            out[p] = tickPair<IsaTag> (pairs[p], s1[p], s2[p], inputs[p]);
            continue;
        }

        const int lowerStage = 2 * p, upperStage = 2 * p + 1;
        const bool lowerActive = j >= lowerStage && j - lowerStage < numSamples;
        const bool upperActive = j >= upperStage && j - upperStage < numSamples;
        if (! lowerActive && ! upperActive)
            continue;

        const std::int32_t lower = lowerActive ? -1 : 0, upper = upperActive ? -1 : 0;
        const auto active = LaneMask { lower, lower, upper, upper };
        auto newS1 = s1[p], newS2 = s2[p];
        const auto y = tickPair<IsaTag> (pairs[p], newS1, newS2, inputs[p]);
        s1[p] = active ? newS1 : s1[p];
        s2[p] = active ? newS2 : s2[p];
        out[p] = active ? y : out[p];
    }
}

/** The loop itself, for a tag type of the instantiating file. Pairs (a compile-time count, 0 for
    any count) lets the compiler keep a short chain's states and outputs in registers. */
template <typename IsaTag, int Pairs>
inline void runChain (StagePair* pairs, int numPairs, float* first, float* second, int numSamples) noexcept
{
    constexpr std::size_t slots = Pairs > 0 ? (std::size_t) Pairs : 16;
    const int count = Pairs > 0 ? Pairs : numPairs;
    const int lastStage = 2 * count - 1;     // the skew of the chain's output, in samples
    const int numSteps = numSamples + lastStage;

    Lanes s1[slots], s2[slots], out[slots];
    for (int p = 0; p < count; ++p)
    {
        s1[p] = pairs[p].s1;
        s2[p] = pairs[p].s2;
        out[p] = Lanes {};
    }

    const auto runStep = [&] (int j, bool chainFull) noexcept
    {
        const bool hasInput = j < numSamples;
        const float x0 = hasInput ? first[j] : 0.0f;
        const float x1 = (hasInput && second != nullptr) ? second[j] : 0.0f;
        stepChain<IsaTag, slots> (pairs, count, s1, s2, out, x0, x1, j, numSamples, chainFull);

        if (j >= lastStage)
        {
            first[j - lastStage] = out[count - 1][2];
            if (second != nullptr)
                second[j - lastStage] = out[count - 1][3];
        }
    };

    // Filling, full, draining: only while the chain fills or drains do the lanes need selecting.
    const int fullFrom = lastStage, fullTo = numSamples; // the steps in which every stage has a sample
    int j = 0;
    for (; j < numSteps && (j < fullFrom || j >= fullTo); ++j)
        runStep (j, false);
    for (; j < fullTo; ++j)
        runStep (j, true);
    for (; j < numSteps; ++j)
        runStep (j, false);

    for (int p = 0; p < count; ++p)
    {
        pairs[p].s1 = s1[p];
        pairs[p].s2 = s2[p];
    }
}

/** Picks the loop for the chain's length. */
template <typename IsaTag>
inline void runAnyChain (StagePair* pairs, int numPairs, float* first, float* second, int numSamples) noexcept
{
    switch (numPairs)
    {
        case 1:  runChain<IsaTag, 1> (pairs, numPairs, first, second, numSamples); break;
        case 2:  runChain<IsaTag, 2> (pairs, numPairs, first, second, numSamples); break;
        case 3:  runChain<IsaTag, 3> (pairs, numPairs, first, second, numSamples); break;
        case 4:  runChain<IsaTag, 4> (pairs, numPairs, first, second, numSamples); break;
        default: runChain<IsaTag, 0> (pairs, numPairs, first, second, numSamples); break;
    }
}
} // namespace qfn::dsp::sectionCascade
