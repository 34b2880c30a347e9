/*
 * Checks the functions that copy settings into a parameter tree under an ID prefix, and two
 * helpers they use: the gain-to-decibel conversion and the low-cut type-code swap. Each test
 * builds a ModuleHarness holding only the modules it needs under a short prefix. It then calls
 * apply functions on harness.getState() and reads plain values back through harness.get. Where a
 * range quantises, the expectation goes through snappedPlain, so it names the value the tree
 * stores.
 */
#include <gtest/gtest.h>

#include "chains/WideChainSettings.h"
#include "dsp/ChorusEnsemble.h"
#include "dsp/Delay.h"
#include "dsp/EQEight.h"
#include "dsp/Shifter.h"
#include "dsp/Utility.h"
#include "support/ModuleHarness.h"
#include "support/SnappedValue.h"

#include <cmath>
#include <limits>

using qfn::EqSettings;
using qfn::UtilitySettings;
using qfn::applyEqSettings;
using qfn::applyShifterSettings;
using qfn::applyUtilitySettings;
using qfn::applyWideChorusSettings;
using qfn::applyWideDelaySettings;
using qfn::applyWideEqSettings;

namespace
{
using qfn::test::ModuleHarness;

// Baseline equaliser settings: every band off with type code 3, 1 kHz, 0 dB and Q 0.707107, mode
// 0, no output gain, gain scale 1 and adaptive Q on. Code 3 passes wideEqTypeIndex unchanged,
// which is why the last test expects band 1's type to read 3.
EqSettings flatEq()
{
    EqSettings settings {};
    for (auto& band : settings.bands)
        band = { false, 3, 1000.0f, 0.0f, 0.707107f };
    settings.mode = 0;
    settings.outGain = 0.0f;
    settings.gainScale = 1.0f;
    settings.adaptiveQ = true;
    return settings;
}
} // namespace

// Expected values follow 20·log10(gain), so 2 gives 6.0206 dB and 0.891251 about -1 dB. Zero,
// negative and NaN gains must come out as the -100 dB floor rather than -inf or NaN.
TEST (WideChainSettings, UtilityGainIsWrittenInDecibelsWithAHundredDecibelFloor)
{
    struct Case { float gain, expectedDb; };
    const Case cases[] = {
        { 1.0f, 0.0f },
        { 2.0f, 6.0206f },
        { 0.891251f, -0.9999991f },
        { 1.0e-5f, -100.0f },   // exactly the floor
        { 1.0e-6f, -100.0f },   // -120 dB, floored
        { 0.0f, -100.0f },
        { -0.5f, -100.0f },
        { std::numeric_limits<float>::quiet_NaN(), -100.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (qfn::utilityGainToDecibels (c.gain), c.expectedDb, 1.0e-4f) << "gain " << c.gain;
}

TEST (WideChainSettings, UtilitySettingsWriteEveryFieldAndAlwaysStereoRouting)
{
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addUtilityParameters (layout, "u_"); });
    // Presetting 3 turns the later 0 into a real write: a setter that skipped the field would
    // leave 3 behind.
    harness.set ("u_channelMode", 3.0f); // "Swap" before the write

    // The only 0 gain here is the one that must land on the -100 dB floor, and the width of 1.2 is
    // written in percent as 120.
    const UtilitySettings settings { 2, 1.2f, true, true, 200.0f, 0.0f, true, false, true, true, -25.0f };
    applyUtilitySettings (harness.getState(), "u_", settings);

    EXPECT_EQ (harness.get ("u_gain"), -100.0f);
    EXPECT_FLOAT_EQ (harness.get ("u_balance"), -25.0f);
    EXPECT_EQ (harness.get ("u_mono"), 1.0f);
    EXPECT_EQ (harness.get ("u_bassMono"), 1.0f);
    EXPECT_FLOAT_EQ (harness.get ("u_bassMonoFreq"), 200.0f);
    EXPECT_FLOAT_EQ (harness.get ("u_width"), 120.0f);
    EXPECT_EQ (harness.get ("u_channelMode"), 0.0f);
    EXPECT_EQ (harness.get ("u_phaseL"), 1.0f);
    EXPECT_EQ (harness.get ("u_phaseR"), 0.0f);
    EXPECT_EQ (harness.get ("u_mute"), 1.0f);
    EXPECT_EQ (harness.get ("u_dc"), 1.0f);
    EXPECT_EQ (harness.get ("u_midSide"), 0.0f); // never written
}

