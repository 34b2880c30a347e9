/*
 * Loads the buzz chain recipe into a harness that holds the chain's parameters and checks the
 * stored values. The checks cover values clamped to their range ends, erosion settings, utility
 * phase and width, equaliser type codes and gains, reload behaviour, modules that are absent, and
 * the utility gain's dB floor. Continuous values are compared with what the state stores after
 * snapping the same plain value, so quantisation cannot fail a check.
 */
#include <gtest/gtest.h>

#include "chains/BuzzChain.h"
#include "chains/BuzzChainRecipe.h"
#include "dsp/Erosion.h"
#include "dsp/Utility.h"
#include "support/ModuleHarness.h"
#include "support/SnappedValue.h"

#include <cmath>
#include <limits>

using qfn::addBuzzChainParameters;
using qfn::applyBuzzUtilitySettings;
using qfn::loadBuzzChainRecipe;

namespace
{
using qfn::test::ModuleHarness;

class BuzzChainRecipeTest : public ::testing::Test
{
protected:
    // The harness member is built before this body runs, so the recipe is written into a complete
    // layout for every test.
    BuzzChainRecipeTest() { loadBuzzChainRecipe (harness.getState()); }

    float stored (const juce::String& id) const { return harness.get (id); }
    // Passes a plain value through the state's own snapping for that parameter, giving the value
    // that storing it would leave.
    float snapped (const juce::String& id, float plain) { return qfn::test::snappedPlain (harness.getState(), id, plain); }

    ModuleHarness harness { [] (auto& layout) { addBuzzChainParameters (layout); } };
};
} // namespace

TEST_F (BuzzChainRecipeTest, ValuesBeyondTheirRangesEndAtTheNearerEnd)
{
    struct Case { const char* id; float expected; };
    // Each expected value is the range end nearer to what the recipe writes; the notes give the
    // written values. Choice parameters expect their index.
    const Case cases[] = {
        { "bz_c2_redux_rate", 27000.0f },        // 40000 written
        { "bz_c0_voc_width", 100.0f },           // 200 written
        { "bz_c2_eros_filterWidth", 2.5f },      // 2.5 x 40 = 100 written
        { "bz_c3_ineros_filterWidth", 2.5f },    // 1.895852 x 40 = 75.83 written
        { "bz_c2_eq_band8_freq", 20000.0f },     // 20636.99 written
        { "bz_c3_tube_tubeModel", 1.0f },        // "B"
        { "bz_c2_sat_curve", 5.0f },             // "Digital Clip", the index itself
        { "bz_c2_sat_postClip", 2.0f },          // "Hard Clip"
        { "bz_c2_sat_drive", 36.0f },
        { "bz_c2_sat_bassThresh", -50.0f },
    };
    // The failing id is streamed so a broken case can be named.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (stored (c.id), c.expected) << c.id;
}

TEST_F (BuzzChainRecipeTest, ErosionsAreFullNoiseAndFullWidthWithTheirDesignFrequencies)
{
    for (auto* prefix : { "bz_c2_eros_", "bz_c3_ineros_" })
    {
        const juce::String p (prefix);
        EXPECT_EQ (stored (p + "noiseBlend"), 100.0f) << prefix;
        EXPECT_EQ (stored (p + "stereoWidth"), 100.0f) << prefix;
        // A parameter that is absent from the layout reads as NaN, which this check relies on.
        EXPECT_TRUE (std::isnan (stored (p + "dryWet"))) << "no layout holds an erosion dry/wet: " << prefix;
    }
    EXPECT_FLOAT_EQ (stored ("bz_c2_eros_freq"), snapped ("bz_c2_eros_freq", 3950.917f));
    EXPECT_FLOAT_EQ (stored ("bz_c3_ineros_freq"), snapped ("bz_c3_ineros_freq", 8181.138f));
    // The c2 amount equals what FUZZ at rest writes; the inner amount is replaced by the envelope.
    EXPECT_FLOAT_EQ (stored ("bz_c2_eros_amount"), snapped ("bz_c2_eros_amount", 36.43665f));
    // Compared exactly, since the recipe writes 0 here.
    EXPECT_EQ (stored ("bz_c3_ineros_amount"), 0.0f);
}

TEST_F (BuzzChainRecipeTest, UtilitiesInvertOnlyTheNoiseBranchAndStayStereo)
{
    // Only the c0 utility inverts its phase; c2 writes 0 on both sides.
    EXPECT_EQ (stored ("bz_c0_util_phaseL"), 1.0f);
    EXPECT_EQ (stored ("bz_c0_util_phaseR"), 1.0f);
    EXPECT_EQ (stored ("bz_c2_util_phaseL"), 0.0f);
    EXPECT_EQ (stored ("bz_c2_util_phaseR"), 0.0f);
    for (auto* prefix : { "bz_c0_util_", "bz_c2_util_" })
    {
        const juce::String p (prefix);
        EXPECT_EQ (stored (p + "channelMode"), 0.0f) << prefix;
        EXPECT_FLOAT_EQ (stored (p + "bassMonoFreq"), 120.0f) << prefix;
        EXPECT_EQ (stored (p + "gain"), 0.0f) << prefix;
        EXPECT_FLOAT_EQ (stored (p + "width"), 100.0f) << prefix;
    }
}

