/*
 * Tests the dry-signal EQ path. A DryPath is bound to a parameter tree built by ModuleHarness and
 * prepared at 48 kHz with 256-sample blocks and two channels. Its output is then compared sample
 * by sample with a reference FilterBank plus BellEq given the same settings by hand. The fixture
 * binds before it prepares, and each test moves the tree through harness.set before it calls
 * process. Other tests cover fallbacks for missing parameters, the fade when the eq switch
 * toggles, processing without allocation, and the fitted autoDryGainDb formula with its clamping
 * and its handling of non-finite input.
 */
#include <gtest/gtest.h>

#include "processor/DryPath.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <cmath>
#include <limits>

using qfn::BellBand;
using qfn::BellEq;
using qfn::DryPath;
using qfn::FilterBank;
using qfn::autoDryGainDb;

using qfn::test::firstDifference;

namespace
{
constexpr double dryPathFs = 48000.0;
constexpr int dryPathBlockSize = 256;

// The processor's full user-facing layout: the dry path binds to it as the processor does.
// The same EQ built by hand from plain settings: the reference for the bound path.
struct ManualEq
{
    // Plain settings in the order FilterBank::process takes them; the slopes are integer indices,
    // while the tree stores them as floats.
    float hpHz, lpHz;
    int hpSlope, lpSlope;
    float hpRes, hpShelf, lpRes, lpShelf;
    BellBand bell1, bell2;

    // The reference keeps its own filter state, so it must be prepared and reset apart from the
    // path under test.
    FilterBank filters;
    BellEq bells;

    void prepare() { filters.prepare (dryPathFs); bells.prepare (dryPathFs); }
    // Edge filters run first and the two bells after them; the bound path must match this order
    // bit for bit.
    void process (juce::AudioBuffer<float>& buffer)
    {
        filters.process (buffer, hpHz, lpHz, hpSlope, lpSlope, hpRes, hpShelf, lpRes, lpShelf);
        bells.process (buffer, bell1, bell2);
    }
};

class DryPathTest : public ::testing::Test
{
protected:
    // bind comes before prepare, so the path reads the harness tree from its first block on.
    void SetUp() override
    {
        path.bind (harness.getState(), qfn::ids::eq::dryPath);
        path.prepare (dryPathFs, dryPathBlockSize, 2);
    }

    // The harness is built with the processor's whole layout, so every dry parameter exists at its
    // default value.
    qfn::test::ModuleHarness harness { qfn::test::addProcessorParameters };
    DryPath path;
};
} // namespace

// With every parameter at its default, each of four blocks must come back unchanged;
// firstDifference returns -1 when no sample differs.
TEST_F (DryPathTest, DefaultsPassTheDrySignalBitForBit)
{
    for (int block = 0; block < 4; ++block)
    {
        // Each block gets a different seed, so any state carried from one block to the next would
        // show up as a difference.
        const auto input = qfn::test::noise (dryPathBlockSize, 2, (std::uint32_t) block + 3);
        auto buffer = input;
        path.process (buffer);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (firstDifference (buffer.getReadPointer (c), input.getReadPointer (c), dryPathBlockSize), -1);
    }
}