// Codes 0 and 1 trade places, and every other code comes back unchanged, including -1 and 9, so
// the function neither clamps nor rejects.
TEST (WideChainSettings, EqTypeCodesSwapTheTwoLowCutsOnly)
{
    struct Case { int code, index; };
    const Case cases[] = { { 0, 1 }, { 1, 0 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 }, { 7, 7 }, { -1, -1 }, { 9, 9 } };
    for (const auto& c : cases)
        EXPECT_EQ (qfn::wideEqTypeIndex (c.code), c.index) << "code " << c.code;
}

// The same settings go through the wide setter under w_ and the other setter under k_, and every
// band field is compared pair by pair. Any difference beyond the two low-cut codes fails.
TEST (WideChainSettings, WideEqSetterDiffersFromTheKnubEqSetterOnlyInTheLowCutCodes)
{
    auto settings = flatEq();
    settings.bands[0] = { true, 0, 123.7477f, 0.0f, 0.606488f };
    settings.bands[1] = { true, 1, 146.7599f, -8.5537f, 1.28747f };
    settings.bands[7] = { false, 6, 5503.025f, 0.0f, 0.268342f };
    settings.gainScale = 0.5f;
    settings.outGain = -3.0f;

    ModuleHarness harness ([] (auto& layout) {
        qfn::dsp::addEQEightParameters (layout, "w_");
        qfn::dsp::addEQEightParameters (layout, "k_");
    });
    applyWideEqSettings (harness.getState(), "w_", settings);
    applyEqSettings (harness.getState(), "k_", settings);

    EXPECT_EQ (harness.get ("w_band1_type"), 1.0f); // "LC 48"
    EXPECT_EQ (harness.get ("k_band1_type"), 0.0f); // "LC 12"
    EXPECT_EQ (harness.get ("w_band2_type"), 0.0f);
    EXPECT_EQ (harness.get ("k_band2_type"), 1.0f);

    juce::StringArray localIds { "on", "freq", "gain", "q" };
    for (int band = 1; band <= 8; ++band)
    {
        for (const auto& local : localIds)
        {
            const auto suffix = "band" + juce::String (band) + "_" + local;
            EXPECT_EQ (harness.get ("w_" + suffix), harness.get ("k_" + suffix)) << suffix;
        }
        // Bands 3 to 8 carry codes 3 and 6, outside the swapped pair, so their type indices must
        // agree.
        if (band > 2)
        {
            EXPECT_EQ (harness.get ("w_band" + juce::String (band) + "_type"), harness.get ("k_band" + juce::String (band) + "_type"));
        }
    }
    // Gains are scaled by gainScale before the write: -8.5537 · 0.5 = -4.27685 dB, then snapped.
    EXPECT_FLOAT_EQ (harness.get ("w_band2_gain"), qfn::test::snappedPlain (harness.getState(), "w_band2_gain", -8.5537f * 0.5f));
    // A band that is off still gets its frequency written; only its on flag reads 0.
    EXPECT_EQ (harness.get ("w_band8_on"), 0.0f);
    EXPECT_FLOAT_EQ (harness.get ("w_band8_freq"), qfn::test::snappedPlain (harness.getState(), "w_band8_freq", 5503.025f));
    EXPECT_FLOAT_EQ (harness.get ("w_outGain"), -3.0f);
    EXPECT_EQ (harness.get ("w_adaptiveQ"), 1.0f);
}

