#include "dsp/StereoStateVariableFilter.h"

#include "processor/StateVariableFilter.h"

#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr float minimumQ = 0.0001f;
constexpr float dampingForMinimumQ = 10000.0f;
} // namespace

void StereoStateVariableFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;

    const auto steps = (int) std::floor (rampSeconds * sampleRate);
    gRamp.reset (steps);
    kRamp.reset (steps);
    gainRamp.reset (steps);

    updateCoefficients();

    gRamp.setCurrentAndTargetValue (gTarget);
    kRamp.setCurrentAndTargetValue (kTarget);
    gainRamp.setCurrentAndTargetValue (gain);
    applyCoefficients (gTarget, kTarget, gain);
}

void StereoStateVariableFilter::updateCoefficients() noexcept
{
    const auto g0 = ::StateVariableFilter::warpedFrequency (frequency, sampleRate);

    // Shelves design at g / sqrt(A) (low) or g * sqrt(A) (high) so the half-gain point stays put.
    auto correction = 1.0f;
    if (mode == ::StateVariableFilter::lowShelf)
        correction = 1.0f / std::sqrt (gain);
    else if (mode == ::StateVariableFilter::highShelf)
        correction = std::sqrt (gain);

    kTarget = q > minimumQ ? 1.0f / q : dampingForMinimumQ;
    gTarget = correction * g0;

    gRamp.setTargetValue (gTarget);
    kRamp.setTargetValue (kTarget);
    gainRamp.setTargetValue (gain);

    if (gRamp.getRampLengthInSteps() <= 0)
        applyCoefficients (gTarget, kTarget, gain);
}

void StereoStateVariableFilter::applyCoefficients (float g, float kValue, float amplitude) noexcept
{
    k = kValue;
    a1 = 1.0f / ((g + kValue) * g + 1.0f);
    a2 = a1 * g;
    a3 = a2 * g;

    const auto amplitudeSquared = amplitude * amplitude;
    lowShelfM0 = 1.0f;
    lowShelfM1 = kValue * (amplitude - 1.0f);
    lowShelfM2 = amplitudeSquared - 1.0f;
    highShelfM0 = amplitudeSquared;
    highShelfM1 = kValue * (1.0f - amplitude) * amplitude;
    highShelfM2 = 1.0f - amplitudeSquared;
    bellMix = kValue * (amplitudeSquared - 1.0f);
}

float StereoStateVariableFilter::mixForMode (float x, float band, float low) const noexcept
{
    switch (mode)
    {
        case ::StateVariableFilter::highPass:      return x - k * band - low;
        case ::StateVariableFilter::bandPass:      return band;
        case ::StateVariableFilter::bandPassUnity: return k * band;
        case ::StateVariableFilter::notch:         return x - k * band;
        case ::StateVariableFilter::peak:          return 2.0f * low - x + k * band;
        case ::StateVariableFilter::allPass:       return x - 2.0f * k * band;
        case ::StateVariableFilter::lowShelf:      return lowShelfM0 * x + lowShelfM1 * band + lowShelfM2 * low;
        case ::StateVariableFilter::highShelf:     return highShelfM0 * x + highShelfM1 * band + highShelfM2 * low;
        case ::StateVariableFilter::bell:          return x + bellMix * band;
        default:                                   return low;
    }
}

std::pair<float, float> StereoStateVariableFilter::processPair (float left, float right) noexcept
{
    if (isSmoothing())
        applyCoefficients (gRamp.getNextValue(), kRamp.getNextValue(), gainRamp.getNextValue());

    const float input[2] = { left, right };
    float output[2];
    for (int c = 0; c < 2; ++c)
    {
        const auto x = input[c];
        const auto d = x - ic2eq[c];
        const auto band = a1 * ic1eq[c] + a2 * d;
        const auto low = ic2eq[c] + a2 * ic1eq[c] + a3 * d;
        ic1eq[c] = 2.0f * band - ic1eq[c];
        ic2eq[c] = 2.0f * low - ic2eq[c];
        output[c] = mixForMode (x, band, low);
    }
    return { output[0], output[1] };
}
} // namespace qfn::dsp
