#include <gtest/gtest.h>

#include "ui/editor/EffectFramePacer.h"

namespace
{
void paint (qfn::EffectFramePacer& pacer, int times)
{
    for (int i = 0; i < times; ++i)
        pacer.countPaint();
}
} // namespace

TEST (EffectFramePacerTest, AutomaticPacingMeasuresThePaintRateEveryTenSeconds)
{
    constexpr int automatic = 0;
    qfn::EffectFramePacer pacer;

    struct Case
    {
        int paints;
        double rate;
    };
    // Each row starts where the row before began its next measurement; 3 paints keep the previous
    // rate (42.5 from the row before).
    double t0 = 1000.0;
    for (const auto& c : { Case { 58, 60.0 }, Case { 50, 42.5 }, Case { 5, 8.0 }, Case { 50, 42.5 }, Case { 3, 42.5 } })
    {
        EXPECT_DOUBLE_EQ (pacer.period (t0, automatic), 1.0 / 60.0); // measuring: 60 Hz
        EXPECT_TRUE (pacer.isMeasuring());
        paint (pacer, c.paints);
        EXPECT_DOUBLE_EQ (pacer.period (t0 + 0.5, automatic), 1.0 / 60.0);
        EXPECT_NEAR (pacer.period (t0 + 1.0, automatic), 1.0 / c.rate, 1.0e-12) << c.paints;
        EXPECT_FALSE (pacer.isMeasuring());

        // Ten seconds at that rate, then the next measurement, counting from zero.
        EXPECT_NEAR (pacer.period (t0 + 10.9, automatic), 1.0 / c.rate, 1.0e-12);
        EXPECT_DOUBLE_EQ (pacer.period (t0 + 11.0, automatic), 1.0 / 60.0);
        t0 += 11.0;
    }
}

TEST (EffectFramePacerTest, AFixedRateLeavesTheMeasurementAlone)
{
    qfn::EffectFramePacer pacer;
    EXPECT_DOUBLE_EQ (pacer.period (1000.0, 0), 1.0 / 60.0);
    paint (pacer, 30);

    // Fixed frames while the measurement would have ended do not end it.
    EXPECT_DOUBLE_EQ (pacer.period (1001.0, 24), 1.0 / 24.0);
    EXPECT_TRUE (pacer.isMeasuring());

    // Back in automatic mode the same measurement ends with its 30 paints: 0.85 x 30 Hz.
    EXPECT_NEAR (pacer.period (1001.0, 0), 1.0 / 25.5, 1.0e-12);
}