// A mix of 0.25 lands as 25, while spread and window are written in their own units.
TEST (WideChainSettings, ShifterMixIsWrittenInPercent)
{
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addShifterParameters (layout, "s_"); });
    applyShifterSettings (harness.getState(), "s_", { -3.0f, 10.79999f, 2.305464f, 0.25f });
    EXPECT_FLOAT_EQ (harness.get ("s_coarse"), -3.0f);
    EXPECT_FLOAT_EQ (harness.get ("s_spread"), qfn::test::snappedPlain (harness.getState(), "s_spread", 10.79999f));
    EXPECT_FLOAT_EQ (harness.get ("s_window"), qfn::test::snappedPlain (harness.getState(), "s_window", 2.305464f));
    EXPECT_FLOAT_EQ (harness.get ("s_dryWet"), 25.0f);
}

// These setters take no settings and write a fixed set of values. Each checked value either lands
// as written or is held at its range's edge.
TEST (WideChainSettings, FixedChorusAndDelayValuesLandInsideTheirRanges)
{
    ModuleHarness harness ([] (auto& layout) {
        qfn::dsp::addChorusEnsembleParameters (layout, "c_");
        qfn::dsp::addDelayParameters (layout, "d_");
    });
    applyWideChorusSettings (harness.getState(), "c_");
    applyWideDelaySettings (harness.getState(), "d_");

    EXPECT_EQ (harness.get ("c_mode"), 1.0f); // "Ensemble"
    EXPECT_EQ (harness.get ("c_delayMs"), 1.0f); // 0 written, held at the range's start
    EXPECT_EQ (harness.get ("c_tapCount"), 0.0f);
    EXPECT_EQ (harness.get ("c_delayAuto"), 0.0f);
    EXPECT_EQ (harness.get ("c_hpEnable"), 1.0f);
    EXPECT_FLOAT_EQ (harness.get ("c_output"), qfn::test::snappedPlain (harness.getState(), "c_output", 6.0206f));
    EXPECT_FLOAT_EQ (harness.get ("c_rate"), qfn::test::snappedPlain (harness.getState(), "c_rate", 0.833096f));
    EXPECT_FLOAT_EQ (harness.get ("c_dryWet"), 100.0f);

    EXPECT_EQ (harness.get ("d_stereoLink"), 0.0f);
    EXPECT_FLOAT_EQ (harness.get ("d_timeL"), 15.0f);
    EXPECT_FLOAT_EQ (harness.get ("d_timeR"), 20.0f);
    EXPECT_EQ (harness.get ("d_feedback"), 0.0f);
    EXPECT_FLOAT_EQ (harness.get ("d_filterWidth"), 9.0f);
    EXPECT_EQ (harness.get ("d_smoothing"), 0.0f);
    EXPECT_FLOAT_EQ (harness.get ("d_dryWet"), 100.0f);
}

TEST (WideChainSettings, SettersSkipIdsTheTreeLacks)
{
    // A tree with only an equaliser: the utility, shifter, chorus and delay writes find nothing.
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addEQEightParameters (layout, "x_"); });
    auto& tree = harness.getState();
    // Each setter must pass over IDs the tree lacks without failing, so it can be pointed at a
    // tree holding only some modules.
    applyUtilitySettings (tree, "x_", { 1, 1.0f, false, false, 120.0f, 1.0f, false, false, false, false, 0.0f });
    applyShifterSettings (tree, "x_", { 0.0f, 10.0f, 2.0f, 1.0f });
    applyWideChorusSettings (tree, "x_");
    applyWideDelaySettings (tree, "x_"); // its "feedback" is not an EQ ID either
    applyWideEqSettings (tree, "x_", flatEq());
    // The equaliser writes still landed after the writes that found nothing: code 3 passes the
    // swap and flatEq's mode 0 is stored.
    EXPECT_EQ (harness.get ("x_band1_type"), 3.0f);
    EXPECT_EQ (harness.get ("x_mode"), 0.0f);
}
