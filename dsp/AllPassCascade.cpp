#include "dsp/AllPassCascade.h"

#include "dsp/AllPassCascadeKernel.h"
#include "dsp/LinearRamp.h"
#include "dsp/VectorPath.h"
#include "processor/StateVariableFilter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr double glideSeconds = 0.005;
constexpr float defaultFrequencyHz = 1000.0f;
constexpr float defaultQ = 0.70710677f;

/** Register and first lane of a stage: stage s sits in register s / 2, lanes 2 (s % 2) and the next. */
constexpr int pairOf (int stage) noexcept { return stage / 2; }
constexpr int laneOf (int stage) noexcept { return (stage % 2) * 2; }

void setStageLanes (Float4& lanes, int stage, float value) noexcept
{
    lanes[laneOf (stage)] = value;
    lanes[laneOf (stage) + 1] = value;
}

void setStageLanes (Int4& lanes, int stage, int value) noexcept
{
    lanes[laneOf (stage)] = value;
    lanes[laneOf (stage) + 1] = value;
}

Int4 selectInt (Int4 mask, Int4 ifTrue, Int4 ifFalse) noexcept { return mask ? ifTrue : ifFalse; }
} // namespace

//==============================================================================
// The glide of qfn::LinearRamp, lane by lane: a target within float tolerance of the present one is
// ignored, otherwise the value walks there in stepCount equal steps and the last step lands on it.
void AllPassCascade::GlideLanes::setTarget (int index, float newTarget, int stepCount) noexcept
{
    const auto pair = pairOf (index);
    const auto lane = laneOf (index);
    if (LinearRamp::approximatelyEqual (newTarget, target[(size_t) pair][lane]))
        return;

    if (stepCount <= 0)
    {
        jumpTo (index, newTarget);
        return;
    }

    const auto stepSize = (newTarget - current[(size_t) pair][lane]) / (float) stepCount;
    setStageLanes (target[(size_t) pair], index, newTarget);
    setStageLanes (step[(size_t) pair], index, stepSize);
    setStageLanes (remaining[(size_t) pair], index, stepCount);
}

void AllPassCascade::GlideLanes::jumpTo (int index, float value) noexcept
{
    const auto pair = (size_t) pairOf (index);
    setStageLanes (current[pair], index, value);
    setStageLanes (target[pair], index, value);
    setStageLanes (remaining[pair], index, 0);
}

//==============================================================================
AllPassCascade::AllPassCascade()
{
    frequencies.fill (defaultFrequencyHz);
    qs.fill (defaultQ);
    prepare (fallbackSampleRate);
}

void AllPassCascade::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;
    glideSteps = (int) std::floor (glideSeconds * sampleRate);

    for (int s = 0; s < maxStages; ++s)
    {
        g.jumpTo (s, qfn::StateVariableFilter::warpedFrequency (frequencies[(size_t) s], sampleRate));
        k.jumpTo (s, qfn::StateVariableFilter::dampingForQ (qs[(size_t) s]));
    }

    for (int p = 0; p < maxPairs; ++p)
        refreshCoefficients (p);
}

void AllPassCascade::setStage (int index, float frequencyHz, float q) noexcept
{
    if (index < 0 || index >= maxStages)
        return;

    frequencies[(size_t) index] = frequencyHz;
    qs[(size_t) index] = q;
    g.setTarget (index, qfn::StateVariableFilter::warpedFrequency (frequencyHz, sampleRate), glideSteps);
    k.setTarget (index, qfn::StateVariableFilter::dampingForQ (q), glideSteps);

    if (glideSteps <= 0)
        refreshCoefficients (pairOf (index));
}

void AllPassCascade::clearStage (int index) noexcept
{
    if (index < 0 || index >= maxStages)
        return;

    setStageLanes (ic1eq[(size_t) pairOf (index)], index, 0.0f);
    setStageLanes (ic2eq[(size_t) pairOf (index)], index, 0.0f);
}

void AllPassCascade::clear() noexcept
{
    ic1eq.fill (Float4 {});
    ic2eq.fill (Float4 {});
}

