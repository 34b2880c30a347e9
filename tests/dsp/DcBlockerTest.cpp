/*
 * Checks a one-pole DC blocker. Its coefficient must be 1 - 2 pi fc / fs, clamped to 0 from below
 * and to 0.999999 from above. A constant input must decay to zero, and reset must zero both stored
 * samples.
 */
#include <gtest/gtest.h>

#include "dsp/DcBlocker.h"

using qfn::dsp::DcBlocker;

namespace
{
// The cutoff is set before prepare because prepare derives the coefficient from the cutoff and the
// rate.
DcBlocker makeBlocker (float cutoffHz, double rate)
{
    DcBlocker blocker;
    blocker.cutoffHz = cutoffHz;
    blocker.prepare (rate);
    return blocker;
}
} // namespace

TEST (DcBlocker, CoefficientIsOneMinusTwoPiFcOverFsClamped)
{
    // 1 - 2 pi x 5 / 48000 = 1 - 0.000654, about 0.999345.
    EXPECT_FLOAT_EQ (makeBlocker (5.0f, 48000.0).coefficient, 0.99934548f);
    EXPECT_FLOAT_EQ (makeBlocker (15.0f, 44100.0).coefficient, (float) (1.0 - 6.283185307179586 * 15.0 / 44100.0));
    // Here 2 pi x 5 / 20 is about 1.57, so the raw value would be about -0.57 and is clamped to 0.
    EXPECT_EQ (makeBlocker (5.0f, 20.0).coefficient, 0.0f);        // 1 - 2 pi fc / fs below 0
    EXPECT_EQ (makeBlocker (0.0f, 48000.0).coefficient, 0.999999f); // never a pole on the unit circle
}

TEST (DcBlocker, RemovesAConstantAndPassesAudio)
{
    auto blocker = makeBlocker (5.0f, 48000.0);
    float y = 0.0f;
    for (int n = 0; n < 48000 * 4; ++n)
        y = blocker.processSample (0.7f);
    EXPECT_NEAR (y, 0.0f, 1.0e-6f);

    blocker.reset();
    EXPECT_EQ (blocker.x1, 0.0f);
    EXPECT_EQ (blocker.y1, 0.0f);
    EXPECT_EQ (blocker.processSample (0.25f), 0.25f); // the first sample after a reset passes unchanged
}
