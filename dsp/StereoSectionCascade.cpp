#include "dsp/StereoSectionCascade.h"

#include <algorithm>
#include <cstdint>

namespace qfn::dsp
{
namespace
{
constexpr float unusedTerm = -0.0f; // (+0) x (-0) = -0, and -0 + y = y for every y, signed zeros included
constexpr std::uint32_t allOnes = 0xffffffffu;

/** The output mix of one section as (cx x + cb band) + cl low, with the terms its mode uses. */
struct Mix
{
    float cx = unusedTerm, cb = unusedTerm, cl = unusedTerm;
    bool usesX = false, usesBand = false, usesLow = false;

    Mix& x (float c) noexcept { cx = c; usesX = true; return *this; }
    Mix& band (float c) noexcept { cb = c; usesBand = true; return *this; }
    Mix& low (float c) noexcept { cl = c; usesLow = true; return *this; }
};

// Each mode's formula of ::StateVariableFilter::Coefficients::mix() in the form (cx x + cb band) + cl low.
// Products with 1 and -1 are exact and a + (-b) is a - b, so, for example, the high-pass
// x - k band - low becomes (1 x + (-k) band) + (-1) low with the same rounding at every step.
Mix mixFor (int mode, const ::StateVariableFilter::Coefficients& c) noexcept
{
    Mix m;
    switch (mode)
    {
        case ::StateVariableFilter::highPass:      return m.x (1.0f).band (-c.k).low (-1.0f);
        case ::StateVariableFilter::bandPass:      return m.band (1.0f);
        case ::StateVariableFilter::bandPassUnity: return m.band (c.k);
        case ::StateVariableFilter::notch:         return m.x (1.0f).band (-c.k);
        case ::StateVariableFilter::allPass:       return m.x (1.0f).band (-(2.0f * c.k));
        case ::StateVariableFilter::lowShelf:      return m.x (c.lowShelfM0).band (c.lowShelfM1).low (c.lowShelfM2);
        case ::StateVariableFilter::highShelf:     return m.x (c.highShelfM0).band (c.highShelfM1).low (c.highShelfM2);
        case ::StateVariableFilter::bell:          return m.x (1.0f).band (c.bellMix);
        default:                                   return m.low (1.0f);
    }
}
// The two channels in and out of the low lanes. With SSE in registers: a vector assembled in memory
// from two scalar stores cannot be forwarded to its load, which then waits for the stores to retire,
// and that stalls every step of the skewed loop.
StereoSectionCascade::Vec pairOf (float a, float b) noexcept
{
#if defined (__SSE2__)
    return StereoSectionCascade::Vec::fromNative (_mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)));
#else
    alignas (16) float lanes[StereoSectionCascade::Vec::SIMDNumElements] {};
    lanes[0] = a;
    lanes[1] = b;
    return StereoSectionCascade::Vec::fromRawArray (lanes);
#endif
}

float firstLane (StereoSectionCascade::Vec v) noexcept
{
#if defined (__SSE2__)
    return _mm_cvtss_f32 (v.value);
#else
    return v.get (0);
#endif
}

float secondLane (StereoSectionCascade::Vec v) noexcept
{
#if defined (__SSE2__)
    return _mm_cvtss_f32 (_mm_shuffle_ps (v.value, v.value, _MM_SHUFFLE (1, 1, 1, 1)));
#else
    return v.get (1);
#endif
}
} // namespace

bool StereoSectionCascade::canRun (const ::StateVariableFilter& section) noexcept
{
    return ! section.isSmoothing() && section.getMode() != ::StateVariableFilter::peak;
}

