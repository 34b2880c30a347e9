/*
 * Tests the setters that write settings records into a module's parameter tree. Each apply
 * function takes the tree, an id prefix and a record, converts its units and writes each value.
 * Fractions become percent, linear gains become dB floored at -36, tap counts become choice
 * indices and damping frequencies become log positions. The parameter's own range and step then
 * decide what is stored. A ModuleHarness supplies a tree that holds one module's layout under a
 * prefix. expectStored compares against the snapped plain value, so rounding to a step does not
 * fail a check.
 */
#include <gtest/gtest.h>

#include "chains/ChainModuleSettings.h"
#include "dsp/ChorusEnsemble.h"
#include "dsp/DrumBuss.h"
#include "dsp/EQEight.h"
#include "dsp/MultibandDynamics.h"
#include "dsp/Overdrive.h"
#include "dsp/Saturator.h"
#include "support/ModuleHarness.h"
#include "support/SnappedValue.h"

#include <cmath>

using qfn::ChorusSettings;
using qfn::DrumBussSettings;
using qfn::EqSettings;
using qfn::MultibandBandSettings;
using qfn::MultibandSettings;
using qfn::SaturatorSettings;
using qfn::applyChorusSettings;
using qfn::applyDrumBussSettings;
using qfn::applyEqSettings;
using qfn::applyMultibandSettings;
using qfn::applyOverdriveSettings;
using qfn::applySaturatorSettings;
using qfn::saturatorCurveIndex;

namespace
{
using qfn::test::ModuleHarness;

/** Expects the stored value of id to be what the parameter keeps of plainValue (its step applied). */
void expectStored (ModuleHarness& harness, const juce::String& id, float plainValue)
{
    // snappedPlain gives NaN for an id the tree lacks, so a wrong id fails here instead of passing
    // a comparison silently.
    const auto expected = qfn::test::snappedPlain (harness.getState(), id, plainValue);
    ASSERT_FALSE (std::isnan (expected)) << id << " is not in the tree";
    EXPECT_FLOAT_EQ (harness.get (id), expected) << id << " written from " << plainValue;
}

ChorusSettings plainChorus()
{
    //       mode rate  amount feedback fbInvert delayMs taps hp    hpFreq width warmth output dryWet
    return { 1,   2.5f, 0.4f,  0.25f,   true,    7.0f,   2,   true, 300.0f, 0.8f, 0.6f, 1.0f, 0.3f };
}

// The baseline drum buss record. A dampHz of 20000 lies above the 18 kHz end, so it maps to
// damping 0, and transients of -0.5 maps to -50.
DrumBussSettings plainDrumBuss()
{
    //       comp  drive distType crunch dampHz    transients boomFreq boom  decay boomAudition trim  output dryWet distortionMode
    return { true, 0.4f, 2,       0.3f,  20000.0f, -0.5f,     80.0f,   0.2f, 0.7f, true,        1.0f, 1.0f,  0.6f,  1 };
}

// The baseline saturator record, with only the drive passed in. A dryWet of 0.787402 is expected
// to be stored as 78.7402 percent.
SaturatorSettings plainSaturator (float driveDb)
{
    //       drive    curve colorOn colorFreq colorWidth outputDb dryWet
    return { driveDb, 1,    true,   999.9999f, 0.3f,     -9.0f,   0.787402f };
}
} // namespace

TEST (GainToDecibelsFloored, ConvertsLinearGainAndNeverGoesBelowMinus36)
{
    struct Case { float gain, expectedDb; };
    // 20·log10(0.5) ≈ -6.0206, and 0.0158489 is about 10^(-36/20), which sits right on the floor.
    // Zero, negative and NaN gains all give -36.
    for (const auto c : { Case { 1.0f, 0.0f }, Case { 0.5f, -6.0206f }, Case { 2.0f, 6.0206f },
                          Case { 0.58047f, -4.7244f }, Case { 0.0158489f, -36.0f }, // exactly the floor
                          Case { 0.001f, -36.0f }, Case { 0.0f, -36.0f }, Case { -1.0f, -36.0f },
                          Case { std::nanf (""), -36.0f } })
        EXPECT_NEAR (qfn::gainToDecibelsFloored (c.gain), c.expectedDb, 1.0e-4f) << "gain " << c.gain;
}

