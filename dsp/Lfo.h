#pragma once

#include "dsp/FastMaths.h"

#include <cstdint>

namespace qfn::dsp
{
/** Low-frequency oscillator with six shapes. The phase runs in [0, 1); the random shapes draw from a
    32-bit xorshift generator that every oscillator starts from the same seed, so oscillators started
    together produce the same random sequence. */
class Lfo
{
public:
    enum Shape
    {
        sine = 0,
        triangle = 1,
        ramp = 2,
        square = 3,
        sampleAndHold = 4,
        wander = 5 // smoothed random: a one-pole glide toward a new random target every period
    };

    static constexpr std::uint32_t initialSeed = 0xCAFEBABEu;
    static constexpr float radiansPerCycle = 6.2831855f; // 2 pi, the sine's argument per unit of phase

    /** Sets the rate (Hz; 44100 when not above 0) and recomputes the increment and the wander smoothing.
        Keeps phase, seed and shape. */
    void prepare (double newSampleRate) noexcept;

    /** Sets the oscillator rate in Hz (phase increment hz / sampleRate per sample). */
    void setRate (float hz) noexcept;

    /** The output at the current phase, in -1..1. For the wander shape each call moves the smoothing one
        step, so call value(), tick() or advance() exactly once per sample. */
    float value() noexcept
    {
        const auto phi = (float) phase;
        switch (shape)
        {
            case sine:          return fastSin (phi * radiansPerCycle);
            case triangle:      return phi < 0.5f ? 4.0f * phi - 1.0f : 3.0f - 4.0f * phi;
            case ramp:          return 2.0f * phi - 1.0f;
            case square:        return phi < 0.5f ? 1.0f : -1.0f;
            case sampleAndHold: return heldValue;
            case wander:
                wanderValue = (1.0f - wanderCoeff) * wanderTarget + wanderCoeff * wanderValue;
                return wanderValue;
            default:            return 0.0f;
        }
    }

    /** value(), then one phase step. */
    float tick() noexcept
    {
        const auto v = value();
        stepPhase();
        return v;
    }

    /** tick() numSamples times, the outputs into out. The sine shape takes its sines four at a time,
        with the values tick() gives. */
    void tickBlock (float* out, int numSamples) noexcept;

    /** One phase step without an output (the wander smoothing still moves on). */
    void advance() noexcept
    {
        if (shape == wander)
            value();
        stepPhase();
    }

    /** Sets the phase: negative values give 0, values of 1 and above keep their fractional part. */
    void setPhase (double newPhase) noexcept;

    /** Restarts at startPhase with cleared random values and the initial seed; keeps rate and shape. */
    void reset (double startPhase) noexcept;

    double sampleRate = 44100.0;
    double phase = 0.0;      // 0..1
    double increment = 0.0;  // cycles per sample
    float rate = 1.0f;       // Hz
    int shape = sine;
    float heldValue = 0.0f;
    float wanderValue = 0.0f;
    float wanderTarget = 0.0f;
    float wanderCoeff = 0.0f;
    std::uint32_t seed = initialSeed;

private:
    void updateIncrement() noexcept;
    /** One phase step. Inline for the common step inside the cycle; the start of a cycle (a new random
        draw) and the wrap go through stepPhaseAtCycleEdge(). */
    void stepPhase() noexcept
    {
        const auto next = phase + increment;
        if (phase != 0.0 && next >= 0.0 && next < 1.0)
            phase = next;
        else
            stepPhaseAtCycleEdge();
    }

    void stepPhaseAtCycleEdge() noexcept;
    void drawRandomValues() noexcept;
};
} // namespace qfn::dsp
