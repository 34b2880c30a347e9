/*
 * Tests the two-band BellEq at 48 kHz. Flat bands must pass audio bit-exact and leave both bands
 * inactive. A bell's impulse response must show its set gain at its centre and 0 dB at DC, and
 * gains at the bottom of the range must give a deep notch. A band that goes flat and comes back
 * must restart from zeroed filter states.
 */
#include <gtest/gtest.h>

#include "processor/BellEq.h"
#include "support/Signals.h"

using qfn::BellBand;
using qfn::BellEq;
using qfn::StateVariableFilter;

using qfn::test::firstDifference;
using qfn::test::magnitudeDbAt;

namespace
{
constexpr double bellEqFs = 48000.0;

// Returns a fresh EQ's response to a unit impulse of the given length; the 512-sample silent
// block, run with the same bands first, means the measured block is not the first one the EQ
// processes with them.
juce::AudioBuffer<float> settledImpulseResponse (const BellBand& band1, const BellBand& band2, int length = 16384)
{
    BellEq eq;
    eq.prepare (bellEqFs);
    juce::AudioBuffer<float> silence (1, 512);
    silence.clear();
    eq.process (silence, band1, band2);
    auto response = qfn::test::impulse (length, 1);
    eq.process (response, band1, band2);
    return response;
}

// Exact zero in both integrator states marks a cleared filter; states that have run on noise are
// expected to hold nonzero values.
bool bellStatesAreZero (const StateVariableFilter& filter) { return filter.ic1eq == 0.0f && filter.ic2eq == 0.0f; }
} // namespace

TEST (BellEq, FlatBandsLeaveTheBufferUntouched)
{
    BellEq eq;
    eq.prepare (bellEqFs);
    const auto input = qfn::test::noise (512, 2, 2);
    auto buffer = input;
    // Band 2's 0.00005 dB gain is expected to count as flat just like 0 dB, so nothing runs and
    // every sample comes back bit-identical.
    eq.process (buffer, BellBand { 320.0f, 0.0f, 0.9f }, BellBand { 1250.0f, 0.00005f, 0.9f });
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (firstDifference (buffer.getReadPointer (c), input.getReadPointer (c), 512), -1);
    EXPECT_FALSE (eq.bandActive[0]);
    EXPECT_FALSE (eq.bandActive[1]);
}

TEST (BellEq, BellGainAtItsFrequencyAndNotchAtTheBottomOfTheRange)
{
    struct Case { float gainDb; int mode; double expectedDb; };
    for (const auto& c : { Case { 6.0f, StateVariableFilter::bell, 6.0 }, Case { -17.9f, StateVariableFilter::bell, -17.9 },
                           Case { -12.0f, StateVariableFilter::bell, -12.0 } })
    {
        const auto h = settledImpulseResponse (BellBand { 2000.0f, c.gainDb, 1.5f }, BellBand { 1000.0f, 0.0f, 0.9f });
        EXPECT_NEAR (magnitudeDbAt (h.getReadPointer (0), h.getNumSamples(), 2000.0, bellEqFs), c.expectedDb, 0.001) << c.gainDb;
        EXPECT_NEAR (magnitudeDbAt (h.getReadPointer (0), h.getNumSamples(), 0.0, bellEqFs), 0.0, 0.001) << c.gainDb;
    }

    // At -17.95 and -18 dB the bell is expected to act as a notch, more than 80 dB down at its 3
    // kHz centre.
    for (const auto gainDb : { -17.95f, -18.0f })
    {
        const auto h = settledImpulseResponse (BellBand { 1000.0f, 0.0f, 0.9f }, BellBand { 3000.0f, gainDb, 2.0f });
        EXPECT_LT (magnitudeDbAt (h.getReadPointer (0), h.getNumSamples(), 3000.0, bellEqFs), -80.0) << gainDb;
    }
}

TEST (BellEq, ABandThatReturnsFromZeroDbStartsFromClearedStates)
{
    BellEq eq;
    eq.prepare (bellEqFs);
    juce::AudioBuffer<float> empty (2, 0); // applies the activation rules without running samples
    auto noise = qfn::test::noise (256, 2, 6);
    eq.process (noise, BellBand { 500.0f, 6.0f, 1.0f }, BellBand { 4000.0f, 6.0f, 1.0f });

    // Band 2 goes flat for a block while band 1 runs, then returns at +3 dB.
    noise = qfn::test::noise (256, 2, 7);
    eq.process (noise, BellBand { 500.0f, 6.0f, 1.0f }, BellBand { 4000.0f, 0.0f, 1.0f });
    EXPECT_FALSE (eq.bandActive[1]);
    // Band 2 was marked inactive by the flat block, so on return it must start from zeroed states,
    // while band 1, which ran on noise throughout, keeps its states.
    eq.process (empty, BellBand { 500.0f, 6.0f, 1.0f }, BellBand { 4000.0f, 3.0f, 1.0f });
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (bellStatesAreZero (eq.bells[1][c]));
        EXPECT_FALSE (bellStatesAreZero (eq.bells[0][c])) << "the other band keeps ringing";
    }

    // Both bands flat for a block: both are marked inactive, so either one returns from cleared states.
    noise = qfn::test::noise (256, 2, 8);
    eq.process (noise, BellBand { 500.0f, 6.0f, 1.0f }, BellBand { 4000.0f, 3.0f, 1.0f });
    eq.process (noise, BellBand { 500.0f, 0.0f, 1.0f }, BellBand { 4000.0f, 0.0f, 1.0f });
    EXPECT_FALSE (eq.bandActive[0]);
    EXPECT_FALSE (eq.bandActive[1]);
    // With both bands inactive, band 1 coming back at +2 dB must also start cleared.
    eq.process (empty, BellBand { 500.0f, 2.0f, 1.0f }, BellBand { 4000.0f, 0.0f, 1.0f });
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (bellStatesAreZero (eq.bells[0][c]));
}