TEST (ApplyEqSettings, WritesEveryBandScaledAndTheGlobalFields)
{
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addEQEightParameters (layout, "e_"); });

    EqSettings settings {};
    for (int n = 0; n < 8; ++n)
        settings.bands[(size_t) n] = { n % 2 == 0, n % 8, 100.0f * (float) (n + 1), -1.0f * (float) n, 0.5f + 0.25f * (float) n };
    // The scaled value, -5.0826 × 0.787402 ≈ -4.0021, is not on a 0.01 dB step, so this band
    // checks the rounding.
    settings.bands[3].gainDb = -5.0826f;
    settings.mode = 1;
    settings.outGain = -2.5f;
    // gainScale multiplies every band gain but not outGain, which is expected back unscaled at
    // -2.5.
    settings.gainScale = 0.787402f;
    settings.adaptiveQ = true;

    applyEqSettings (harness.getState(), "e_", settings);

    for (int n = 1; n <= 8; ++n)
    {
        const auto& band = settings.bands[(size_t) (n - 1)];
        // Parameter ids number the bands 1 to 8, while the record's array is indexed 0 to 7.
        const auto bandPrefix = "e_band" + juce::String (n) + "_";
        expectStored (harness, bandPrefix + "on", band.on ? 1.0f : 0.0f);
        expectStored (harness, bandPrefix + "type", (float) band.type);
        expectStored (harness, bandPrefix + "freq", band.freq);
        expectStored (harness, bandPrefix + "gain", band.gainDb * 0.787402f);
        expectStored (harness, bandPrefix + "q", band.q);
    }
    EXPECT_NEAR (harness.get ("e_band4_gain"), -4.0021f, 0.005f); // -5.0826 dB x 0.787402, on a 0.01 dB step
    expectStored (harness, "e_mode", 1.0f);
    expectStored (harness, "e_outGain", -2.5f);
    expectStored (harness, "e_adaptiveQ", 1.0f);
}

TEST (ApplyEqSettings, SkipsIdsTheTreeLacksAndStillWritesTheRest)
{
    // Only two of the record's 43 parameters exist: the others are skipped without stopping the setter.
    ModuleHarness harness ([] (auto& layout)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "e_band8_gain", 1 }, "Gain",
                                                                 juce::NormalisableRange<float> { -15.0f, 15.0f, 0.01f }, 0.0f),
                    std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "e_adaptiveQ", 1 }, "Adaptive Q", false));
    });

    EqSettings settings {};
    settings.bands[7].gainDb = 4.0f;
    settings.gainScale = 0.5f;
    settings.adaptiveQ = true;
    applyEqSettings (harness.getState(), "e_", settings);

    // 4 dB scaled by 0.5 gives 2. The missing ids did not stop the write.
    EXPECT_FLOAT_EQ (harness.get ("e_band8_gain"), 2.0f);
    EXPECT_FLOAT_EQ (harness.get ("e_adaptiveQ"), 1.0f);
}

