/*
 * Checks that StereoStateVariableFilter gives exactly what the mono StateVariableFilter gives,
 * that its two channels keep separate states, and that processChain equals calling processPair on
 * each section in turn. Every comparison is exact (ASSERT_EQ or firstDifference == -1), so any
 * rounding change in the stereo or chained loops fails a test. Each filter is set up through
 * makeStereo and prepared at 48 kHz. Targets written after prepare take effect only through
 * updateCoefficients, which starts a ramp unless rampSeconds is 0.
 */
#include <gtest/gtest.h>

#include "dsp/StereoStateVariableFilter.h"
#include "processor/StateVariableFilter.h"
#include "support/Signals.h"

#include <cmath>
#include <tuple>
#include <vector>

using qfn::StateVariableFilter;

using qfn::dsp::StereoStateVariableFilter;

namespace
{
constexpr double stereoFilterFs = 48000.0;

// Writes the public fields directly and lets prepare() compute the coefficients. The gain is
// stored as 10^(dB/40), so 5 dB gives about 1.334; the exact match with the mono filter's
// setGainDb(5) below depends on this form.
StereoStateVariableFilter makeStereo (int mode, float frequencyHz, float q, float gainDb, double rampSeconds = 0.005)
{
    StereoStateVariableFilter filter;
    filter.rampSeconds = rampSeconds;
    filter.mode = mode;
    filter.frequency = frequencyHz;
    filter.q = q;
    filter.gain = std::pow (10.0f, gainDb * 0.025f);
    filter.prepare (stereoFilterFs);
    return filter;
}
} // namespace

TEST (StereoStateVariableFilter, BothChannelsMatchTheMonoFilterThroughARamp)
{
    const auto input = qfn::test::noise (800, 1, 5);
    const auto* x = input.getReadPointer (0);

    // Each mode gets the same noise on both channels, so left must equal right and both must equal
    // the mono output bit for bit, before, during and after the ramp.
    for (int mode = 0; mode <= 10; ++mode)
    {
        auto stereo = makeStereo (mode, 1200.0f, 0.9f, 5.0f);
        StateVariableFilter mono;
        mono.setMode (mode);
        mono.setFrequencyAndQ (1200.0f, 0.9f);
        mono.setGainDb (5.0f);
        mono.prepare (stereoFilterFs);

        for (int n = 0; n < 800; ++n)
        {
            // Stereo needs the explicit updateCoefficients() after its field writes, while the
            // mono filter is given only its setters.
            if (n == 100) // new targets: both glide over 240 samples
            {
                stereo.frequency = 4000.0f;
                stereo.q = 2.5f;
                stereo.gain = std::pow (10.0f, -8.0f * 0.025f);
                stereo.updateCoefficients();
                mono.setFrequencyAndQ (4000.0f, 2.5f);
                mono.setGainDb (-8.0f);
            }
            const auto [left, right] = stereo.processPair (x[n], x[n]);
            const auto expected = mono.processSample (x[n]);
            ASSERT_EQ (left, right) << "mode " << mode << ", sample " << n;
            ASSERT_EQ (left, expected) << "mode " << mode << ", sample " << n;
        }
    }
}

TEST (StereoStateVariableFilter, ChannelsKeepSeparateStates)
{
    auto filter = makeStereo (StateVariableFilter::bandPass, 1000.0f, 4.0f, 0.0f);
    // A band-pass at Q 4 rings after a unit impulse, so left is still nonzero ten samples later.
    // Right was never fed and must stay exactly zero, which shows each channel has its own ic1eq
    // and ic2eq.
    auto [left, right] = filter.processPair (1.0f, 0.0f);
    EXPECT_NE (left, 0.0f);
    EXPECT_EQ (right, 0.0f);
    for (int n = 0; n < 10; ++n)
        std::tie (left, right) = filter.processPair (0.0f, 0.0f);
    EXPECT_NE (left, 0.0f);
    EXPECT_EQ (right, 0.0f);

    // After clearState, zero input must give an exact zero: nothing of the earlier ringing is
    // left.
    filter.clearState();
    EXPECT_EQ (filter.processPair (0.0f, 0.0f).first, 0.0f);
}