TEST_F (BuzzChainRecipeTest, EqualiserLowCutCodesAreSwappedAndGainsUnscaled)
{
    // The buzz design numbers its low cuts the other way round: code 1 is "LC 12" (index 0), code 0 "LC 48" (1).
    struct Case { const char* id; float expected; };
    const Case cases[] = {
        { "bz_c0_eq_band1_type", 0.0f },
        { "bz_c2_eq_band1_type", 0.0f },
        { "bz_c2_eq_band2_type", 1.0f },
        { "bz_c3_eq0_band1_type", 1.0f },
        { "bz_c3_eq1_band1_type", 0.0f },
        { "bz_c0_eq_band8_type", 6.0f }, // "HC 12"
        { "bz_c2_eq_band4_type", 5.0f }, // "High Shelf"
        { "bz_c3_eq0_band8_on", 0.0f },
        { "bz_c0_eq_band8_on", 1.0f },
        { "bz_c3_eq1_adaptiveQ", 1.0f },
    };
    // These are choice and switch values, so exact equality is used.
    for (const auto& c : cases)
        EXPECT_EQ (stored (c.id), c.expected) << c.id;

    // The gains are compared unscaled with the recipe's numbers after snapping.
    EXPECT_FLOAT_EQ (stored ("bz_c2_eq_band3_gain"), snapped ("bz_c2_eq_band3_gain", -7.8099f));
    EXPECT_FLOAT_EQ (stored ("bz_c0_eq_band3_gain"), snapped ("bz_c0_eq_band3_gain", 2.1074f));
    EXPECT_FLOAT_EQ (stored ("bz_c0_eq_band8_q"), 0.1f);
}

TEST_F (BuzzChainRecipeTest, ReloadPutsTheErosionAmountBackAndLeavesTheChainsOwnParametersAlone)
{
    // Three parameters are changed before reloading: the recipe owns only the erosion amount, so
    // only that one returns to its value.
    harness.set ("bz_c2_eros_amount", 100.0f);
    harness.set ("bz_input_trim", -6.0f);
    harness.set ("bz_c0_bypass_voc", 0.0f);

    loadBuzzChainRecipe (harness.getState());

    EXPECT_FLOAT_EQ (stored ("bz_c2_eros_amount"), snapped ("bz_c2_eros_amount", 36.43665f));
    EXPECT_FLOAT_EQ (stored ("bz_input_trim"), -6.0f);
    EXPECT_EQ (stored ("bz_c0_bypass_voc"), 0.0f);
}

TEST (BuzzChainRecipe, SkipsAbsentModulesAndStillWritesThePresentOnes)
{
    // The layout holds only the inner erosion, so the recipe must skip every other module and
    // still write this one.
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addErosionParameters (layout, "bz_c3_ineros_"); });
    loadBuzzChainRecipe (harness.getState());
    EXPECT_FLOAT_EQ (harness.get ("bz_c3_ineros_filterWidth"), 2.5f);
    EXPECT_EQ (harness.get ("bz_c3_ineros_noiseBlend"), 100.0f);
}

TEST (BuzzChainRecipe, UtilityGainIsWrittenInDecibelsWithAThirtySixDecibelFloor)
{
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addUtilityParameters (layout, "u_"); });
    // Linear gain goes to dB with a floor of -36 dB: 2 gives 6.0206 dB and 0.001 gives -60 dB,
    // which is floored. Zero, negative and NaN gains also end at -36.
    struct Case { float gain, expectedDb; };
    const Case cases[] = {
        { 1.0f, 0.0f },
        { 2.0f, 6.0206f },
        { 0.001f, -36.0f },   // -60 dB, floored
        { 0.0f, -36.0f },
        { -1.0f, -36.0f },
        { std::numeric_limits<float>::quiet_NaN(), -36.0f },
    };
    for (const auto& c : cases)
    {
        // Only the gain changes between cases; every other setting stays the same.
        applyBuzzUtilitySettings (harness.getState(), "u_", { 1, 1.0f, false, false, 120.0f, c.gain, false, false, false, false, 0.0f });
        EXPECT_FLOAT_EQ (harness.get ("u_gain"), qfn::test::snappedPlain (harness.getState(), "u_gain", c.expectedDb))
            << "gain " << c.gain;
    }
}
