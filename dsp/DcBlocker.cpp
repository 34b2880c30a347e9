#include "dsp/DcBlocker.h"

#include <cmath>

namespace qfn::dsp
{
void DcBlocker::prepare (double newSampleRate) noexcept
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double largestCoefficient = 0.999999; // keeps a pole strictly inside the unit circle

    sampleRate = newSampleRate;
    const auto c = 1.0 - twoPi * (double) cutoffHz / sampleRate;
    coefficient = (float) std::fmin (std::fmax (c, 0.0), largestCoefficient); // fmax: a NaN lands on 0
}
} // namespace qfn::dsp