void StereoSectionCascade::add (::StateVariableFilter& first, ::StateVariableFilter* second) noexcept
{
    jassert (! isFull() && canRun (first) && (second == nullptr || canRun (*second)));
    if (isFull())
        return;

    auto& stage = stages[(size_t) numStages++];
    stage.sections[0] = &first;
    stage.sections[1] = second;

    // Lane by lane into plain arrays, then one load per register.
    constexpr auto lanes = Vec::SIMDNumElements;
    alignas (16) float a1[lanes] {}, a2[lanes] {}, a3[lanes] {}, cx[lanes] {}, cb[lanes] {}, cl[lanes] {}, s1[lanes] {}, s2[lanes] {};
    alignas (16) std::uint32_t mx[lanes] {}, mb[lanes] {}, ml[lanes] {};

    for (size_t lane = 0; lane < 2; ++lane)
    {
        const auto* section = stage.sections[lane];
        if (section == nullptr)
            continue;

        const auto& c = section->getCoefficients();
        const auto mix = mixFor (section->getMode(), c);
        a1[lane] = c.a1;
        a2[lane] = c.a2;
        a3[lane] = c.a3;
        cx[lane] = mix.cx;
        cb[lane] = mix.cb;
        cl[lane] = mix.cl;
        mx[lane] = mix.usesX ? allOnes : 0u;
        mb[lane] = mix.usesBand ? allOnes : 0u;
        ml[lane] = mix.usesLow ? allOnes : 0u;
        s1[lane] = section->ic1eq;
        s2[lane] = section->ic2eq;
    }

    stage.a1 = Vec::fromRawArray (a1);
    stage.a2 = Vec::fromRawArray (a2);
    stage.a3 = Vec::fromRawArray (a3);
    stage.cx = Vec::fromRawArray (cx);
    stage.cb = Vec::fromRawArray (cb);
    stage.cl = Vec::fromRawArray (cl);
    stage.mx = Mask::fromRawArray (mx);
    stage.mb = Mask::fromRawArray (mb);
    stage.ml = Mask::fromRawArray (ml);
    stage.s1 = Vec::fromRawArray (s1);
    stage.s2 = Vec::fromRawArray (s2);
    stage.out = Vec::expand (0.0f);
}

void StereoSectionCascade::process (float* first, float* second, int numSamples) noexcept
{
    const auto count = numStages;
    numStages = 0;
    if (count == 0 || first == nullptr)
        return;

    auto* const begin = stages.data();
    auto* const end = begin + count;

    if (numSamples > 0)
    {
        const auto two = Vec::expand (2.0f);

        // The recurrence of ::StateVariableFilter, operation for operation; returns the mode's output.
        const auto tick = [two] (Stage& s, Vec x) noexcept
        {
            const auto d = x - s.s2;
            const auto band = s.a1 * s.s1 + s.a2 * d;
            const auto low = s.s2 + s.a2 * s.s1 + s.a3 * d;
            s.s1 = two * band - s.s1;
            s.s2 = two * low - s.s2;
            return ((x & s.mx) * s.cx + (band & s.mb) * s.cb) + (low & s.ml) * s.cl;
        };

        // Skewed: in step j stage s takes sample j - s, the output stage s - 1 gave in step j - 1.
        // Within a step the stages are independent, so the processor runs them side by side; each
        // stage still sees its samples in order, so every value is the one of the plain chain.
        const auto last = count - 1;
        for (int j = 0; j < numSamples + last; ++j)
        {
            const auto highest = std::min (last, j);
            const auto lowest = std::max (0, j - numSamples + 1);

            // From the last stage down, so that each reads its predecessor's output of the step before.
            for (auto s = highest; s >= std::max (lowest, 1); --s)
                begin[s].out = tick (begin[s], begin[s - 1].out);

            if (lowest == 0)
                begin[0].out = tick (begin[0], pairOf (first[j], second != nullptr ? second[j] : 0.0f));

            if (j >= last)
            {
                const auto y = begin[last].out;
                first[j - last] = firstLane (y);
                if (second != nullptr)
                    second[j - last] = secondLane (y);
            }
        }
    }

    for (auto* s = begin; s != end; ++s)
    {
        alignas (16) float s1[Vec::SIMDNumElements], s2[Vec::SIMDNumElements];
        s->s1.copyToRawArray (s1);
        s->s2.copyToRawArray (s2);
        for (size_t lane = 0; lane < 2; ++lane)
        {
            if (auto* section = s->sections[lane])
            {
                section->ic1eq = s1[lane];
                section->ic2eq = s2[lane];
            }
        }
    }
}
} // namespace qfn::dsp
