/*
 * Pins the shift knob's mapping. Knobs 1 to 127 span -1000 to 1000 Hz linearly around 64, and
 * values outside are clamped. A band under 0.5 Hz either side of the centre counts as off. The
 * distance from 64 also picks one of 19 tempo-sync divisions, whose table and clamped lookup are
 * checked last.
 */
#include <gtest/gtest.h>

#include "processor/ShiftControl.h"

#include <cmath>

using qfn::hzToShiftKnob;
using qfn::isShiftOff;
using qfn::shiftKnobToDivisionIndex;
using qfn::shiftKnobToHz;
using qfn::syncDivisionAt;
using qfn::syncDivisions;

TEST (ShiftControl, KnobToHzAndBack)
{
    struct Case { float knob, hz; };
    // 63 knob units per 1000 Hz: knob 95.5 is 31.5 above 64, and 31.5 / 63 x 1000 = 500 Hz. Knobs
    // 0 and -50 clamp to knob 1's -1000 Hz.
    const Case cases[] { { 64.0f, 0.0f }, { 127.0f, 1000.0f }, { 1.0f, -1000.0f }, { 0.0f, -1000.0f },
                         { 95.5f, 500.0f }, { 200.0f, 1000.0f }, { -50.0f, -1000.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (shiftKnobToHz (c.knob), c.hz) << "knob " << c.knob;

    EXPECT_FLOAT_EQ (hzToShiftKnob (0.0f), 64.0f);
    // Frequencies beyond ±1000 Hz clamp to the knob's ends.
    EXPECT_FLOAT_EQ (hzToShiftKnob (5000.0f), 127.0f);
    EXPECT_FLOAT_EQ (hzToShiftKnob (-1000.0f), 1.0f);
    EXPECT_FLOAT_EQ (hzToShiftKnob (-1.0e9f), 1.0f);
    for (float hz : { 250.0f, -250.0f, 0.7f, -999.0f })
        EXPECT_NEAR (shiftKnobToHz (hzToShiftKnob (hz)), hz, 1.0e-4f * std::max (1.0f, std::abs (hz))) << hz;
}

TEST (ShiftControl, OffBandIsHalfAHertzAroundTheCentre)
{
    EXPECT_TRUE (isShiftOff (64.0f));
    EXPECT_TRUE (isShiftOff (64.03f));
    EXPECT_TRUE (isShiftOff (63.97f));
    EXPECT_FALSE (isShiftOff (64.04f));
    EXPECT_FALSE (isShiftOff (63.96f));
    EXPECT_FALSE (isShiftOff (0.0f));
    EXPECT_FALSE (isShiftOff (hzToShiftKnob (0.5f)));
}

TEST (ShiftControl, OffRadiusIsTheEdgeOfTheOffBand)
{
    // The 0.5 Hz threshold in knob units, as the float sum 64 + 0.0315 rounds it.
    const auto radius = qfn::shiftOffRadius();
    EXPECT_EQ (radius, 0.03150177001953125f);
    for (const auto side : { 1.0f, -1.0f })
    {
        const auto edge = 64.0f + side * radius;
        // The edge itself is not off but the next float towards 64 is, so a knob is off only when
        // |knob - 64| < radius.
        EXPECT_FALSE (isShiftOff (edge)) << side;
        EXPECT_TRUE (isShiftOff (std::nextafter (edge, 64.0f))) << side;
    }
}

TEST (ShiftControl, DivisionIndexDependsOnDistanceFromCentreOnly)
{
    EXPECT_EQ (shiftKnobToDivisionIndex (64.0f), 0);
    EXPECT_EQ (shiftKnobToDivisionIndex (0.0f), 18);
    EXPECT_EQ (shiftKnobToDivisionIndex (127.0f), 18);
    EXPECT_EQ (shiftKnobToDivisionIndex (1.0f), 18);
    EXPECT_EQ (shiftKnobToDivisionIndex (500.0f), 18);
    EXPECT_EQ (shiftKnobToDivisionIndex (std::nanf ("")), 0);

    // Each side's 63 units split into 19 rows of about 3.316. The row is the distance from 64 over
    // that width, rounded down and capped at 18, so knob 0 (about 19.3 rows) gives 18.
    constexpr float rowWidth = 63.0f / 19.0f;
    for (int row = 0; row < 19; ++row)
    {
        const auto middle = ((float) row + 0.5f) * rowWidth; // the editor's knob value for a typed division
        EXPECT_EQ (shiftKnobToDivisionIndex (64.0f + middle), row);
        EXPECT_EQ (shiftKnobToDivisionIndex (64.0f - middle), row);
        if (row > 0)
        {
            EXPECT_EQ (shiftKnobToDivisionIndex (64.0f + (float) row * rowWidth + 1.0e-3f), row);
            EXPECT_EQ (shiftKnobToDivisionIndex (64.0f + (float) row * rowWidth - 1.0e-3f), row - 1);
        }
    }
}

TEST (ShiftControl, DivisionTableAndClampedLookup)
{
    ASSERT_EQ (syncDivisions.size(), 19u);
    EXPECT_STREQ (syncDivisions[0].label, "4 BAR");
    EXPECT_EQ (syncDivisions[0].beats, 16.0f);
    EXPECT_STREQ (syncDivisions[5].label, "1/2T");
    EXPECT_EQ (syncDivisions[5].beats, 4.0f / 3.0f);
    EXPECT_STREQ (syncDivisions[6].label, "1/4.");
    EXPECT_STREQ (syncDivisions[11].label, "1/8T");
    EXPECT_EQ (syncDivisions[11].beats, 1.0f / 3.0f);
    EXPECT_STREQ (syncDivisions[18].label, "1/64");
    EXPECT_EQ (syncDivisions[18].beats, 0.0625f);

    // Triplets are two thirds and dotted values three halves of their straight note.
    for (size_t i = 3; i < 18; i += 3)
    {
        EXPECT_FLOAT_EQ (syncDivisions[i].beats, 1.5f * syncDivisions[i + 1].beats) << syncDivisions[i].label;
        EXPECT_FLOAT_EQ (syncDivisions[i + 2].beats, syncDivisions[i + 1].beats * 2.0f / 3.0f) << syncDivisions[i + 2].label;
    }

    // syncDivisionAt clamps its index to 0..18 and returns a reference into the table itself.
    EXPECT_EQ (&syncDivisionAt (-3), &syncDivisions[0]);
    EXPECT_EQ (&syncDivisionAt (40), &syncDivisions[18]);
    EXPECT_EQ (&syncDivisionAt (7), &syncDivisions[7]);
    EXPECT_STREQ (syncDivisionAt (7).label, "1/4");
}
