/*
 * Tests that MacroChangeDetector reports a move only when a value is at least its threshold away
 * from the last reported value. A fresh or re-armed detector fires for any value, and NaN never
 * fires or changes the last value.
 */
#include <gtest/gtest.h>

#include "processor/MacroChangeDetector.h"

#include <cmath>

using qfn::MacroChangeDetector;

TEST (MacroChangeDetector, FiresFromArmedThenOnlyForMovesOfAtLeastTheThreshold)
{
    MacroChangeDetector detector (0.5f);
    EXPECT_EQ (detector.getLastValue(), MacroChangeDetector::armedValue);

    struct Step { float value; bool fires; float lastAfter; };
    const Step steps[] = {
        { 64.0f, true, 64.0f },   // armed: any value fires
        { 64.0f, false, 64.0f },
        { 64.4f, false, 64.0f },  // 0.4 away from the last rewrite
        { 63.6f, false, 64.0f },
        { 64.5f, true, 64.5f },   // exactly the threshold
        { 64.0f, true, 64.0f },   // downward too
        { 127.0f, true, 127.0f },
        { std::nanf (""), false, 127.0f },
    };
    // The last value advances only when a move fires, so both 64.4 and 63.6 are measured against
    // 64.0.
    for (const auto& s : steps)
    {
        EXPECT_EQ (detector.hasMoved (s.value), s.fires) << s.value;
        EXPECT_EQ (detector.getLastValue(), s.lastAfter) << s.value;
    }

    detector.rearm();
    EXPECT_TRUE (detector.hasMoved (127.0f)); // unchanged knob, re-armed detector
    EXPECT_FALSE (detector.hasMoved (127.0f));
}

TEST (MacroChangeDetector, FineThresholdFiresForEverySmallStep)
{
    MacroChangeDetector detector (0.05f);
    EXPECT_TRUE (detector.hasMoved (3.9f));
    // 4.0 is about 0.1 from 3.9, above 0.05, while 4.04 is only 0.04 from 4.0.
    EXPECT_TRUE (detector.hasMoved (4.0f));  // a 0.1 step
    EXPECT_FALSE (detector.hasMoved (4.04f));
}
