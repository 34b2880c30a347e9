#include "dsp/StereoSectionCascade.h"

#include "dsp/VectorPath.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qfn::dsp
{
namespace
{
constexpr float unusedTerm = -0.0f; // (+0) x (-0) = -0, and -0 + y = y for every y, signed zeros included
constexpr std::int32_t allOnes = -1;

/** The output mix of one section as (cx x + cb band) + cl low, with the terms its mode uses. */
struct Mix
{
    float cx = unusedTerm, cb = unusedTerm, cl = unusedTerm;
    bool usesX = false, usesBand = false, usesLow = false;

    Mix& x (float c) noexcept { cx = c; usesX = true; return *this; }
    Mix& band (float c) noexcept { cb = c; usesBand = true; return *this; }
    Mix& low (float c) noexcept { cl = c; usesLow = true; return *this; }

    /** The same mix as gx x + g1 s1 + g2 s2: band = a1 s1 + a2 (x - s2) and
        low = s2 + a2 s1 + a3 (x - s2) substituted, in double precision and rounded once. */
    struct InTermsOfStates
    {
        float gx, g1, g2;
    };

    InTermsOfStates inTermsOfStates (const qfn::StateVariableFilter::Coefficients& c) const noexcept
    {
        const double x = usesX ? cx : 0.0, b = usesBand ? cb : 0.0, l = usesLow ? cl : 0.0;
        const double a1 = c.a1, a2 = c.a2, a3 = c.a3;
        return { (float) (x + b * a2 + l * a3), (float) (b * a1 + l * a2), (float) (l * (1.0 - a3) - b * a2) };
    }
};

// Each mode's formula of qfn::StateVariableFilter::Coefficients::mix() in the form (cx x + cb band) + cl low.
// Products with 1 and -1 are exact and a + (-b) is a - b, so, for example, the high-pass
// x - k band - low becomes (1 x + (-k) band) + (-1) low with the same rounding at every step.
Mix mixFor (int mode, const qfn::StateVariableFilter::Coefficients& c) noexcept
{
    Mix m;
    switch (mode)
    {
        case qfn::StateVariableFilter::highPass:      return m.x (1.0f).band (-c.k).low (-1.0f);
        case qfn::StateVariableFilter::bandPass:      return m.band (1.0f);
        case qfn::StateVariableFilter::bandPassUnity: return m.band (c.k);
        case qfn::StateVariableFilter::notch:         return m.x (1.0f).band (-c.k);
        case qfn::StateVariableFilter::allPass:       return m.x (1.0f).band (-(2.0f * c.k));
        case qfn::StateVariableFilter::lowShelf:      return m.x (c.lowShelfM0).band (c.lowShelfM1).low (c.lowShelfM2);
        case qfn::StateVariableFilter::highShelf:     return m.x (c.highShelfM0).band (c.highShelfM1).low (c.highShelfM2);
        case qfn::StateVariableFilter::bell:          return m.x (1.0f).band (c.bellMix);
        default:                                   return m.low (1.0f);
    }
}

/** The tag of the baseline build of the sample loop. */
struct BaselineBuild
{
    static constexpr bool outputFromStates = false;
};

/** Makes the half of pair whose lanes start at firstLane a pass-through: y = 1 x + (+0)(-0) + (+0)(-0),
    which is x bit for bit, with its states held at zero. */
void makePassThrough (sectionCascade::StagePair& pair, int firstLane) noexcept
{
    for (auto lane = firstLane; lane < firstLane + 2; ++lane)
    {
        pair.a1[lane] = pair.a2[lane] = pair.a3[lane] = 0.0f;
        pair.cx[lane] = 1.0f;
        pair.cb[lane] = pair.cl[lane] = unusedTerm;
        pair.mx[lane] = allOnes;
        pair.mb[lane] = pair.ml[lane] = 0;
        pair.gx[lane] = 1.0f;
        pair.g1[lane] = pair.g2[lane] = unusedTerm;
        pair.s1[lane] = pair.s2[lane] = 0.0f;
    }
}
} // namespace

namespace sectionCascade
{
void runBaseline (StagePair* pairs, int numPairs, float* first, float* second, int numSamples) noexcept
{
    runAnyChain<BaselineBuild> (pairs, numPairs, first, second, numSamples);
}
} // namespace sectionCascade

bool StereoSectionCascade::canRun (const qfn::StateVariableFilter& section) noexcept
{
    return ! section.isSmoothing() && section.getMode() != qfn::StateVariableFilter::peak;
}

void StereoSectionCascade::add (qfn::StateVariableFilter& first, qfn::StateVariableFilter* second) noexcept
{
    jassert (! isFull() && canRun (first) && (second == nullptr || canRun (*second)));
    if (isFull())
        return;

    const auto stage = numStages++;
    auto& pair = pairs[(size_t) (stage / 2)];
    const auto firstLane = 2 * (stage % 2);
    sections[(size_t) (2 * stage)] = &first;
    sections[(size_t) (2 * stage + 1)] = second;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto lane = firstLane + channel;
        const auto* section = channel == 0 ? &first : second;
        if (section == nullptr)
        {
            // A lane with no section runs the first channel's arithmetic on zeros and is never read.
            pair.a1[lane] = pair.a2[lane] = pair.a3[lane] = pair.s1[lane] = pair.s2[lane] = 0.0f;
            pair.cx[lane] = pair.cb[lane] = pair.cl[lane] = unusedTerm;
            pair.mx[lane] = pair.mb[lane] = pair.ml[lane] = 0;
            pair.gx[lane] = pair.g1[lane] = pair.g2[lane] = unusedTerm;
            continue;
        }

        const auto& c = section->getCoefficients();
        const auto mix = mixFor (section->getMode(), c);
        pair.a1[lane] = c.a1;
        pair.a2[lane] = c.a2;
        pair.a3[lane] = c.a3;
        pair.cx[lane] = mix.cx;
        pair.cb[lane] = mix.cb;
        pair.cl[lane] = mix.cl;
        pair.mx[lane] = mix.usesX ? allOnes : 0;
        pair.mb[lane] = mix.usesBand ? allOnes : 0;
        pair.ml[lane] = mix.usesLow ? allOnes : 0;
        const auto fromStates = mix.inTermsOfStates (c);
        pair.gx[lane] = fromStates.gx;
        pair.g1[lane] = fromStates.g1;
        pair.g2[lane] = fromStates.g2;
        pair.s1[lane] = section->ic1eq;
        pair.s2[lane] = section->ic2eq;
    }
}

void StereoSectionCascade::process (float* first, float* second, int numSamples) noexcept
{
    const auto count = numStages;
    numStages = 0;
    if (count == 0 || first == nullptr)
        return;

    const auto numPairs = (count + 1) / 2;
    if (count % 2 != 0)
        makePassThrough (pairs[(size_t) (numPairs - 1)], 2);

    if (numSamples > 0)
    {
        if (VectorPath::active() == VectorPath::avx2Fma)
            sectionCascade::runAvx2Fma (pairs.data(), numPairs, first, second, numSamples);
        else
            sectionCascade::runBaseline (pairs.data(), numPairs, first, second, numSamples);
    }

    for (int stage = 0; stage < count; ++stage)
    {
        const auto& pair = pairs[(size_t) (stage / 2)];
        for (int channel = 0; channel < 2; ++channel)
        {
            if (auto* section = sections[(size_t) (2 * stage + channel)])
            {
                const auto lane = 2 * (stage % 2) + channel;
                section->ic1eq = pair.s1[lane];
                section->ic2eq = pair.s2[lane];
            }
        }
    }
}
} // namespace qfn::dsp
