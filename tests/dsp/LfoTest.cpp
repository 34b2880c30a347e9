/*
 * Tests the Lfo: each shape's value at chosen phases, how setPhase folds its input,
 * sample-and-hold stepping only at wraps and repeating after reset, the wander smoothing
 * coefficient, a phase that stays in [0, 1) for any rate, and tickBlock agreeing with tick.
 * makeLfo builds every oscillator by setting the shape, preparing, then setting the rate, in that
 * order. The tests then read the public fields phase, wanderCoeff, wanderTarget and wanderValue
 * directly.
 */
#include <gtest/gtest.h>

#include "dsp/Lfo.h"

#include <cmath>
#include <limits>
#include <vector>

using qfn::dsp::Lfo;

namespace
{
// The default rate of 1 kHz makes periods easy to count: 7 Hz gives 1000 / 7, about 143 samples
// per period.
Lfo makeLfo (int shape, float rateHz, double sampleRate = 1000.0)
{
    Lfo lfo;
    lfo.shape = shape;
    lfo.prepare (sampleRate);
    lfo.setRate (rateHz);
    return lfo;
}
} // namespace

TEST (Lfo, ShapesAtKeyPhases)
{
    struct Case { int shape; double phase; float expected; };
    // Shape 9 is none of the named shapes and is expected to read 0 at any phase.
    for (const auto& c : { Case { Lfo::triangle, 0.0, -1.0f }, Case { Lfo::triangle, 0.5, 1.0f },
                           Case { Lfo::triangle, 0.25, 0.0f }, Case { Lfo::triangle, 0.75, 0.0f },
                           Case { Lfo::square, 0.0, 1.0f }, Case { Lfo::square, 0.5, -1.0f },
                           Case { Lfo::ramp, 0.0, -1.0f }, Case { Lfo::ramp, 0.75, 0.5f },
                           Case { Lfo::sine, 0.25, 1.0f }, Case { Lfo::sine, 0.0, 0.0f },
                           Case { 9, 0.3, 0.0f } })
    {
        auto lfo = makeLfo (c.shape, 1.0f);
        lfo.setPhase (c.phase);
        EXPECT_NEAR (lfo.value(), c.expected, 1.0e-6f) << "shape " << c.shape << " at " << c.phase;
    }
}

TEST (Lfo, SetPhaseKeepsTheFractionAndRejectsNegatives)
{
    struct Case { double in, out; };
    // Only the fractional part is kept, so 2.25 gives 0.25 and 1.0 gives 0. Negative, NaN and
    // infinite inputs all give 0.
    for (const auto& c : { Case { 2.25, 0.25 }, Case { -0.5, 0.0 }, Case { 1.0, 0.0 }, Case { 0.4, 0.4 },
                           Case { std::numeric_limits<double>::quiet_NaN(), 0.0 },
                           Case { std::numeric_limits<double>::infinity(), 0.0 } })
    {
        Lfo lfo;
        lfo.setPhase (c.in);
        EXPECT_EQ (lfo.phase, c.out) << c.in;
    }
}

TEST (Lfo, SampleAndHoldChangesOnlyAtEachWrapAndRepeatsAfterReset)
{
    auto lfo = makeLfo (Lfo::sampleAndHold, 7.0f); // about 143 samples per period at 1 kHz
    EXPECT_EQ (lfo.tick(), 0.0f);                  // nothing drawn before the first step

    auto previous = lfo.tick(); // drawn by the first step from phase 0
    auto previousPhase = lfo.phase;
    int wraps = 0, changes = 0;
    for (int n = 0; n < 1000; ++n)
    {
        // A wrap shows as the phase falling below its previous value. Any change in the held value
        // must coincide with one.
        const auto wrapped = lfo.phase < previousPhase;
        previousPhase = lfo.phase;
        const auto v = lfo.tick(); // the value drawn by the previous step
        wraps += wrapped ? 1 : 0;
        if (v != previous)
        {
            ++changes;
            ASSERT_TRUE (wrapped) << "changed inside a period at sample " << n;
        }
        ASSERT_TRUE (v >= -1.0f && v < 1.0f);
        previous = v;
    }
    // 1000 steps of 7 / 1000 advance exactly seven periods, so seven wraps and seven new values.
    EXPECT_EQ (wraps, 7);
    EXPECT_EQ (changes, wraps);

    auto twin = makeLfo (Lfo::sampleAndHold, 7.0f);
    // Resetting must also restart the random draws, so the reset oscillator repeats a fresh twin
    // sample for sample.
    lfo.reset (0.0);
    for (int n = 0; n < 400; ++n)
        ASSERT_EQ (lfo.tick(), twin.tick()) << "sample " << n;
}