AllPassCascade::StageView AllPassCascade::getStage (int index) const noexcept
{
    StageView view;
    if (index < 0 || index >= maxStages)
        return view;

    const auto pair = (size_t) pairOf (index);
    const auto lane = laneOf (index);
    view.frequency = frequencies[(size_t) index];
    view.q = qs[(size_t) index];
    for (int c = 0; c < 2; ++c)
    {
        view.ic1eq[c] = ic1eq[pair][lane + c];
        view.ic2eq[c] = ic2eq[pair][lane + c];
    }
    return view;
}

bool AllPassCascade::isGliding (int index) const noexcept
{
    if (index < 0 || index >= maxStages)
        return false;

    const auto pair = (size_t) pairOf (index);
    return g.remaining[pair][laneOf (index)] > 0 || k.remaining[pair][laneOf (index)] > 0;
}

// a1 = 1 / (g (g + k) + 1), a2 = g a1, a3 = g a2, written as the scalar filter writes them.
void AllPassCascade::refreshCoefficients (int pair) noexcept
{
    const auto p = (size_t) pair;
    const auto gValue = g.current[p], kValue = k.current[p];
    a1[p] = broadcast (1.0f) / ((gValue + kValue) * gValue + broadcast (1.0f));
    a2[p] = a1[p] * gValue;
    a3[p] = a2[p] * gValue;
    twoK[p] = broadcast (2.0f) * kValue;
}

// One step of a register's two stages. While a glide runs, g and k advance and the coefficients are
// recomputed from them; a lane that has finished gives its target again, whose coefficients are the
// ones in use, so a register recomputes whenever any of its lanes glided at the start of the run. In a
// masked step, the lanes outside valid keep their states and glides.
template <bool masked>
void AllPassCascade::stepPair (int pair, Float4 input, Int4 valid, bool gliding, Float4& output) noexcept
{
    const auto p = (size_t) pair;
    const auto s1 = ic1eq[p], s2 = ic2eq[p];
    const auto one = broadcast (1.0f), two = broadcast (2.0f);

    Float4 c1, c2, c3, k2;
    if (gliding)
    {
        const auto advance = [&] (GlideLanes& glide)
        {
            const auto left = glide.remaining[p];
            const auto nextLeft = left + (left > Int4 {}); // one step less where a glide runs
            const auto next = select (nextLeft > Int4 {}, glide.current[p] + glide.step[p], glide.target[p]);

            if constexpr (masked)
            {
                glide.remaining[p] = selectInt (valid, nextLeft, left);
                glide.current[p] = select (valid, next, glide.current[p]);
            }
            else
            {
                glide.remaining[p] = nextLeft;
                glide.current[p] = next;
            }
            return next;
        };

        // Used at once; the stored coefficients catch up after the run (refreshCoefficients()).
        const auto gValue = advance (g);
        const auto kValue = advance (k);
        c1 = one / ((gValue + kValue) * gValue + one);
        c2 = c1 * gValue;
        c3 = c2 * gValue;
        k2 = two * kValue;
    }
    else
    {
        c1 = a1[p];
        c2 = a2[p];
        c3 = a3[p];
        k2 = twoK[p];
    }

    // The trapezoidal recurrence and the all-pass output x - 2 k band.
    const auto d = input - s2;
    const auto band = c1 * s1 + c2 * d;
    const auto low = s2 + c2 * s1 + c3 * d;
    const auto next1 = two * band - s1;
    const auto next2 = two * low - s2;
    output = input - k2 * band;

    if constexpr (masked)
    {
        ic1eq[p] = select (valid, next1, s1);
        ic2eq[p] = select (valid, next2, s2);
    }
    else
    {
        ic1eq[p] = next1;
        ic2eq[p] = next2;
    }
}