TEST_F (DryPathTest, EveryParameterReachesItsOwnSetting)
{
    // Distinct values for every parameter, in two set-ups: cascades and shelves.
    struct Setup { float hpSlope, lpSlope; };
    // The slopes are set as floats on the choice parameters and cast to int for the reference; the
    // two set-ups use the indices 3/1 and 2/2.
    for (const auto setup : { Setup { 3.0f, 1.0f }, Setup { 2.0f, 2.0f } })
    {
        harness.set ("dry_hp", 150.0f);
        harness.set ("dry_lp", 9000.0f);
        harness.set ("dry_hp_slope", setup.hpSlope);
        harness.set ("dry_lp_slope", setup.lpSlope);
        harness.set ("dry_hp_res", 1.2f);
        harness.set ("dry_lp_res", 2.5f);
        harness.set ("dry_hp_shelf", -4.0f);
        harness.set ("dry_lp_shelf", 5.0f);
        harness.set ("dry_eq1_freq", 400.0f);
        harness.set ("dry_eq1_gain", 5.0f);
        harness.set ("dry_eq1_q", 2.0f);
        harness.set ("dry_eq2_freq", 3000.0f);
        harness.set ("dry_eq2_gain", -7.0f);
        harness.set ("dry_eq2_q", 0.5f);

        // A new path is bound and prepared only after every setting has changed, and it is set
        // against a new reference, so neither side starts from other settings.
        DryPath fresh;
        fresh.bind (harness.getState(), "dry");
        fresh.prepare (dryPathFs, dryPathBlockSize, 2);

        // The reference reads each value back through harness.get, so both sides use the value as
        // the tree stores it, after any rounding to the parameter's range.
        ManualEq manual { harness.get ("dry_hp"), harness.get ("dry_lp"), (int) setup.hpSlope, (int) setup.lpSlope,
                          harness.get ("dry_hp_res"), harness.get ("dry_hp_shelf"), harness.get ("dry_lp_res"),
                          harness.get ("dry_lp_shelf"),
                          BellBand { harness.get ("dry_eq1_freq"), harness.get ("dry_eq1_gain"), harness.get ("dry_eq1_q") },
                          BellBand { harness.get ("dry_eq2_freq"), harness.get ("dry_eq2_gain"), harness.get ("dry_eq2_q") },
                          {}, {} };
        manual.prepare();

        // Three blocks in a row with different seeds: the streamed outputs must match, so the
        // state carried across blocks must agree as well.
        for (int block = 0; block < 3; ++block)
        {
            auto actual = qfn::test::noise (dryPathBlockSize, 2, (std::uint32_t) block + 10);
            auto expected = actual;
            fresh.process (actual);
            manual.process (expected);
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (firstDifference (actual.getReadPointer (c), expected.getReadPointer (c), dryPathBlockSize), -1)
                    << "slopes " << setup.hpSlope << "/" << setup.lpSlope << ", block " << block;
        }
    }
}

TEST (DryPath, MissingParametersUseTheirFallbacks)
{
    // Unbound: on, edges at the range ends, flat bells: a bit-exact pass-through.
    DryPath unbound;
    // prepare is called without bind, so every parameter the path reads comes from its fallback.
    unbound.prepare (dryPathFs, dryPathBlockSize, 2);
    const auto input = qfn::test::noise (dryPathBlockSize, 2, 12);
    auto buffer = input;
    unbound.process (buffer);
    EXPECT_EQ (firstDifference (buffer.getReadPointer (0), input.getReadPointer (0), dryPathBlockSize), -1);

    // Only a shelf slope and a frequency in the tree: the shelf gain falls back to -6 dB.
    qfn::test::ModuleHarness partial ([] (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
    {
        // The tree holds only the high-pass frequency, at 500 Hz, and its slope choice, at index
        // 2; every other setting must come from a fallback.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "dry_hp", 1 }, "hp",
                                                                 juce::NormalisableRange<float> (20.0f, 20000.0f), 500.0f));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "dry_hp_slope", 1 }, "slope",
                                                                  juce::StringArray { "a", "b", "c", "d" }, 2));
    });
    DryPath path;
    path.bind (partial.getState(), "dry");
    path.prepare (dryPathFs, dryPathBlockSize, 2);
    // The expected fallbacks, written out: low-pass at 20000 Hz with slope 0, both resonances at
    // 0.70710677, both shelf gains at -6 dB, and two flat bells at 1000 Hz with Q 0.9.
    ManualEq manual { 500.0f, 20000.0f, 2, 0, 0.70710677f, -6.0f, 0.70710677f, -6.0f,
                      BellBand { 1000.0f, 0.0f, 0.9f }, BellBand { 1000.0f, 0.0f, 0.9f }, {}, {} };
    manual.prepare();
    auto actual = qfn::test::noise (dryPathBlockSize, 2, 13);
    auto expected = actual;
    path.process (actual);
    manual.process (expected);
    EXPECT_EQ (firstDifference (actual.getReadPointer (1), expected.getReadPointer (1), dryPathBlockSize), -1);
    // The partial path must really filter, so the match above cannot come from a plain
    // pass-through.
    EXPECT_NE (firstDifference (actual.getReadPointer (1), input.getReadPointer (1), dryPathBlockSize), -1);
}

