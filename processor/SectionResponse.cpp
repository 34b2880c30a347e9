// The level a StateVariableFilter section gives at a frequency, for the EQ display.

#include "processor/SectionResponse.h"

#include "processor/StateVariableFilter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace qfn
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double highestProbeRatio = 0.499; // tan() runs away toward half the rate
constexpr float logFloor = 1.0e-20f;

float decibels (float power) noexcept
{
    return 10.0f * std::log10 (std::max (power, logFloor));
}
} // namespace

SectionResponse::SectionResponse (int modeToUse, float frequencyHz, float q, float gainDb, double rate) noexcept
    : mode (modeToUse),
      sampleRate (rate),
      k (StateVariableFilter::dampingForQ (q)),
      amplitude (StateVariableFilter::amplitudeForGainDb (gainDb))
{
    g = StateVariableFilter::shelfCorrection (mode, amplitude) * StateVariableFilter::warpedFrequency (frequencyHz, sampleRate);
}

float SectionResponse::levelDb (float probeHz) const noexcept
{
    // Capping at 0.499 fs keeps pi times probe over fs below pi/2, where tan diverges; at 48 kHz
    // any probe above 23952 Hz reads as 23952 Hz.
    const auto probe = std::min ((double) probeHz, highestProbeRatio * sampleRate);
    // When g is not above zero, w is 0 and every mode reads its DC level instead of dividing by
    // zero.
    const auto w = g > 0.0f ? (float) (std::tan (pi * probe / sampleRate) / (double) g) : 0.0f;
    const auto u = w * w;
    // Numerators and the denominator are squared magnitudes: rest is the squared real part of D
    // and k squared times u its squared imaginary part.
    const auto rest = (1.0f - u) * (1.0f - u);
    // The floor keeps the division finite when k is 0 and w is 1, where rest is also 0.
    const auto denominator = std::max (rest + k * k * u, logFloor);
    const auto aa = amplitude * amplitude;

    auto numerator = 1.0f;
    switch (mode)
    {
        case StateVariableFilter::highPass:      numerator = u * u; break;
        case StateVariableFilter::bandPass:      numerator = u; break;
        case StateVariableFilter::bandPassUnity: numerator = k * k * u; break;
        case StateVariableFilter::notch:         numerator = rest; break;
        case StateVariableFilter::peak:          numerator = (1.0f + u) * (1.0f + u); break;
        // The ratio is exactly 1, so the all-pass always reads 0 dB.
        case StateVariableFilter::allPass:       numerator = denominator; break;
        case StateVariableFilter::lowShelf:      numerator = (aa - u) * (aa - u) + k * k * aa * u; break;
        case StateVariableFilter::highShelf:     numerator = (1.0f - aa * u) * (1.0f - aa * u) + k * k * aa * u; break;
        case StateVariableFilter::bell:
        {
            const auto band = k * w;
            numerator = (aa * band) * (aa * band) + rest;
            break;
        }
        // The low-pass keeps numerator 1, giving 1 over the squared magnitude of D; at w = 1, rest
        // is 0, so the level is -20 log10 k.
        default: break; // the low-pass
    }

    return decibels (numerator / denominator);
}
} // namespace qfn
