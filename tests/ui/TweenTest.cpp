/*
 * Checks Tween, which eases a value from `from` to `to` as `progress` runs 0..1, using
 * `easeForward` or `easeBackward` depending on `forward`. Tests either set these fields directly
 * and read `getValue()`, or drive the tween in time with `start` (direction, snap, now) followed
 * by `advance` (now), which steps `progress` by elapsed time over `durationMs`. Easing values are
 * checked against double-precision closed forms, and fastSine against `std::sin` over one period.
 * Further cases cover endpoints, back-easing overshoot and clamping of progress.
 */
#include <gtest/gtest.h>

#include "ui/controls/Tween.h"

#include <cmath>

using qfn::Tween;
using qfn::TweenEasing;
using qfn::fastSine;

namespace
{
const double pi = 3.14159265358979323846;

// A run from 0 to 1, so `getValue()` returns the eased fraction itself.
Tween runningForward (TweenEasing kind, float progress)
{
    Tween t;
    t.from = 0.0f;
    t.to = 1.0f;
    t.easeForward = kind;
    t.forward = true;
    t.progress = progress;
    return t;
}

struct EasingCase { TweenEasing kind; double s; double expected; };

// References in double from the closed forms. Within 0..1 fastSine is the sine to about 1e-7; the
// first half of sineInOut passes arguments below 0, where the polynomial is no longer a sine, so
// its reference is the polynomial itself.
double sineIn (double s) { return 1.0 - std::cos (pi * s / 2.0); }
double sineOut (double s) { return std::sin (pi * s / 2.0); }
// The factor y (0.25 − y²) makes the result exactly zero at x = 0, 0.5 and 1; the argument is in
// periods, so x = 0.25 stands for a quarter turn.
double polynomialSine (double x)
{
    const auto y = 0.5 - x, q = y * y;
    return y * (0.25 - q) * (25.13273 - 64.83467 * q + q * q * (67.04365 - 38.1212 * q + 12.228473 * q * q));
}
// For s below 0.5 the argument runs −0.25..0, and sin (2π (0.5s − 0.25)) = −cos (πs), so both
// branches follow one curve wherever the polynomial is a true sine.
double sineInOut (double s) { return s < 0.5 ? 0.5 * polynomialSine (0.5 * s - 0.25) + 0.5 : 0.5 - 0.5 * std::cos (pi * s); }
// The cubic's coefficient is one more than the square's, so u = 0 at s = 1 gives exactly 1.
double backOut (double s) { const auto u = s - 1.0; return 1.0 + 2.70158 * u * u * u + 1.70158 * u * u; }
// At s = 1 this gives 2.70158 − 1.70158 = 1.
double backIn (double s) { return 2.70158 * s * s * s - 1.70158 * s * s; }

class TweenEasingValues : public ::testing::TestWithParam<EasingCase> {};

TEST_P (TweenEasingValues, ForwardValueFollowsTheEasingCurve)
{
    const auto c = GetParam();
    // The tolerance of 1e-5 allows for the float evaluation inside Tween.
    EXPECT_NEAR (runningForward (c.kind, (float) c.s).getValue(), c.expected, 1.0e-5) // float evaluation of the polynomials
        << "kind " << (int) c.kind << " at s = " << c.s;
}

// cubicOut at 0.5 is 1 − 0.5³ = 0.875, and quarticOut is 1 − 0.5⁴ = 0.9375.
INSTANTIATE_TEST_SUITE_P (Table, TweenEasingValues, ::testing::Values (
    EasingCase { TweenEasing::linear, 0.3, 0.3 },
    EasingCase { TweenEasing::sineIn, 0.25, sineIn (0.25) },
    EasingCase { TweenEasing::sineIn, 0.5, sineIn (0.5) },
    EasingCase { TweenEasing::sineIn, 0.9, sineIn (0.9) },
    EasingCase { TweenEasing::sineOut, 0.25, sineOut (0.25) },
    EasingCase { TweenEasing::sineOut, 0.7, sineOut (0.7) },
    EasingCase { TweenEasing::sineInOut, 0.25, sineInOut (0.25) },
    EasingCase { TweenEasing::sineInOut, 0.5, 0.5 },
    EasingCase { TweenEasing::sineInOut, 0.8, sineInOut (0.8) },
    EasingCase { TweenEasing::cubicOut, 0.5, 0.875 },
    EasingCase { TweenEasing::quarticOut, 0.5, 0.9375 },
    EasingCase { TweenEasing::backOut, 0.3, backOut (0.3) },
    EasingCase { TweenEasing::backOut, 0.58, backOut (0.58) },
    EasingCase { TweenEasing::backIn, 0.2, backIn (0.2) },
    EasingCase { TweenEasing::backIn, 0.8, backIn (0.8) },
    EasingCase { static_cast<TweenEasing> (42), 0.3, 0.3 })); // unknown kinds ease linearly

TEST (Tween, FastSineIsExactAtQuarterPointsAndAPolynomialOutsideThePeriod)
{
    const float points[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    const float sines[] = { 0.0f, 1.0f, 0.0f, -1.0f, 0.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (fastSine (points[i]), sines[i], 1.0e-6f) << "x = " << points[i];

    // 1001 evenly spaced points; fastSine takes its argument in whole periods, hence the 2π on the
    // reference side.
    for (int i = 0; i <= 1000; ++i)
    {
        const auto x = (double) i / 1000.0;
        ASSERT_NEAR (fastSine ((float) x), std::sin (2.0 * pi * x), 1.0e-6) << "x = " << x;
    }

    // sineInOut passes -0.25 at s = 0: the polynomial, not a sine, so it starts 0.6 % low.
    EXPECT_NEAR (fastSine (-0.25f), -1.0115f, 1.0e-3f);
    // At s close to 0 the value is 0.5 × (−1.0115) + 0.5 ≈ −0.0057, so sineInOut starts slightly
    // below `from`.
    EXPECT_NEAR (runningForward (TweenEasing::sineInOut, 1.0e-7f).getValue(), -0.0057f, 1.0e-3f);
}

TEST (Tween, EveryKindEndsOnTargetAndProgressZeroIsFromInBothDirections)
{
    // Casts each value 0 to 8 to a kind; any value without a curve of its own still has to reach
    // the target.
    for (int kind = 0; kind <= 8; ++kind)
    {
        Tween t;
        t.from = -3.0f;
        t.to = 5.0f;
        t.easeForward = t.easeBackward = static_cast<TweenEasing> (kind);

        t.forward = true;
        t.progress = 1.0f;
        EXPECT_NEAR (t.getValue(), 5.0f, 1.0e-5f) << "kind " << kind;

        t.progress = 0.0f;
        // Progress 0 must give `from` exactly, not just near it, in either direction.
        EXPECT_EQ (t.getValue(), -3.0f) << "kind " << kind;
        t.forward = false;
        EXPECT_EQ (t.getValue(), -3.0f) << "kind " << kind;
    }
}

TEST (Tween, BackwardRunUsesItsOwnCurveFromToBackToFrom)
{
    Tween t;
    t.from = 0.0f;
    t.to = 10.0f;
    t.easeForward = TweenEasing::linear;
    // The forward curve is linear, so the cubic result below can only come from `easeBackward`.
    t.easeBackward = TweenEasing::cubicOut;
    t.forward = false;
    t.progress = 0.25f; // s = 0.75 of the way back: 10 - 10 (1 - 0.25^3)
    EXPECT_NEAR (t.getValue(), 0.15625f, 1.0e-5f);

    t.progress = 1.0f; // the start of a backward run is `to`
    EXPECT_NEAR (t.getValue(), 10.0f, 1.0e-5f);
}

TEST (Tween, BackEasingsOvershootAndAreNotClamped)
{
    float peak = 0.0f, peakAt = 0.0f, dip = 0.0f;
    for (int i = 0; i <= 1000; ++i)
    {
        const auto s = (float) i / 1000.0f;
        const auto out = runningForward (TweenEasing::backOut, s).getValue();
        if (out > peak)
        {
            peak = out;
            peakAt = s;
        }
        dip = std::min (dip, runningForward (TweenEasing::backIn, s).getValue());
    }

    // The slope of backOut is zero at u = −2 × 1.70158 / (3 × 2.70158) ≈ −0.42, that is s ≈ 0.58,
    // where the value is 1 − 0.200 + 0.300 ≈ 1.10.
    EXPECT_NEAR (peak, 1.10f, 0.005f);
    EXPECT_NEAR (peakAt, 0.58f, 0.01f);
    EXPECT_EQ (runningForward (TweenEasing::backOut, 1.0f).getValue(), 1.0f);
    // backIn is lowest at s ≈ 0.42, at about 0.200 − 0.300 = −0.10, so the value is not clamped to
    // 0..1.
    EXPECT_LT (dip, -0.09f);
}

TEST (Tween, ZeroOrNegativeDurationReachesTheEndOnTheFirstAdvance)
{
    // A zero and a negative duration must both finish at once instead of dividing by them.
    for (const auto duration : { 0, -50 })
    {
        Tween t;
        t.from = 2.0f;
        t.to = 4.0f;
        t.durationMs = duration;
        t.start (true, false, 1000);
        // The advance happens at the same time as the start, so no time has passed.
        EXPECT_EQ (t.advance (1000), 4.0f) << "duration " << duration; // even with no time passed
        EXPECT_TRUE (t.isAtRest());

        t.start (false, false, 1000);
        EXPECT_EQ (t.advance (1000), 2.0f) << "duration " << duration;
        EXPECT_TRUE (t.isAtRest());
    }
}

TEST (Tween, AdvanceMovesByTheOwnersTimeOverDuration)
{
    Tween t;
    t.durationMs = 200;
    t.start (true, false, 5000);
    // 100 ms of a 200 ms duration gives progress 0.5.
    t.advance (5100); // half the duration
    EXPECT_FLOAT_EQ (t.progress, 0.5f);
    EXPECT_EQ (t.lastUpdateMs, 5100);
    EXPECT_FALSE (t.isAtRest());

    t.advance (5100); // no time passed: no step
    EXPECT_FLOAT_EQ (t.progress, 0.5f);

    t.advance (6100); // far past the end: clamped
    EXPECT_EQ (t.progress, 1.0f);
    EXPECT_TRUE (t.isAtRest());

    t.start (false, false, 7000);
    t.advance (7050);
    // Going backward from 1, 50 ms of 200 takes 0.25 off, leaving 0.75.
    EXPECT_FLOAT_EQ (t.progress, 0.75f);

    t.advance (-3000); // a time behind the last step cannot push progress out of 0..1
    EXPECT_GE (t.progress, 0.0f);
    EXPECT_LE (t.progress, 1.0f);
}

TEST (Tween, StartSnapsOnlyWhenAsked)
{
    Tween t;
    t.progress = 0.4f;
    // With snap set, the tween jumps to the end of its direction: 1 forward, 0 backward.
    t.start (true, true, 10);
    EXPECT_TRUE (t.forward);
    EXPECT_EQ (t.progress, 1.0f);

    t.progress = 0.4f;
    t.start (false, false, 20);
    EXPECT_FALSE (t.forward);
    EXPECT_EQ (t.progress, 0.4f); // only the direction and the time of the last step change
    EXPECT_EQ (t.lastUpdateMs, 20);

    t.start (false, true, 30);
    EXPECT_EQ (t.progress, 0.0f);
}
} // namespace
