#pragma once

#include "processor/StateVariableFilter.h"

#include "dsp/SectionCascadeKernel.h"

#include <array>

namespace qfn::dsp
{
/** Runs a chain of qfn::StateVariableFilter sections in series on two channels, two stages to a
    four-lane register (both channels of stage 2p, then both of stage 2p + 1), with the sections
    skewed by one sample each.

    A section is a recurrence that waits on its own previous sample; a chain run section by section
    over a block waits on that once per section and sample. Skewed (in each step the first section
    takes sample n, the second sample n - 1 from the first's previous output, and so on), the steps'
    sections are independent work that the processor overlaps, and four section-channels share each
    instruction. The owner lists the stages of one block and processes; the list is then empty.

    On the baseline VectorPath the output is bit-identical to each section's own block loop: every
    lane performs the recurrence of qfn::StateVariableFilter with the same operations in the same
    order, and the mode's output is formed as (cx x + cb band) + cl low, where a term the mode does
    not use is exactly -0 (its input masked to +0, times a coefficient of -0), which leaves every sum
    as the mode's own formula gives it, signed zeros included. On the fused path the same sums round
    once per multiply-add; a silent input still gives exact zeros. The peak response
    (2 low - x + k band) adds in another order and stays with its own loop, as does any section
    whose coefficients are still ramping. */
class StereoSectionCascade
{
public:
    static constexpr int maxStages = 32;

    /** True when the section can join: no ramp running and any response but the peak. */
    static bool canRun (const qfn::StateVariableFilter& section) noexcept;

    /** Appends a stage: first runs on the first channel, second (null for a single channel) on the
        second. Both must pass canRun(), and the list must not be full. */
    void add (qfn::StateVariableFilter& first, qfn::StateVariableFilter* second) noexcept;

    bool isEmpty() const noexcept { return numStages == 0; }
    bool isFull() const noexcept { return numStages == maxStages; }

    /** Runs the listed stages over numSamples samples in place (second may be null when every stage
        has no second section), writes their states back and empties the list. */
    void process (float* first, float* second, int numSamples) noexcept;

private:
    std::array<sectionCascade::StagePair, maxStages / 2> pairs {};
    std::array<qfn::StateVariableFilter*, 2 * maxStages> sections {}; // stage s, channel c at 2 s + c
    int numStages = 0;
};
} // namespace qfn::dsp