void AllPassCascade::process (int count, float* left, float* right, int numSamples) noexcept
{
    count = std::min (count, maxStages);
    if (left == nullptr || count <= 0 || numSamples <= 0)
        return;

    const auto pairs = (count + 1) / 2;
    std::array<bool, maxPairs> gliding {};
    for (int p = 0; p < pairs; ++p)
    {
        const auto running = (g.remaining[(size_t) p] > Int4 {}) | (k.remaining[(size_t) p] > Int4 {});
        gliding[(size_t) p] = (running[0] | running[1] | running[2] | running[3]) != 0;
    }

    if (VectorPath::active() == VectorPath::avx2Fma)
    {
        processAvx2Fma (count, gliding, left, right, numSamples);
    }
    else
    {
        processBaseline (count, gliding, left, right, numSamples);
    }

    for (int p = 0; p < pairs; ++p)
        if (gliding[(size_t) p])
            refreshCoefficients (p);
}

void AllPassCascade::processAvx2Fma (int count, const std::array<bool, maxPairs>& gliding, float* left, float* right,
                                     int numSamples) noexcept
{
    static_assert (maxPairs % 2 == 0, "the eight-lane loop takes the registers two at a time");
    static_assert (sizeof (latest) == sizeof (float) * 2 * maxStages, "four lanes per register, no padding");

    std::array<bool, maxPairs / 2> glidingQuads {};
    for (size_t q = 0; q < glidingQuads.size(); ++q)
        glidingQuads[q] = gliding[2 * q] || gliding[2 * q + 1];

    // A vector's lanes are its element type laid out in order; the element's address is taken
    // through the array's storage, as not every compiler gives the address of a single lane.
    const auto lanesOf = [] (auto& registers)
    {
        using Lane = std::remove_reference_t<decltype (registers[0][0])>;
        return reinterpret_cast<Lane*> (registers.data());
    };
    const allPassCascade::LaneArrays arrays { lanesOf (g.current), lanesOf (g.target), lanesOf (g.step), lanesOf (g.remaining),
                                              lanesOf (k.current), lanesOf (k.target), lanesOf (k.step), lanesOf (k.remaining),
                                              lanesOf (a1), lanesOf (a2), lanesOf (a3), lanesOf (twoK),
                                              lanesOf (ic1eq), lanesOf (ic2eq), lanesOf (latest) };
    allPassCascade::runAvx2Fma (arrays, count, glidingQuads.data(), left, right, numSamples);
}

void AllPassCascade::processBaseline (int count, const std::array<bool, maxPairs>& gliding, float* left, float* right,
                                      int numSamples) noexcept
{
    const auto last = count - 1;
    const auto lastPair = pairOf (last);
    const auto lastLane = laneOf (last);

    // In step j stage s takes sample j - s. From the highest register down, so that each reads the
    // step-before outputs of the register below.
    for (int j = 0; j < numSamples + last; ++j)
    {
        const auto lowest = std::max (0, j - numSamples + 1);
        const auto highest = std::min (last, j);

        for (auto p = pairOf (highest); p >= pairOf (lowest); --p)
        {
            Float4 input;
            if (p == 0)
            {
                const auto x = j < numSamples ? left[j] : 0.0f;
                const auto y = j < numSamples && right != nullptr ? right[j] : x;
                input = shuffleLanes<0, 1, 4, 5> (Float4 { x, y, 0.0f, 0.0f }, latest[0]);
            }
            else
            {
                input = shuffleLanes<2, 3, 4, 5> (latest[(size_t) p - 1], latest[(size_t) p]);
            }

            const auto lower = 2 * p, upper = 2 * p + 1;
            const auto lowerValid = lower >= lowest && lower <= highest;
            const auto upperValid = upper >= lowest && upper <= highest;

            if (lowerValid && upperValid)
            {
                stepPair<false> (p, input, Int4 {}, gliding[(size_t) p], latest[(size_t) p]);
            }
            else
            {
                const auto l = lowerValid ? -1 : 0, u = upperValid ? -1 : 0;
                stepPair<true> (p, input, Int4 { l, l, u, u }, gliding[(size_t) p], latest[(size_t) p]);
            }
        }

        if (j >= last)
        {
            left[j - last] = latest[(size_t) lastPair][lastLane];
            if (right != nullptr)
                right[j - last] = latest[(size_t) lastPair][lastLane + 1];
        }
    }
}
} // namespace qfn::dsp
