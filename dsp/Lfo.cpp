#include "dsp/Lfo.h"

#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;

// Marsaglia's 32-bit xorshift (13, 17, 5).
std::uint32_t xorshift (std::uint32_t s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// 24 random bits mapped onto [-1, 1 - 2^-23].
float bipolar (std::uint32_t bits) noexcept
{
    return (float) (bits & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

// Wraps into [0, 1); anything non-finite restarts at 0.
double wrapPhase (double p) noexcept
{
    if (! std::isfinite (p))
        return 0.0;
    p -= std::floor (p);
    return p < 1.0 ? p : 0.0; // a tiny negative value rounds up to exactly 1 after the subtraction
}
} // namespace

void Lfo::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;
    updateIncrement();
}

void Lfo::setRate (float hz) noexcept
{
    rate = hz;
    updateIncrement();
}

void Lfo::updateIncrement() noexcept
{
    increment = (double) rate / sampleRate;

    // Wander smoothing: a one-pole time constant of one oscillator period, at least 10 ms.
    const auto periodSamples = sampleRate / std::fmax ((double) rate, 0.0001);
    wanderCoeff = (float) std::exp (-1.0 / std::fmax (periodSamples, 0.01 * sampleRate));
}

void Lfo::tickBlock (float* out, int numSamples) noexcept
{
    if (shape != sine)
    {
        for (int n = 0; n < numSamples; ++n)
            out[n] = tick();
        return;
    }

    // The phases first, as value() forms the sine's argument; then the sines over the block.
    for (int n = 0; n < numSamples; ++n)
    {
        out[n] = (float) phase * radiansPerCycle;
        stepPhase();
    }
    forEachSampleOf (out, numSamples, [] (auto x) { return fastSin (x); });
}

void Lfo::stepPhaseAtCycleEdge() noexcept
{
    // A start from phase 0 draws on its first step, so the random shapes never begin at 0.
    auto draw = phase == 0.0 && increment > 0.0;
    auto p = phase + increment;

    if (p >= 1.0 || p < 0.0 || ! std::isfinite (p))
    {
        draw = draw || std::isfinite (p);
        p = wrapPhase (p);
    }

    phase = p;
    if (draw)
        drawRandomValues();
}

void Lfo::drawRandomValues() noexcept
{
    const auto s1 = xorshift (seed);
    const auto s2 = xorshift (s1);
    heldValue = bipolar (s1);
    wanderTarget = bipolar (s2);
    seed = s2;
}

void Lfo::setPhase (double newPhase) noexcept
{
    phase = wrapPhase (std::fmax (newPhase, 0.0)); // fmax: a NaN phase becomes 0
}

void Lfo::reset (double startPhase) noexcept
{
    setPhase (startPhase);
    heldValue = wanderValue = wanderTarget = 0.0f;
    seed = initialSeed;
}
} // namespace qfn::dsp
