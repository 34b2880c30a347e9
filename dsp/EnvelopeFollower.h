#pragma once

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
/** A one-pole level detector with separate attack and release times, in peak or mean-square mode.

    A plain value: the owner sets sampleRate, mode and the two times, then calls updateCoefficients();
    it clears the detector with reset() (or by zeroing the two states). */
class EnvelopeFollower
{
public:
    enum Mode
    {
        peak = 0,       // any value other than meanSquare detects peaks
        meanSquare = 1  // tracks x^2 and returns its square root
    };

    /** Sets the rate, the mode and both times, then updateCoefficients(). */
    void prepare (double newSampleRate, int newMode, float newAttackMs, float newReleaseMs) noexcept;

    /** Recomputes both coefficients from attackMs, releaseMs and sampleRate: c = exp (-1 / (ms * 0.001 * rate))
        for a time above 0, else 0 (the state then follows the input at once in that direction). */
    void updateCoefficients() noexcept;

    /** One detector step: the attack pair while the level rises above the state, else the release pair.
        Inline, as it runs once per sample in the callers' loops. */
    float processSample (float x) noexcept
    {
        if (mode == meanSquare)
        {
            const auto s = x * x;
            const auto rising = meanSquareState < s; // equal counts as falling: the release pair
            meanSquareState = s * (rising ? attackGain : releaseGain) + meanSquareState * (rising ? attackCoeff : releaseCoeff);
            return std::sqrt (std::max (0.0f, meanSquareState));
        }

        const auto a = std::abs (x);
        const auto rising = peakState < a;
        peakState = a * (rising ? attackGain : releaseGain) + peakState * (rising ? attackCoeff : releaseCoeff);
        return peakState;
    }

    /** The one-pole coefficient for a time constant: exp (-1 / (milliseconds * 0.001 * rate)), or 0 for
        a time that is not above 0. */
    static float coefficientFor (float milliseconds, double rate) noexcept;

    /** Clears both detector states. */
    void reset() noexcept { peakState = meanSquareState = 0.0f; }

    double sampleRate = 44100.0; // Hz; a rate that is not above 0 is treated as 44100 by updateCoefficients()
    int mode = peak;
    float attackMs = 5.0f;
    float releaseMs = 50.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float attackGain = 1.0f;  // 1 - attackCoeff
    float releaseGain = 1.0f; // 1 - releaseCoeff
    float peakState = 0.0f;
    float meanSquareState = 0.0f;
};
} // namespace qfn::dsp
