#pragma once

#include "dsp/FloatLanes.h"

#include <array>

namespace qfn::dsp
{
/** A chain of up to maxStages stereo second-order all-pass stages (the trapezoidal state-variable
    filter's all-pass response, x - 2 k band), worked two stages to a register.

    Register m holds stages 2m and 2m + 1, left and right: lanes { 2m L, 2m R, 2m+1 L, 2m+1 R }. Each
    stage's warped frequency g and damping k glide to a new design over 5 ms, and the recurrence
    coefficients a1 = 1 / (g (g + k) + 1), a2 = g a1, a3 = g a2 follow every step of the glide, as in
    StereoStateVariableFilter: the same operations in the same order, so a chain of those sections in
    the all-pass mode, run sample by sample, gives bit-identical output on the baseline path. Where
    VectorPath picks AVX2 and FMA, the loop takes four stages to an eight-lane register and fuses
    multiply-adds (dsp/AllPassCascadeKernel.h), which differs from that by rounding only.

    The chain runs skewed: in step j stage s takes sample j - s, so the registers' work within a step
    is independent and the processor overlaps it. A register's upper stage reads its own lower
    stage's output of the step before, and its lower stage the upper stage of the register below.

    A plain value with no heap memory. Before prepare() the rate is 44100 Hz. */
class AllPassCascade
{
public:
    static constexpr int maxStages = 72;

    /** What a stage is set to and where its integrators stand. */
    struct StageView
    {
        float frequency = 0.0f; // Hz
        float q = 0.0f;
        float ic1eq[2] = { 0.0f, 0.0f }; // integrator states, left and right
        float ic2eq[2] = { 0.0f, 0.0f };
    };

    AllPassCascade();

    /** Sets the rate (44100 Hz when not above 0) and the glide length, floor (5 ms x rate) steps,
        and brings every stage to its design for that rate at once. Keeps the integrator states. */
    void prepare (double newSampleRate) noexcept;

    /** A new design for stage index (0 .. maxStages - 1): the frequency (limited to 0.49 x the rate)
        and Q. A change the glide would not notice (within float tolerance) does not restart it. */
    void setStage (int index, float frequencyHz, float q) noexcept;

    /** Sets the integrator states of one stage, or of all of them, to 0. */
    void clearStage (int index) noexcept;
    void clear() noexcept;

    /** Runs stages 0 .. count - 1 in series over numSamples samples of both channels in place. With
        right null the stages see the left input on both channels and only the left output is kept. */
    void process (int count, float* left, float* right, int numSamples) noexcept;

    StageView getStage (int index) const noexcept;
    bool isGliding (int index) const noexcept;

private:
    static constexpr int maxPairs = maxStages / 2;

    /** One linear glide per lane: the value, its target, its step and the steps left. */
    struct GlideLanes
    {
        std::array<Float4, maxPairs> current {}, target {}, step {};
        std::array<Int4, maxPairs> remaining {};

        void setTarget (int index, float newTarget, int stepCount) noexcept;
        void jumpTo (int index, float value) noexcept;
    };

    /** The sample loop, on the baseline build or the AVX2 + FMA one (see VectorPath). */
    void processBaseline (int count, const std::array<bool, maxPairs>& gliding, float* left, float* right,
                          int numSamples) noexcept;
    void processAvx2Fma (int count, const std::array<bool, maxPairs>& gliding, float* left, float* right,
                         int numSamples) noexcept;

    template <bool masked>
    void stepPair (int pair, Float4 input, Int4 valid, bool gliding, Float4& output) noexcept;
    void refreshCoefficients (int pair) noexcept;

    double sampleRate = 44100.0;
    int glideSteps = 0;
    std::array<float, maxStages> frequencies {}, qs {};

    GlideLanes g, k;
    std::array<Float4, maxPairs> a1 {}, a2 {}, a3 {}, twoK {}; // coefficients of the current g and k
    std::array<Float4, maxPairs> ic1eq {}, ic2eq {};
    std::array<Float4, maxPairs> latest {}; // each register's output of the step before
};
} // namespace qfn::dsp