TEST (ApplyChorusSettings, ConvertsFractionsGainDelayAndTapCount)
{
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addChorusEnsembleParameters (layout, "c_"); });
    auto& tree = harness.getState();

    applyChorusSettings (tree, "c_", plainChorus());
    expectStored (harness, "c_mode", 1.0f);
    expectStored (harness, "c_rate", 2.5f);
    expectStored (harness, "c_amount", 40.0f);
    expectStored (harness, "c_feedback", 25.0f);
    expectStored (harness, "c_fbInvert", 1.0f);
    expectStored (harness, "c_delayMs", 7.0f);
    // A record tap count of 2 becomes choice index 1.
    expectStored (harness, "c_tapCount", 1.0f);
    expectStored (harness, "c_hpEnable", 1.0f);
    expectStored (harness, "c_hpFreq", 300.0f);
    expectStored (harness, "c_width", 80.0f);
    expectStored (harness, "c_warmth", 60.0f);
    expectStored (harness, "c_output", 0.0f);
    expectStored (harness, "c_dryWet", 30.0f);

    struct TapCase { int taps; float index; };
    // Counts of 1 or less (1, 0, -3) give index 0, and counts of 2 or more (2, 5) give index 1.
    for (const auto c : { TapCase { 1, 0.0f }, TapCase { 2, 1.0f }, TapCase { 0, 0.0f }, TapCase { 5, 1.0f }, TapCase { -3, 0.0f } })
    {
        auto settings = plainChorus();
        settings.tapCount = c.taps;
        applyChorusSettings (tree, "c_", settings);
        EXPECT_FLOAT_EQ (harness.get ("c_tapCount"), c.index) << c.taps << " taps";
    }

    struct GainCase { float gain, outputDb; };
    // A gain of 2 gives +6.0206 dB. Gains of 0 and -0.5 floor to -36 dB, which the module range
    // then raises to -24.
    for (const auto c : { GainCase { 1.0f, 0.0f }, GainCase { 2.0f, 6.0206f }, GainCase { 0.0f, -24.0f },
                          GainCase { -0.5f, -24.0f } }) // -36 dB, then held by the module's -24 dB range end
    {
        auto settings = plainChorus();
        settings.outputGain = c.gain;
        applyChorusSettings (tree, "c_", settings);
        expectStored (harness, "c_output", c.outputDb);
    }

    auto noDelay = plainChorus();
    noDelay.delayMs = 0.0f;
    applyChorusSettings (tree, "c_", noDelay);
    // A zero delay is not stored as 0 ms but as 1.
    EXPECT_FLOAT_EQ (harness.get ("c_delayMs"), 1.0f);
}

TEST (ApplyDrumBussSettings, ConvertsFractionsDampingAndGains)
{
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addDrumBussParameters (layout, "d_"); });
    auto& tree = harness.getState();

    // The extra argument is a dB offset added to the output only. Here it is 6, so an output gain
    // of 1 ends at 6 dB.
    applyDrumBussSettings (tree, "d_", plainDrumBuss(), 6.0f);
    expectStored (harness, "d_trim", 0.0f);
    expectStored (harness, "d_comp", 1.0f);
    expectStored (harness, "d_drive", 40.0f);
    expectStored (harness, "d_distType", 2.0f);
    expectStored (harness, "d_distortionMode", 1.0f);
    expectStored (harness, "d_crunch", 30.0f);
    expectStored (harness, "d_damp", 0.0f);
    expectStored (harness, "d_transients", -50.0f);
    expectStored (harness, "d_boom", 20.0f);
    expectStored (harness, "d_freq", 80.0f);
    expectStored (harness, "d_decay", 70.0f);
    expectStored (harness, "d_boomAudition", 1.0f);
    expectStored (harness, "d_dryWet", 60.0f);
    expectStored (harness, "d_output", 6.0f); // 0 dB from a gain of 1, plus the 6 dB offset

    // Damping corner on a log scale between 18 kHz (0) and 250 Hz (100).
    struct DampCase { float hz, position; };
    // The geometric mean √(250 × 18000) ≈ 2121 Hz lies halfway on the log scale, so it maps to 50.
    // Corners above 18 kHz or below 250 Hz are held at 0 and 100.
    for (const auto c : { DampCase { 20000.0f, 0.0f }, DampCase { 18000.0f, 0.0f }, DampCase { 250.0f, 100.0f },
                          DampCase { 100.0f, 100.0f }, DampCase { std::sqrt (250.0f * 18000.0f), 50.0f } })
    {
        auto settings = plainDrumBuss();
        settings.dampHz = c.hz;
        applyDrumBussSettings (tree, "d_", settings, 0.0f);
        EXPECT_NEAR (harness.get ("d_damp"), c.position, 1.0e-3f) << c.hz << " Hz";
    }

    struct GainCase { float trim, output, offsetDb, trimDb, outputDb; };
    // Case 1: trim 0.5 is about -6 dB and output 0 floors to -36, plus 6 gives -30. Case 2: trim
    // 0.001 is -60 dB and floors to -36, and output -1 also floors to -36. Case 3: trim 2 is +6
    // dB, held at 0, and output 2 is 6 + 6 = 12.
    for (const auto c : { GainCase { 0.5f, 0.0f, 6.0f, -6.0f, -30.0f }, // a gain of 0 is -36 dB before the offset
                          GainCase { 0.001f, -1.0f, 0.0f, -36.0f, -36.0f },
                          GainCase { 2.0f, 2.0f, 6.0f, 0.0f, 12.0f } }) // trim above 0 dB and output above 12 dB end at the range
    {
        auto settings = plainDrumBuss();
        settings.trimGain = c.trim;
        settings.outputGain = c.output;
        applyDrumBussSettings (tree, "d_", settings, c.offsetDb);
        expectStored (harness, "d_trim", c.trimDb);
        expectStored (harness, "d_output", c.outputDb);
    }

    auto overdriven = plainDrumBuss();
    // A drive of 1.5 would be 150 percent, so it is held at 100.
    overdriven.drive = 1.5f;
    applyDrumBussSettings (tree, "d_", overdriven, 0.0f);
    EXPECT_FLOAT_EQ (harness.get ("d_drive"), 100.0f);
}