TEST (StereoStateVariableFilter, PrepareFallsBackTo44100AndWithoutRampsChangesApplyAtOnce)
{
    StereoStateVariableFilter fallback;
    fallback.prepare (0.0);
    EXPECT_EQ (fallback.getSampleRate(), 44100.0);
    EXPECT_EQ (fallback.getRampLengthInSteps(), 220);

    // A ramp time of 0 means the frequency change below leaves isSmoothing false.
    auto filter = makeStereo (StateVariableFilter::allPass, 500.0f, 0.7f, 0.0f, 0.0);
    for (int n = 0; n < 50; ++n)
        filter.processPair (0.3f, -0.2f);
    filter.frequency = 3000.0f;
    filter.updateCoefficients();
    EXPECT_FALSE (filter.isSmoothing());

    // The reference is prepared at 3000 Hz, so no ramp runs, and it is given the same state as the
    // filter. Equal outputs from the first sample then show the new coefficients applied at once.
    auto reference = makeStereo (StateVariableFilter::allPass, 3000.0f, 0.7f, 0.0f);
    std::copy (std::begin (filter.ic1eq), std::end (filter.ic1eq), reference.ic1eq);
    std::copy (std::begin (filter.ic2eq), std::end (filter.ic2eq), reference.ic2eq);
    for (int n = 0; n < 20; ++n)
        ASSERT_EQ (filter.processPair (0.1f * n, 0.5f), reference.processPair (0.1f * n, 0.5f)) << "sample " << n;
}

TEST (StereoStateVariableFilter, ChainMatchesSectionBySectionPairsThroughRampsAndOnOneChannel)
{
    const auto input = qfn::test::noise (700, 2, 6);

    for (const auto count : { 1, 2, 7, 72, 130 }) // 130: longer than the skewed loop takes
    {
        for (const auto stereo : { true, false })
        {
            std::vector<StereoStateVariableFilter> chained, paired;
            for (int s = 0; s < count; ++s)
                chained.push_back (makeStereo (s % 10, 200.0f + 97.0f * (float) s, 0.5f + 0.1f * (float) (s % 7), 4.0f - (float) (s % 9)));
            paired = chained;

            auto left = std::vector<float> (input.getReadPointer (0), input.getReadPointer (0) + 700);
            auto right = std::vector<float> (input.getReadPointer (1), input.getReadPointer (1) + 700);
            auto expectedLeft = left, expectedRight = right;

            for (int start = 0; start < 700; start += 100)
            {
                // With 240-sample ramps the glide runs from sample 200 to 440, across three
                // 100-sample processChain calls, so the chain must carry ramp progress from one
                // call to the next.
                if (start == 200) // new targets: every section ramps over the next blocks
                {
                    for (auto* sections : { &chained, &paired })
                        for (auto& section : *sections)
                        {
                            section.frequency *= 1.7f;
                            section.gain = 0.5f;
                            section.updateCoefficients();
                        }
                }

                // A null right pointer selects one-channel processing; the right vector then stays
                // untouched on both sides and compares equal.
                StereoStateVariableFilter::processChain (chained.data(), count, left.data() + start,
                                                         stereo ? right.data() + start : nullptr, 100);
                for (int n = start; n < start + 100; ++n)
                {
                    // For the one-channel case the reference feeds left into both inputs and keeps
                    // only the left result.
                    auto l = expectedLeft[(size_t) n], r = stereo ? expectedRight[(size_t) n] : l;
                    for (auto& section : paired)
                        std::tie (l, r) = section.processPair (l, r);
                    expectedLeft[(size_t) n] = l;
                    if (stereo)
                        expectedRight[(size_t) n] = r;
                }
            }

            EXPECT_EQ (qfn::test::firstDifference (left.data(), expectedLeft.data(), 700), -1) << count << " sections";
            EXPECT_EQ (qfn::test::firstDifference (right.data(), expectedRight.data(), 700), -1) << count << " sections";
        }
    }
}
