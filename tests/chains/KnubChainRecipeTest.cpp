/*
 * Checks that loading the Knub recipe into a parameter tree writes the design's values, leaves
 * everything the design does not name at its layout default, and ignores ids the tree does not
 * contain. Each test builds a fresh tree through ModuleHarness, runs loadKnubChainRecipe once,
 * then reads values back. Expected design values go through snappedPlain first, so a value such as
 * -4.7244 is compared as the tree actually stores it on its parameter's step rather than as
 * written in the design.
 */
#include <gtest/gtest.h>

#include "chains/KnubChain.h"
#include "chains/KnubChainRecipe.h"
#include "support/ModuleHarness.h"
#include "support/SnappedValue.h"

#include <cmath>

using qfn::addKnubChainParameters;
using qfn::loadKnubChainRecipe;

namespace
{
using qfn::test::ModuleHarness;

// One expected stored value: a parameter ID from the full Knub layout, prefixed by its module set,
// and the design's plain value for it before snapping.
struct StoredKnubCase
{
    const char* id;
    float plain; // as the design states it; the tree keeps it on the parameter's step
};

// What a fresh tree holds after the recipe, by module: the design's values where the records set them.
const StoredKnubCase knubDesignValues[] = {
    { "util_gain", -4.7244f }, { "util_width", 100.0f }, { "util_bassMonoFreq", 120.0f }, { "util_channelMode", 0.0f },
    { "util_mono", 0.0f }, { "util_dc", 0.0f },

    { "r1_eq0_band1_on", 0.0f }, { "r1_eq0_band1_type", 1.0f }, { "r1_eq0_band1_freq", 121.1374f }, { "r1_eq0_band1_q", 0.784609f },
    { "r1_eq0_band2_on", 0.0f }, { "r1_eq0_band2_gain", -2.635513f },
    { "r1_eq0_band3_on", 1.0f }, { "r1_eq0_band3_type", 3.0f }, { "r1_eq0_band3_freq", 2609.419f }, { "r1_eq0_band3_q", 1.091796f },
    { "r1_eq0_band3_gain", -4.197325f },
    { "r1_eq0_band4_on", 1.0f }, { "r1_eq0_band4_type", 5.0f }, { "r1_eq0_band4_freq", 4170.971f }, { "r1_eq0_band4_gain", -4.002049f },
    { "r1_eq0_band8_type", 6.0f }, { "r1_eq0_band8_freq", 18000.0f }, { "r1_eq0_mode", 0.0f }, { "r1_eq0_outGain", 0.0f },
    { "r1_eq0_adaptiveQ", 1.0f },
    { "r2_eq0_band2_on", 1.0f }, { "r2_eq0_band2_freq", 302.9745f }, { "r2_eq0_band3_freq", 5742.737f }, { "r2_eq0_band3_q", 1.137733f },
    { "r2_eq0_band3_gain", -2.245041f }, { "r2_eq0_band4_freq", 18478.26f }, { "r2_eq0_band4_gain", -0.2596064f },
    { "r2_eq0_band5_on", 0.0f },

    { "r1_od0_drive", 9.523809f }, { "r1_od0_tone", 50.0f }, { "r1_od0_dynamics", 0.0f }, { "r1_od0_bpFreq", 1063.0449f },
    { "r1_od0_bpBw", 9.0f }, { "r1_od0_dryWet", 7.874016f },

    { "r2_chr0_mode", 0.0f }, { "r2_chr0_rate", 1.661463f }, { "r2_chr0_amount", 62.6984f }, { "r2_chr0_feedback", 0.0f },
    { "r2_chr0_delayMs", 1.0f }, { "r2_chr0_tapCount", 0.0f }, { "r2_chr0_hpEnable", 1.0f }, { "r2_chr0_hpFreq", 112.441f },
    { "r2_chr0_width", 100.0f }, { "r2_chr0_warmth", 100.0f }, { "r2_chr0_output", 0.0f }, { "r2_chr0_dryWet", 7.874f },

    { "r1_drum0_drive", 39.6825f }, { "r1_drum1_drive", 25.3968f }, { "r2_drum0_drive", 24.6032f },
    { "r1_drum0_transients", -100.0f }, { "r1_drum1_transients", 0.0f }, { "r2_drum0_transients", -100.0f },
    { "r1_drum0_decay", 0.0f }, { "r2_drum0_decay", 100.0f }, { "r1_drum0_distType", 1.0f }, { "r1_drum0_distortionMode", 1.0f },
    { "r1_drum0_comp", 0.0f }, { "r1_drum0_trim", 0.0f }, { "r1_drum0_freq", 50.0f }, { "r1_drum0_dryWet", 39.3701f },
    { "r1_drum0_output", 6.0f }, { "r1_drum1_output", 6.0f }, { "r2_drum0_output", 6.0f },
    { "r1_drum0_damp", 0.0f }, { "r1_drum1_damp", 0.0f }, { "r2_drum0_damp", 0.0f },

    { "r1_mbd1_crossLow", 200.0f }, { "r1_mbd1_crossHigh", 2000.0f }, { "r1_mbd1_amount", 78.7f }, { "r1_mbd1_output", -6.857f },
    { "r1_mbd1_time", 100.0f }, { "r1_mbd1_low_belowThr", -80.0f }, // held at the range's -60 dB end
    { "r1_mbd1_low_belowRatio", 1.754386f }, { "r1_mbd1_mid_aboveThr", -23.25f }, { "r1_mbd1_high_attack", 79.0f },
    { "r1_mbd1_high_inputDb", 6.0f },
    { "r1_mbd2_crossLow", 88.28f }, { "r1_mbd2_crossHigh", 2500.0f }, { "r1_mbd2_amount", 39.37f }, { "r1_mbd2_output", 0.0f },
    { "r1_mbd2_low_aboveRatio", 66.7f }, { "r1_mbd2_mid_attack", 22.36f }, { "r1_mbd2_high_aboveRatio", 1000.0f },
    { "r1_mbd2_high_release", 131.95f }, { "r1_mbd2_low_outputDb", 10.3f },
    { "r2_mbd0_amount", 19.69f }, { "r2_mbd0_output", 4.95f }, { "r2_mbd0_mid_outputDb", 5.7f },
    { "r1_mbd1_scEnable", 0.0f }, { "r1_mbd2_scEnable", 0.0f }, { "r2_mbd0_scEnable", 0.0f },
    { "r1_mbd1_detection", 1.0f }, { "r1_mbd1_softKnee", 1.0f },

    { "r1_sat0_drive", 9.319992f }, { "r1_sat1_drive", 6.0f }, { "r2_sat0_drive", 10.13715f }, { "r2_sat1_drive", 3.0f },
    { "r1_sat0_output", -9.365715f }, { "r1_sat1_output", -10.0f }, { "r2_sat0_output", -8.285715f }, { "r2_sat1_output", -1.428574f },
    { "r1_sat0_curve", 1.0f }, { "r2_sat1_curve", 1.0f }, { "r1_sat0_colorOn", 1.0f }, { "r1_sat0_colorFreq", 999.9999f },
    { "r1_sat0_colorWidth", 0.3f }, { "r2_sat1_dryWet", 78.7402f },
};
} // namespace

