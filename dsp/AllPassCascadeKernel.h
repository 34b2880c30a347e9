#pragma once

#include <cstdint>

/** The sample loop of qfn::dsp::AllPassCascade built for AVX2 and FMA (dsp/AllPassCascadeAvx2.cpp),
    kept apart from the class so that its instructions stay in that one file (see VectorPath). The
    baseline loop lives in the class itself.

    The loop works on the class's own arrays, seen four stages at a time: two neighbouring four-lane
    registers of the class (stages 4q .. 4q + 3, left and right) are one eight-lane register here,
    with lanes { 4q L, 4q R, 4q+1 L, 4q+1 R, 4q+2 L, 4q+2 R, 4q+3 L, 4q+3 R }. Every stage computes
    what the baseline loop computes, with fused multiply-adds, so the two differ by rounding only.

    This header holds no code, so nothing compiled for AVX2 can reach a baseline file through it. */
namespace qfn::dsp::allPassCascade
{
/** Where the cascade's per-lane arrays start; each holds maxStages x 2 lanes. */
struct LaneArrays
{
    float* gCurrent;
    const float* gTarget;
    const float* gStep;
    std::int32_t* gRemaining;
    float* kCurrent;
    const float* kTarget;
    const float* kStep;
    std::int32_t* kRemaining;
    const float* a1;
    const float* a2;
    const float* a3;
    const float* twoK;
    float* ic1eq;
    float* ic2eq;
    float* latest; // each stage's output of the step before
};

/** Stages that share one eight-lane register. */
constexpr int stagesPerQuad = 4;

/** Runs stages 0 .. count - 1 (1 .. maxStages) over numSamples samples, as AllPassCascade::process()
    does; glidingQuads[q] says whether any stage of register q glided when the run began. */
void runAvx2Fma (const LaneArrays& arrays, int count, const bool* glidingQuads, float* left, float* right,
                 int numSamples) noexcept;
} // namespace qfn::dsp::allPassCascade