TEST_F (DryPathTest, SwitchingOffFadesOverTenMillisecondsAndSwitchingOnResetsTheFilters)
{
    harness.set ("dry_hp", 1000.0f);
    harness.set ("dry_hp_slope", 3.0f);
    // The settings the test leaves alone are written here as fixed numbers, so they must equal the
    // defaults the path reads from the tree.
    ManualEq manual { harness.get ("dry_hp"), 5000.0f, 3, 2, harness.get ("dry_hp_res"), 0.0f, 0.70710677f, 0.0f,
                      BellBand { 320.0f, 0.0f, 0.9f }, BellBand { 1250.0f, 0.0f, 0.9f }, {}, {} };
    manual.prepare();

    const auto total = 12 * dryPathBlockSize;
    const auto input = qfn::test::noise (total, 2, 14);
    // output goes through the path; filtered goes through the reference stage and supplies f, from
    // which the expected blend is rebuilt for each sample.
    auto output = input, filtered = input;

    for (int block = 0; block < 12; ++block)
    {
        // Schedule: the switch goes off at block 2 (sample 512) and back on at block 6 (sample
        // 1536).
        if (block == 2)
            harness.set ("dry_eq_on", 0.0f);
        if (block == 6)
        {
            harness.set ("dry_eq_on", 1.0f);
            manual.filters.reset(); // what the path must do on a fresh activation
            manual.bells.reset();
        }
        // Each buffer wraps a 256-sample window of the long buffers, so every block writes in
        // place at its own offset.
        juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), 2, block * dryPathBlockSize, dryPathBlockSize);
        juce::AudioBuffer<float> ref (filtered.getArrayOfWritePointers(), 2, block * dryPathBlockSize, dryPathBlockSize);
        path.process (out);
        // The fade-out ends at 512 + 480 = 992, inside block 3, so the reference runs through
        // block 3 and then stays idle until block 6.
        if (block < 4 || block >= 6) // the stage runs while on and while fading out (480 samples)
            manual.process (ref);
    }

    // 480 samples is 10 ms at 48000 Hz.
    const auto offAt = 2 * dryPathBlockSize, fadeSamples = 480;
    for (int n = 0; n < total; ++n)
    {
        const auto x = input.getSample (0, n), f = filtered.getSample (0, n);
        if (n < offAt)
            ASSERT_EQ (output.getSample (0, n), f) << n;
        else if (n < offAt + fadeSamples)
        {
            // The gain falls in a straight line and reaches 0 on the last fade sample: 1 - 1/480
            // at n = offAt and 0 at n = offAt + 479.
            const auto g = 1.0f - (float) (n - offAt + 1) / (float) fadeSamples;
            ASSERT_NEAR (output.getSample (0, n), x + (f - x) * g, 1.0e-5f) << n;
        }
        else if (n < 6 * dryPathBlockSize)
            ASSERT_EQ (output.getSample (0, n), x) << n; // off: bit for bit
        else if (n < 6 * dryPathBlockSize + fadeSamples)
        {
            // The gain rises from 1/480 at sample 1536 to 1 at sample 2015, which lies inside
            // block 7 (1792 to 2047); that is why the next branch allows a tolerance up to sample
            // 2048.
            const auto g = (float) (n - 6 * dryPathBlockSize + 1) / (float) fadeSamples;
            ASSERT_NEAR (output.getSample (0, n), x + (f - x) * g, 1.0e-5f) << n;
        }
        else if (n < 8 * dryPathBlockSize) // the block the fade ends in still blends, dry + (f - dry) * 1
            ASSERT_NEAR (output.getSample (0, n), f, 1.0e-6f) << n;
        else
            ASSERT_EQ (output.getSample (0, n), f) << n;
    }
}

