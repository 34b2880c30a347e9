/*
 * Tests EnvelopeFollower by writing its public fields directly, calling updateCoefficients, and
 * comparing the coefficients and per-sample output with closed forms. makeFollower builds each
 * follower, and expectedCoefficient gives the reference time constant. The cases cover coefficient
 * values, instant attack and release at zero times, the peak step response, mean-square
 * convergence, and which coefficient pair applies when the state equals the input square.
 */
#include <gtest/gtest.h>

#include "dsp/EnvelopeFollower.h"

#include <cmath>

using qfn::dsp::EnvelopeFollower;

namespace
{
// Fields are set first because updateCoefficients derives the coefficients and gains from mode,
// times and sampleRate.
EnvelopeFollower makeFollower (int mode, float attackMs, float releaseMs, double rate = 48000.0)
{
    EnvelopeFollower follower;
    follower.mode = mode;
    follower.attackMs = attackMs;
    follower.releaseMs = releaseMs;
    follower.sampleRate = rate;
    follower.updateCoefficients();
    return follower;
}

// Example: 5 ms at 48000 Hz gives exp(-1/240) ≈ 0.99584; a zero time gives coefficient 0, so gain
// 1 copies the input.
float expectedCoefficient (double ms, double rate) { return ms > 0.0 ? (float) std::exp (-1.0 / (ms * 0.001 * rate)) : 0.0f; }
} // namespace

TEST (EnvelopeFollower, CoefficientsAreExponentialTimeConstants)
{
    struct Case { float attackMs, releaseMs; double rate, expectedRate; };
    for (const auto& c : { Case { 5.0f, 50.0f, 48000.0, 48000.0 },
                           Case { 0.1f, 1000.0f, 44100.0, 44100.0 },
                           Case { 0.0f, 0.0f, 96000.0, 96000.0 },
                           Case { 10.0f, 100.0f, 0.0, 44100.0 } }) // no rate yet: 44100 instead of a coefficient of 0
    {
        const auto follower = makeFollower (0, c.attackMs, c.releaseMs, c.rate);
        EXPECT_EQ (follower.attackCoeff, expectedCoefficient (c.attackMs, c.expectedRate)) << c.attackMs << " ms";
        EXPECT_EQ (follower.releaseCoeff, expectedCoefficient (c.releaseMs, c.expectedRate)) << c.releaseMs << " ms";
        EXPECT_EQ (follower.attackGain, 1.0f - follower.attackCoeff);
        EXPECT_EQ (follower.releaseGain, 1.0f - follower.releaseCoeff);
    }
}

TEST (EnvelopeFollower, ZeroTimesFollowTheInputAtOnce)
{
    auto instantAttack = makeFollower (EnvelopeFollower::peak, 0.0f, 50.0f);
    for (const auto x : { 0.1f, -0.3f, 0.7f, 0.9f })
        EXPECT_EQ (instantAttack.processSample (x), std::abs (x));

    auto instantRelease = makeFollower (EnvelopeFollower::peak, 5.0f, 0.0f);
    // Starting above every input makes each sample a fall, so only the zero release path is
    // exercised.
    instantRelease.peakState = 0.8f;
    for (const auto x : { 0.5f, -0.2f, 0.0f })
        EXPECT_EQ (instantRelease.processSample (x), std::abs (x));
}

TEST (EnvelopeFollower, PeakStepResponseRisesAsOneMinusCoefficientPower)
{
    auto follower = makeFollower (EnvelopeFollower::peak, 2.0f, 50.0f);
    // From state 0 with input 1, each sample leaves c times the remaining gap, so after n samples
    // the output is 1 - c^n.
    const auto c = (double) follower.attackCoeff;
    for (int n = 1; n <= 500; ++n)
        ASSERT_NEAR (follower.processSample (1.0f), 1.0 - std::pow (c, n), 1.0e-5) << "sample " << n; // float accumulation
    follower.reset();
    EXPECT_EQ (follower.peakState, 0.0f);
}

TEST (EnvelopeFollower, MeanSquareConvergesToAbsoluteValue)
{
    auto follower = makeFollower (EnvelopeFollower::meanSquare, 1.0f, 5.0f);
    float y = 0.0f;
    // 48000 samples is one second, far beyond the 1 ms and 5 ms constants.
    for (int n = 0; n < 48000; ++n)
        y = follower.processSample (-0.5f);
    EXPECT_NEAR (y, 0.5f, 1.0e-6f);
}

TEST (EnvelopeFollower, MeanSquareStateEqualToInputSquareUsesRelease)
{
    // Deliberately inconsistent pairs so the chosen pair shows: the attack pair would zero the state.
    auto follower = makeFollower (EnvelopeFollower::meanSquare, 1.0f, 5.0f);
    follower.attackGain = follower.attackCoeff = 0.0f;
    follower.releaseGain = 0.5f;
    follower.releaseCoeff = 0.5f;
    follower.meanSquareState = 0.25f;
    // Release pair: 0.5 × 0.25 + 0.5 × 0.25 = 0.25, whose square root is 0.5.
    EXPECT_EQ (follower.processSample (0.5f), 0.5f);
}