// Every entry in knubDesignValues must read back as its snapped design value after one recipe load
// on a fresh full layout.
TEST (KnubChainRecipe, FreshTreeHoldsTheDesignValues)
{
    ModuleHarness harness ([] (auto& layout) { addKnubChainParameters (layout); });
    loadKnubChainRecipe (harness.getState());

    for (const auto& c : knubDesignValues)
    {
        // Snapping the design value through the same tree makes the comparison independent of each
        // parameter's step size.
        const auto expected = qfn::test::snappedPlain (harness.getState(), c.id, c.plain);
        // A NaN from snappedPlain means the id is not in the layout, so the test stops here
        // instead of reporting a misleading value mismatch against NaN.
        ASSERT_FALSE (std::isnan (expected)) << c.id << " is not in the layout";
        EXPECT_FLOAT_EQ (harness.get (c.id), expected) << c.id;
    }
    // Checks one snapped result directly, without snappedPlain: the design's -4.7244 is held as
    // -4.72.
    EXPECT_FLOAT_EQ (harness.get ("util_gain"), -4.72f);
}

// Parameters outside the design, including ids in the r1_mbd0_ and r1_chr0_ sets, must still read
// their layout defaults after one recipe load.
TEST (KnubChainRecipe, LeavesWhatTheDesignDoesNotSetAtItsLayoutDefault)
{
    ModuleHarness harness ([] (auto& layout) { addKnubChainParameters (layout); });
    auto& tree = harness.getState();
    loadKnubChainRecipe (tree);

    // Parameters no record names, and the two sets that no module reads.
    for (auto* id : { "util_bassMonoAudition", "r1_sat0_postClip", "r1_sat0_amtLo", "r2_sat1_wsDrive", "r2_chr0_delayAuto",
                      "r2_chr0_offsetDeg", "r1_mbd1_scMix", "r1_mbd1_low_enable", "r2_mbd0_high_solo",
                      "r1_mbd0_amount", "r1_mbd0_low_belowThr", "r1_chr0_dryWet", "r1_chr0_rate" })
    {
        auto* parameter = tree.getParameter (id);
        // A null parameter means the id is missing from the layout, and ASSERT stops the loop
        // before it is dereferenced.
        ASSERT_NE (parameter, nullptr) << id;
        // Both sides are normalised values, so the check holds whatever the parameter's plain
        // range or step.
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
    }
}

// The tree is built from only two parameter sets, while the recipe still runs over all its
// records, so every write to an absent id has to be skipped without stopping the load.
TEST (KnubChainRecipe, SkipsParametersTheTreeLacks)
{
    // A tree with only the utility and one saturator: the recipe writes those and skips the rest.
    ModuleHarness harness ([] (auto& layout)
    {
        qfn::dsp::addUtilityParameters (layout, "util_");
        qfn::dsp::addSaturatorParameters (layout, "r1_sat1_");
    });
    loadKnubChainRecipe (harness.getState());

    // The two sets that are present get the same values as in the full layout, so skipping absent
    // ids does not disturb the records around them.
    EXPECT_FLOAT_EQ (harness.get ("util_gain"), -4.72f);
    EXPECT_FLOAT_EQ (harness.get ("r1_sat1_drive"), 6.0f);
}
