#include "dsp/StereoStateVariableFilter.h"

#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;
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
    kTarget = ::StateVariableFilter::dampingForQ (q);
    gTarget = ::StateVariableFilter::shelfCorrection (mode, gain) * g0;

    gRamp.setTargetValue (gTarget);
    kRamp.setTargetValue (kTarget);
    gainRamp.setTargetValue (gain);

    if (gRamp.getRampLengthInSteps() <= 0)
        applyCoefficients (gTarget, kTarget, gain);
}

void StereoStateVariableFilter::applyCoefficients (float g, float kValue, float amplitude) noexcept
{
    coefficients.setIntegrators (g, kValue);
    coefficients.setMixes (kValue, amplitude);
}

std::pair<float, float> StereoStateVariableFilter::processPair (float left, float right) noexcept
{
    if (isSmoothing())
        applyCoefficients (gRamp.getNextValue(), kRamp.getNextValue(), gainRamp.getNextValue());

    const auto& coeffs = coefficients;
    const float input[2] = { left, right };
    float output[2];
    for (int c = 0; c < 2; ++c)
    {
        const auto x = input[c];
        const auto d = x - ic2eq[c];
        const auto band = coeffs.a1 * ic1eq[c] + coeffs.a2 * d;
        const auto low = ic2eq[c] + coeffs.a2 * ic1eq[c] + coeffs.a3 * d;
        ic1eq[c] = 2.0f * band - ic1eq[c];
        ic2eq[c] = 2.0f * low - ic2eq[c];
        output[c] = coeffs.mix (mode, x, band, low);
    }
    return { output[0], output[1] };
}
} // namespace qfn::dsp
