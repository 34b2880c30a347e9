// Built with AVX2 and FMA enabled and floating-point contraction on (see CMakeLists.txt), and run only
// where VectorPath finds the processor has them. Everything here sits in an anonymous namespace and
// includes no header with inline code, so none of it can replace a baseline build of the same name.
#include "dsp/AllPassCascadeKernel.h"

#include <cstring>

namespace qfn::dsp::allPassCascade
{
namespace
{
using Lanes = float __attribute__ ((vector_size (32)));
using Mask = std::int32_t __attribute__ ((vector_size (32)));

/** Eight lanes picked from a and b: indices 0..7 take a's lanes, 8..15 b's. */
template <int i0, int i1, int i2, int i3, int i4, int i5, int i6, int i7>
inline Lanes pickLanes (Lanes a, Lanes b) noexcept
{
#if defined (__clang__)
    return __builtin_shufflevector (a, b, i0, i1, i2, i3, i4, i5, i6, i7);
#else
    return __builtin_shuffle (a, b, Mask { i0, i1, i2, i3, i4, i5, i6, i7 });
#endif
}

constexpr int lanesPerQuad = 8;

Lanes load (const float* source) noexcept
{
    Lanes v;
    std::memcpy (&v, source, sizeof (v));
    return v;
}

Mask load (const std::int32_t* source) noexcept
{
    Mask v;
    std::memcpy (&v, source, sizeof (v));
    return v;
}

void store (float* destination, Lanes v) noexcept { std::memcpy (destination, &v, sizeof (v)); }
void store (std::int32_t* destination, Mask v) noexcept { std::memcpy (destination, &v, sizeof (v)); }

Lanes splat (float value) noexcept { return Lanes { value, value, value, value, value, value, value, value }; }

/** The glide of one quantity in one register: the value after this step, and (unless masked lanes
    keep theirs) the new value and steps left stored back. */
template <bool masked>
Lanes advanceGlide (float* current, const float* target, const float* step, std::int32_t* remaining, Mask valid) noexcept
{
    const auto left = load (remaining);
    const auto nextLeft = left + (left > Mask {}); // one step less where a glide runs
    const auto value = load (current);
    const auto next = nextLeft > Mask {} ? value + load (step) : load (target);

    if constexpr (masked)
    {
        store (remaining, valid ? nextLeft : left);
        store (current, valid ? next : value);
    }
    else
    {
        store (remaining, nextLeft);
        store (current, next);
    }
    return next;
}

/** One step of register q's four stages on its input; the output goes to latest. */
template <bool masked>
void stepQuad (const LaneArrays& a, int q, Lanes input, Mask valid, bool gliding) noexcept
{
    const auto offset = q * lanesPerQuad;
    const auto one = splat (1.0f), two = splat (2.0f);

    Lanes c1, c2, c3, k2;
    if (gliding)
    {
        const auto g = advanceGlide<masked> (a.gCurrent + offset, a.gTarget + offset, a.gStep + offset,
                                             a.gRemaining + offset, valid);
        const auto k = advanceGlide<masked> (a.kCurrent + offset, a.kTarget + offset, a.kStep + offset,
                                             a.kRemaining + offset, valid);
        c1 = one / ((g + k) * g + one);
        c2 = c1 * g;
        c3 = c2 * g;
        k2 = two * k;
    }
    else
    {
        c1 = load (a.a1 + offset);
        c2 = load (a.a2 + offset);
        c3 = load (a.a3 + offset);
        k2 = load (a.twoK + offset);
    }

    // The trapezoidal recurrence and the all-pass output x - 2 k band.
    const auto s1 = load (a.ic1eq + offset), s2 = load (a.ic2eq + offset);
    const auto d = input - s2;
    const auto band = c1 * s1 + c2 * d;
    const auto low = s2 + c2 * s1 + c3 * d;
    const auto next1 = two * band - s1;
    const auto next2 = two * low - s2;
    const auto output = input - k2 * band;

    if constexpr (masked)
    {
        store (a.ic1eq + offset, valid ? next1 : s1);
        store (a.ic2eq + offset, valid ? next2 : s2);
    }
    else
    {
        store (a.ic1eq + offset, next1);
        store (a.ic2eq + offset, next2);
    }

    // Also in lanes outside valid: no stage with a sample in the next step reads them.
    store (a.latest + offset, output);
}
} // namespace

void runAvx2Fma (const LaneArrays& a, int count, const bool* glidingQuads, float* left, float* right,
                 int numSamples) noexcept
{
    const auto last = count - 1;
    const auto outputLane = last * 2; // the last stage's left lane, counted over all registers
    const auto stageOfLane = Mask { 0, 0, 1, 1, 2, 2, 3, 3 };

    // In step j stage s takes sample j - s; from the highest register down, so that each reads the
    // step-before outputs of the register below before they change.
    for (int j = 0; j < numSamples + last; ++j)
    {
        const auto lowest = j - numSamples + 1 > 0 ? j - numSamples + 1 : 0;
        const auto highest = last < j ? last : j;

        for (auto q = highest / stagesPerQuad; q >= lowest / stagesPerQuad; --q)
        {
            Lanes input;
            const auto own = load (a.latest + q * lanesPerQuad);
            if (q == 0)
            {
                const auto x = j < numSamples ? left[j] : 0.0f;
                const auto y = j < numSamples && right != nullptr ? right[j] : x;
                input = pickLanes<0, 1, 8, 9, 10, 11, 12, 13> (Lanes { x, y, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, own);
            }
            else
            {
                const auto below = load (a.latest + (q - 1) * lanesPerQuad);
                input = pickLanes<6, 7, 8, 9, 10, 11, 12, 13> (below, own);
            }

            const auto first = q * stagesPerQuad;
            if (first >= lowest && first + stagesPerQuad - 1 <= highest)
            {
                stepQuad<false> (a, q, input, Mask {}, glidingQuads[q]);
            }
            else
            {
                const auto stage = stageOfLane + first;
                const auto valid = (stage >= lowest) & (stage <= highest);
                stepQuad<true> (a, q, input, valid, glidingQuads[q]);
            }
        }

        if (j >= last)
        {
            left[j - last] = a.latest[outputLane];
            if (right != nullptr)
                right[j - last] = a.latest[outputLane + 1];
        }
    }
}
} // namespace qfn::dsp::allPassCascade