TEST (Lfo, WanderGlidesTowardItsTargetWithOnePeriodTimeConstant)
{
    auto slow = makeLfo (Lfo::wander, 1.0f, 48000.0);
    // The coefficient is exp (-1 / samples per period), so 1 Hz at 48 kHz gives exp (-1 / 48000).
    EXPECT_EQ (slow.wanderCoeff, (float) std::exp (-1.0 / 48000.0));
    auto fast = makeLfo (Lfo::wander, 1000.0f, 48000.0); // period 48 samples: the 10 ms floor holds
    EXPECT_EQ (fast.wanderCoeff, (float) std::exp (-1.0 / 480.0));

    auto lfo = makeLfo (Lfo::wander, 2.0f); // 500 samples per period, coefficient exp (-1 / 500)
    lfo.advance();                          // first step draws a target
    const auto target = lfo.wanderTarget;
    ASSERT_NE (target, 0.0f);
    for (int n = 0; n < 400; ++n)
        lfo.advance();
    // 400 one-pole steps from 0 within the same period: target * (1 - c^400).
    const auto c = std::exp (-1.0 / 500.0);
    EXPECT_NEAR (lfo.wanderValue, target * (1.0 - std::pow (c, 400)), 1.0e-5);
}

TEST (Lfo, PhaseStaysInsideTheUnitIntervalForAnyRate)
{
    // The rates include zero, negative, above the sample rate, huge, infinite and NaN.
    for (const auto rate : { 0.0f, 0.25f, -3.0f, 1000.0f, 2500.0f, 1.0e9f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() })
    {
        // Shape indices 0 to 5 are each run through 300 ticks at every rate.
        for (int shape = 0; shape <= 5; ++shape)
        {
            auto lfo = makeLfo (shape, rate);
            for (int n = 0; n < 300; ++n)
            {
                const auto v = lfo.tick();
                ASSERT_TRUE (lfo.phase >= 0.0 && lfo.phase < 1.0) << "rate " << rate << ", shape " << shape;
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 1.0f) << "rate " << rate << ", shape " << shape;
            }
        }
    }
}

// tickBlock() gives what tick() gives, sample for sample, through wraps and for every shape.
TEST (Lfo, TickBlockMatchesTick)
{
    for (const auto shape : { Lfo::sine, Lfo::triangle, Lfo::ramp, Lfo::square, Lfo::sampleAndHold, Lfo::wander })
    {
        auto one = makeLfo (shape, 37.0f, 1000.0);
        // Starting at 0.9 with 37 / 1000 per step wraps within three samples, so the first short
        // block already crosses a wrap. The copy starts from the same state.
        one.setPhase (0.9);
        auto block = one;

        std::vector<float> expected, actual (200);
        for (int n = 0; n < 200; ++n)
            expected.push_back (one.tick());
        block.tickBlock (actual.data(), 3); // a remainder shorter than four lanes
        block.tickBlock (actual.data() + 3, 197);

        for (int n = 0; n < 200; ++n)
            ASSERT_EQ (actual[(size_t) n], expected[(size_t) n]) << "shape " << shape << ", sample " << n;
        // Both oscillators must also end at the same phase, not just give the same outputs.
        EXPECT_EQ (block.phase, one.phase);
    }
}