TEST (ApplyOverdriveSettings, WritesTheFixedValues)
{
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addOverdriveParameters (layout, "o_"); });
    // Takes no record: the stored values are the same on every call.
    applyOverdriveSettings (harness.getState(), "o_");

    expectStored (harness, "o_drive", 9.523809f);
    expectStored (harness, "o_tone", 50.0f);
    expectStored (harness, "o_dynamics", 0.0f);
    expectStored (harness, "o_bpFreq", 1063.0449f);
    expectStored (harness, "o_bpBw", 9.0f);
    expectStored (harness, "o_dryWet", 7.874016f);
}

TEST (ApplyMultibandSettings, LimitsTimeClearsSideChainAndWritesTheThreeBands)
{
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addMultibandDynamicsParameters (layout, "m_"); });
    auto& tree = harness.getState();
    // The side chain is switched on first, so the later check shows that the setter turns it off.
    ASSERT_TRUE (harness.set ("m_scEnable", 1.0f));

    const MultibandBandSettings low { -41.0f, 4.17f, -33.5f, 66.7f, 47.85f, 282.3f, 5.2f, 10.3f };
    const MultibandBandSettings mid { -42.0f, 2.0f, -30.2f, 3.5f, 22.36f, 150.0f, 4.0f, 5.7f };
    const MultibandBandSettings high { -40.5f, 1.5f, -35.5f, 1000.0f, 13.47f, 131.9f, 3.0f, -2.0f };
    MultibandSettings settings { 200.0f, 2000.0f, 78.7f, 5.0f, -6.857f, true, false, low, mid, high };
    applyMultibandSettings (tree, "m_", settings);

    expectStored (harness, "m_crossLow", 200.0f);
    expectStored (harness, "m_crossHigh", 2000.0f);
    expectStored (harness, "m_amount", 78.7f);
    // The record's time of 5 is raised to 10. The last check shows that 2000 is lowered to 1000.
    expectStored (harness, "m_time", 10.0f);
    expectStored (harness, "m_output", -6.857f);
    expectStored (harness, "m_detection", 1.0f);
    expectStored (harness, "m_softKnee", 0.0f);
    EXPECT_FLOAT_EQ (harness.get ("m_scEnable"), 0.0f);

    struct BandCase { const char* prefix; const MultibandBandSettings& band; };
    for (const auto& c : { BandCase { "m_low_", low }, BandCase { "m_mid_", mid }, BandCase { "m_high_", high } })
    {
        const juce::String p (c.prefix);
        expectStored (harness, p + "belowThr", c.band.belowThr);
        expectStored (harness, p + "belowRatio", c.band.belowRatio);
        expectStored (harness, p + "aboveThr", c.band.aboveThr);
        expectStored (harness, p + "aboveRatio", c.band.aboveRatio);
        expectStored (harness, p + "attack", c.band.attack);
        expectStored (harness, p + "release", c.band.release);
        expectStored (harness, p + "inputDb", c.band.inputDb);
        expectStored (harness, p + "outputDb", c.band.outputDb);
    }

    settings.time = 2000.0f;
    applyMultibandSettings (tree, "m_", settings);
    EXPECT_FLOAT_EQ (harness.get ("m_time"), 1000.0f);
}

