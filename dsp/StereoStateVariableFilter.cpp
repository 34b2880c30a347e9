/*
 * Implements the two-channel state-variable filter's setup and its chain runner. prepare() sizes
 * the three coefficient ramps and settles them on the targets that updateCoefficients() computes.
 * processChain() runs a series of these filters over a block in place: all-pass-only chains use
 * the lighter step and then refresh their shelf and bell mixes, other chains use the full step.
 * Chains of up to 128 sections run skewed by one sample per section, longer ones sample by sample.
 */
#include "dsp/StereoStateVariableFilter.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr int longestSkewedChain = 128; // longer chains run sample by sample, section after section
} // namespace

void StereoStateVariableFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;

    // The floor of rampSeconds times the rate: 0.005 s at 48000 Hz gives 240 steps per ramp.
    const auto steps = (int) std::floor (rampSeconds * sampleRate);
    gRamp.reset (steps);
    kRamp.reset (steps);
    gainRamp.reset (steps);

    // Must come before the three settings below, which jump the ramps to the targets it has just
    // computed.
    updateCoefficients();

    gRamp.setCurrentAndTargetValue (gTarget);
    kRamp.setCurrentAndTargetValue (kTarget);
    gainRamp.setCurrentAndTargetValue (gain);
    applyCoefficients (gTarget, kTarget, gain);
}

void StereoStateVariableFilter::updateCoefficients() noexcept
{
    const auto g0 = qfn::StateVariableFilter::warpedFrequency (frequency, sampleRate);
    kTarget = qfn::StateVariableFilter::dampingForQ (q);
    gTarget = qfn::StateVariableFilter::shelfCorrection (mode, gain) * g0;

    gRamp.setTargetValue (gTarget);
    kRamp.setTargetValue (kTarget);
    gainRamp.setTargetValue (gain);

    if (gRamp.getRampLengthInSteps() <= 0)
        applyCoefficients (gTarget, kTarget, gain);
}

void StereoStateVariableFilter::processChain (StereoStateVariableFilter* sections, int count, float* left, float* right,
                                              int numSamples) noexcept
{
    if (sections == nullptr || left == nullptr || count <= 0 || numSamples <= 0)
        return;

    // Chains of all-pass sections (the disperser's) take the loop without the mode dispatch.
    const auto allPassOnly = std::all_of (sections, sections + count,
                                          [] (const StereoStateVariableFilter& section)
                                          { return section.mode == qfn::StateVariableFilter::allPass; });
    if (! allPassOnly)
    {
        runChain<false> (sections, count, left, right, numSamples);
        return;
    }

    // Records which sections are ramping before the run, since processAllPassPair() updates only
    // the integrator coefficients while a ramp runs.
    std::array<bool, longestSkewedChain> wasSmoothing {};
    for (int s = 0; s < std::min (count, longestSkewedChain); ++s)
        wasSmoothing[(size_t) s] = sections[s].isSmoothing();

    runChain<true> (sections, count, left, right, numSamples);

    // Sections past the recorded range are refreshed unconditionally; a section that was not
    // ramping kept mixes that still match its coefficients.
    for (int s = 0; s < count; ++s)
        if (s >= longestSkewedChain || wasSmoothing[(size_t) s])
            sections[s].refreshMixes();
}

template <bool allPassOnly>
void StereoStateVariableFilter::runChain (StereoStateVariableFilter* sections, int count, float* left, float* right,
                                          int numSamples) noexcept
{
    const auto step = [] (StereoStateVariableFilter& section, float l, float r)
    {
        if constexpr (allPassOnly)
            return section.processAllPassPair (l, r);
        else
            return section.processPair (l, r);
    };

    if (count > longestSkewedChain)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            auto l = left[n], r = right != nullptr ? right[n] : left[n];
            for (int s = 0; s < count; ++s)
                std::tie (l, r) = step (sections[s], l, r);
            left[n] = l;
            if (right != nullptr)
                right[n] = r;
        }
        return;
    }

    // In step j section s takes sample j - s: the output section s - 1 gave in step j - 1. From the
    // last section down, so that each reads its predecessor's output of the step before.
    std::array<std::pair<float, float>, longestSkewedChain> latest;
    const auto last = count - 1;
    for (int j = 0; j < numSamples + last; ++j)
    {
        const auto highest = std::min (last, j);
        // With 3 sections and 4 samples, j runs 0..5; at j = 4 lowest is 1 because section 0 has
        // consumed all its input, and at j = 5 only section 2 runs.
        const auto lowest = std::max (0, j - numSamples + 1);

        for (auto s = highest; s >= std::max (lowest, 1); --s)
            latest[(size_t) s] = step (sections[s], latest[(size_t) s - 1].first, latest[(size_t) s - 1].second);

        if (lowest == 0)
            latest[0] = step (sections[0], left[j], right != nullptr ? right[j] : left[j]);

        // Writing in place works because the output index j - last never exceeds j, and that input
        // sample was read at this or an earlier step.
        if (j >= last)
        {
            left[j - last] = latest[(size_t) last].first;
            if (right != nullptr)
                right[j - last] = latest[(size_t) last].second;
        }
    }
}
} // namespace qfn::dsp