// A non-zero high-pass and a bell gain make the filters and the bells do real work, and the guard
// counts any heap allocation during the four blocks.
TEST_F (DryPathTest, ProcessDoesNotAllocate)
{
    harness.set ("dry_hp", 300.0f);
    harness.set ("dry_eq1_gain", 4.0f);
    auto buffer = qfn::test::noise (dryPathBlockSize);
    qfn::test::AllocationGuard guard;
    for (int block = 0; block < 4; ++block)
        path.process (buffer);
    EXPECT_EQ (guard.count(), 0u);
}

TEST (AutoDryGain, MatchesTheFittedLevels)
{
    // The four macro inputs and the expected result in dB, checked to within 1e-4.
    struct Case { float knub, buzz, wide, disp; float expectedDb; };
    for (const auto& c : { Case { 0.0f, 0.0f, 0.0f, 0.0f, 0.205177f }, Case { 44.0f, 25.0f, 22.0f, 0.0f, 3.5125f },
                           Case { 127.0f, 0.0f, 0.0f, 0.0f, 6.6547f }, Case { 0.0f, 127.0f, 0.0f, 0.0f, 11.0789f },
                           Case { 0.0f, 0.0f, 127.0f, 0.0f, 2.5341f }, Case { 0.0f, 0.0f, 0.0f, 127.0f, -2.3871f } })
        EXPECT_NEAR (autoDryGainDb (c.knub, c.buzz, c.wide, c.disp), c.expectedDb, 1.0e-4f) // 5 significant digits
            << c.knub << " " << c.buzz << " " << c.wide << " " << c.disp;

    // Exact equality: with every macro at 0, the result must be the constant term bit for bit.
    EXPECT_EQ (autoDryGainDb (0.0f, 0.0f, 0.0f, 0.0f), 0.205177f); // the constant term alone
}

TEST (AutoDryGain, OutOfRangeMacrosClampAndNonFiniteOnesCountAsZero)
{
    // Inputs above 127 give the same result as 127, and inputs below 0 the same result as 0.
    EXPECT_EQ (autoDryGainDb (200.0f, -5.0f, 0.0f, 0.0f), autoDryGainDb (127.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ (autoDryGainDb (0.0f, 300.0f, -1.0f, 1000.0f), autoDryGainDb (0.0f, 127.0f, 0.0f, 127.0f));

    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN and infinities of either sign count as 0, not as a clamped 127; the other macros are
    // unaffected.
    EXPECT_EQ (autoDryGainDb (nan, 60.0f, 30.0f, 10.0f), autoDryGainDb (0.0f, 60.0f, 30.0f, 10.0f));
    EXPECT_EQ (autoDryGainDb (40.0f, inf, -inf, nan), autoDryGainDb (40.0f, 0.0f, 0.0f, 0.0f));

    // A grid over 0 to 127 for each macro: steps of 15.875 give 9 points and steps of 31.75 give
    // 5, all exact in float. Every result must fall within -4 to 14 dB.
    for (float k = 0.0f; k <= 127.0f; k += 15.875f)
        for (float b = 0.0f; b <= 127.0f; b += 15.875f)
            for (float w = 0.0f; w <= 127.0f; w += 31.75f)
                for (float d = 0.0f; d <= 127.0f; d += 31.75f)
                {
                    const auto db = autoDryGainDb (k, b, w, d);
                    ASSERT_TRUE (db >= -4.0f && db <= 14.0f) << k << " " << b << " " << w << " " << d;
                }
}