TEST (ApplySaturatorSettings, LimitsDriveAndHoldsOnlyTheExactGentlePrefixToSixDb)
{
    ModuleHarness harness ([] (auto& layout)
    {
        // Adds the gentle prefix, an upper-case copy and a longer id that begins with it, to check
        // that only the exact, case-sensitive prefix is held.
        for (auto* prefix : { "r1_sat0_", "r1_sat1_", "R1_SAT1_", "r1_sat1_x_" })
            qfn::dsp::addSaturatorParameters (layout, prefix);
    });
    auto& tree = harness.getState();

    struct Case { const char* prefix; float driveDb, expected; };
    // Only "r1_sat1_" caps drive at 6 dB, and 4.5 dB passes under it unchanged. Other prefixes
    // keep 10.04. The drive range ends clamp -3 to 0 and 40 to 36.
    for (const auto c : { Case { "r1_sat0_", 10.04f, 10.04f }, Case { "r1_sat1_", 10.04f, 6.0f },
                          Case { "r1_sat1_", 4.5f, 4.5f }, Case { "R1_SAT1_", 10.04f, 10.04f },
                          Case { "r1_sat1_x_", 10.04f, 10.04f }, Case { "r1_sat0_", -3.0f, 0.0f },
                          Case { "r1_sat0_", 40.0f, 36.0f }, Case { "r1_sat1_", 40.0f, 6.0f } })
    {
        applySaturatorSettings (tree, c.prefix, plainSaturator (c.driveDb));
        EXPECT_FLOAT_EQ (harness.get (juce::String (c.prefix) + "drive"), c.expected) << c.prefix << " " << c.driveDb;
    }

    expectStored (harness, "r1_sat0_colorOn", 1.0f);
    expectStored (harness, "r1_sat0_colorFreq", 999.9999f);
    expectStored (harness, "r1_sat0_colorWidth", 0.3f);
    expectStored (harness, "r1_sat0_output", -9.0f);
    expectStored (harness, "r1_sat0_dryWet", 78.7402f);

    for (const auto outputDb : { -40.0f, 30.0f })
    {
        auto settings = plainSaturator (3.0f);
        settings.outputDb = outputDb;
        applySaturatorSettings (tree, "r1_sat0_", settings);
        // An output of -40 dB is held at -36 and 30 dB at 24.
        EXPECT_FLOAT_EQ (harness.get ("r1_sat0_output"), outputDb < 0.0f ? -36.0f : 24.0f);
    }
}

TEST (ApplySaturatorSettings, MapsRecordCurveCodesToTheModuleChoice)
{
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addSaturatorParameters (layout, "s_"); });

    struct Case { int code, index; };
    // Record codes 0 and 1 keep their index, code 2 becomes 7, and codes 3 to 7 shift down by one
    // to 2 to 6. The out-of-range codes -1 and 9 end at 0 and 6.
    for (const auto c : { Case { 0, 0 }, Case { 1, 1 }, Case { 2, 7 }, Case { 3, 2 }, Case { 4, 3 }, Case { 5, 4 },
                          Case { 6, 5 }, Case { 7, 6 }, Case { -1, 0 }, Case { 9, 6 } })
    {
        auto settings = plainSaturator (3.0f);
        settings.curve = c.code;
        applySaturatorSettings (harness.getState(), "s_", settings);
        EXPECT_FLOAT_EQ (harness.get ("s_curve"), (float) c.index) << "record code " << c.code;
    }

    auto* curve = dynamic_cast<juce::AudioParameterChoice*> (harness.getState().getParameter ("s_curve"));
    ASSERT_NE (curve, nullptr);
    // Confirms by name that the index for record code 2 is the "Bass Shaper" choice.
    EXPECT_EQ (curve->choices[saturatorCurveIndex (2)], "Bass Shaper");
}
