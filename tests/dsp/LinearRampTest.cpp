/*
 * Checks how the ramp counts its steps, that it lands exactly on the target, that it ignores a
 * target differing only by rounding, and how it behaves at zero length and on skip. Each test
 * drives a fresh ramp through reset, setTargetValue and then getNextValue or skip.
 */
#include <gtest/gtest.h>

#include "dsp/LinearRamp.h"

using qfn::LinearRamp;

TEST (LinearRamp, LengthIsFloorOfSecondsTimesRateAndLastStepLandsOnTarget)
{
    LinearRamp ramp;
    ramp.reset (44100.0, 0.02); // floor (882.0) steps
    ASSERT_EQ (ramp.getRampLengthInSteps(), 882);
    ramp.setTargetValue (1.0f);
    // Steps 1 to 881 follow the line n / 882 within float rounding. The 882nd step is checked for
    // exact equality, so the ramp must land on the target rather than reach it by adding up
    // increments.
    for (int n = 1; n < 882; ++n)
        ASSERT_NEAR (ramp.getNextValue(), (float) n / 882.0f, 1.0e-5f) << "step " << n;
    EXPECT_EQ (ramp.getNextValue(), 1.0f);
    EXPECT_FALSE (ramp.isSmoothing());
    EXPECT_EQ (ramp.getNextValue(), 1.0f);
}

TEST (LinearRamp, UnchangedTargetWithinFloatToleranceDoesNotRestart)
{
    LinearRamp ramp;
    ramp.reset (10);
    ramp.setTargetValue (-2.0f);
    ramp.getNextValue();
    ramp.getNextValue();
    const auto remaining = ramp.getRemainingSteps();
    ramp.setTargetValue (std::nextafter (-2.0f, 0.0f)); // one ulp away counts as equal, also below zero
    EXPECT_EQ (ramp.getRemainingSteps(), remaining);
    ramp.setTargetValue (-2.1f);
    // A real change of target restarts the full count of 10 steps, not the 8 that were left.
    EXPECT_EQ (ramp.getRemainingSteps(), 10);
}

TEST (LinearRamp, ZeroLengthJumpsAndSkipLandsExactly)
{
    LinearRamp instant;
    // No reset was called, so the ramp has no length and a new target becomes the current value at
    // once.
    instant.setTargetValue (3.0f);
    EXPECT_EQ (instant.getCurrentValue(), 3.0f);

    LinearRamp ramp;
    ramp.reset (8);
    ramp.setTargetValue (8.0f);
    EXPECT_FLOAT_EQ (ramp.skip (3), 3.0f);
    // Skipping past the end clamps to the target exactly and stops the smoothing.
    EXPECT_EQ (ramp.skip (100), 8.0f);
    EXPECT_FALSE (ramp.isSmoothing());
}
