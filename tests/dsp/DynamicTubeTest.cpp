/*
 * Tests the dynamic tube stage in three areas. First, its per-sample shaping is checked against a
 * double-precision reference built from curve values. Second, the environment override record is
 * parsed, and its effect on model B is checked. Third, the block path is checked: silence, tone
 * tilt, dry/wet, fallbacks, odd buffers without allocation, pinned sound fingerprints, and a
 * bit-exact rebuild of the per-sample chain. The fixture binds each tube to a parameter harness
 * under the "dt_" prefix and prepares it at 48 kHz stereo. Tests then write parameters through the
 * harness before calling updateParameters() or process(). Override records come from a map through
 * parsed(), or, in one test, from the real environment inside a child process.
 */
#include <gtest/gtest.h>

#include "dsp/DynamicTube.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/Signals.h"
#include "support/SoundFingerprint.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using qfn::dsp::DynamicTube;
using qfn::dsp::TubeOverrides;

namespace
{
// Every prepared tube runs at this rate, so the glide length in samples (rampSteps) and the tone
// and filter figures below follow from 48000.
constexpr double dynamicTubeFs = 48000.0;
constexpr int dynamicTubeBlockSize = 256;
constexpr int rampSteps = 960; // floor (0.02 * 48000)

/** The seven curve values at one bias position. */
struct StageValues
{
    // Field order matches the use in referenceStage and the brace lists below. offset plus asym
    // sets the rest point, k scales the tanh, hardMix and dryBlend are 0..1 mixes, makeupDb is in
    // dB, and driveGain is the input gain at full drive.
    double offset, k, asym, hardMix, makeupDb, dryBlend, driveGain;
};

// Reference tube stage in double: tanh and half-wave stages minus their rest response, dry share, make-up.
double referenceStage (const StageValues& s, double x, double d)
{
    // u is the rest point the input swings around. h scales the input by a gain that moves
    // linearly from 1 at d = 0 to driveGain at d = 1. With driveGain 1.35 and d = 0.5, h = x *
    // 1.175.
    const auto u = s.asym + s.offset, h = x * (1.0 + (s.driveGain - 1.0) * d);
    // Subtracting the rest response tanh(k u) makes the soft stage exactly 0 when h is 0, whatever
    // the bias; the silence test relies on this.
    const auto soft = std::tanh (s.k * (u + h)) - std::tanh (s.k * u);
    // The half-wave stage is measured from its rest value too, so it also gives 0 for h = 0. For u
    // = 0.2 and h = -0.5 it gives 0 - 0.2 = -0.2.
    const auto hard = std::max (u + h, 0.0) - std::max (u, 0.0);
    // hardMix cross-fades the two stages, dryBlend mixes in the scaled input h itself, and
    // makeupDb becomes a linear factor. For example, -6.5 dB gives 10^(-0.325), about 0.473.
    return ((soft * (1.0 - s.hardMix) + hard * s.hardMix) * (1.0 - s.dryBlend) + h * s.dryBlend)
         * std::pow (10.0, 0.05 * s.makeupDb);
}

// Curve values at the table points used below.
constexpr StageValues modelAFirst { 0.0, 3.68633389, -0.00651099999, 0.790338993, -3.5059011, 0.00984400045, 1.26798296 };
// Apart from offset and k, these equal the override record's defaults checked further down (asym,
// hardMix, make-up, dry blend and drive gain). That is why the override tests start from this
// point and change only offset and k.
constexpr StageValues modelBLast { 0.15, 5.5, 0.05, 0.05, -6.5, 0.04, 1.35 };
constexpr StageValues modelCLast { 1.43773699, 2.35756612, 0.266705006, 0.0, -8.13109493, 0.0, 2.86434293 };
constexpr StageValues modelBMiddle { 0.545032978, 1.01321197, 0.276627988, 0.251994014, -6.09257698, 0.372745991, 1.37094402 };

// The reference drive used for the model-B checks.
constexpr float probeInput = 0.25f, probeDrive = 0.5f;

// Each test gets a fresh harness and a tube that is bound and prepared before the test body runs.
class DynamicTubeTest : public ::testing::Test
{
protected:
    // Binding comes before prepare, so the prepared tube already reads the harness parameters.
    void SetUp() override { bindAndPrepare (tube); }

    void bindAndPrepare (DynamicTube& target)
    {
        // Connects the tube to the harness parameters named with the "dt_" prefix, for example
        // "dt_drive" and "dt_tubeModel".
        qfn::dsp::bindDynamicTube (target, harness.getState(), "dt_");
        // Process spec: sample rate, largest block size, and two channels.
        target.prepare ({ dynamicTubeFs, (juce::uint32) dynamicTubeBlockSize, 2 });
    }

    // Feeds the buffer through process() in consecutive slices of at most chunk samples. The final
    // slice may be shorter; 3000 samples in chunks of 250 give twelve full slices.
    void run (DynamicTube& target, juce::AudioBuffer<float>& buffer, int chunk = dynamicTubeBlockSize)
    {
        // Each slice refers to the buffer's own channel memory from start on, so processing writes
        // straight into the caller's buffer.
        for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            target.process (slice);
        }
    }

    // Writes the model choice and applies it through updateParameters(), then checks the tube
    // reports it. A failed ASSERT only returns from this helper.
    void selectModel (DynamicTube& target, int model)
    {
        harness.set ("dt_tubeModel", (float) model);
        target.updateParameters();
        // Confirms the parameter reached the tube before any shape check depends on the chosen
        // curve table.
        ASSERT_EQ (target.getTubeModel(), model);
    }

    // Builds a parameter layout that holds only the dynamic tube's parameters under "dt_".
    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addDynamicTubeParameters (layout, "dt_"); } };
    // The default record is not enabled, so this tube always uses the plain curve tables. It
    // serves as the baseline for override comparisons.
    DynamicTube tube { TubeOverrides {} };
};

// Turns a map into the lookup parseTubeOverrides expects. Unset names give nullptr, and set ones
// give a pointer into the map, which outlives the call.
TubeOverrides parsed (const std::map<std::string, std::string>& environment)
{
    return qfn::dsp::parseTubeOverrides ([&environment] (const char* name) -> const char*
    {
        const auto found = environment.find (name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
}
} // namespace

// shapeSample must match the double reference within 2e-6 at exact table points, for three drives
// and three inputs. Positions outside 0..1 must give the nearest end point.
TEST_F (DynamicTubeTest, CurveTablesGiveTheStageAtTheirPointsForEveryDrive)
{
    struct Case
    {
        int model;
        float position;
        StageValues values;
    };
    // Positions -0.3 and 1.7 check the clamping; position 0.5 of model B lands exactly on its
    // middle point.
    const Case cases[] = {
        { 0, 0.0f, modelAFirst },
        { 0, -0.3f, modelAFirst },  // below 0: the first point
        { 1, 1.0f, modelBLast },
        { 1, 1.7f, modelBLast },    // above 1: the last point
        { 1, 0.5f, modelBMiddle },
        { 2, 1.0f, modelCLast },
    };
    for (const auto& c : cases)
    {
        selectModel (tube, c.model);
        for (const auto drive : { 0.0f, 0.37f, 1.0f })     // drive 0: h = x; drive 1: h = x * driveGain
            for (const auto x : { 0.3f, -0.8f, 0.02f })
                EXPECT_NEAR (tube.shapeSample (x, c.position, drive), referenceStage (c.values, x, drive), 2.0e-6)
                    << "model " << c.model << " position " << c.position << " drive " << drive << " x " << x;
    }
}

// Each curve between two points must be the straight-line blend of its neighbours, not an
// interpolation of the shaped output.
TEST_F (DynamicTubeTest, PositionsBetweenPointsInterpolateEachCurveLinearly)
{
    // Model C halfway between 0.25 and 0.5 (position 0.375): every curve value is the mean of its two points.
    const StageValues halfway { (0.327618003 + 0.651251018) / 2, (0.766080976 + 0.674129009) / 2,
                                (0.119365998 + 0.110145003) / 2, (0.00191300001 + 0.000303999986) / 2,
                                (-5.056674 + -4.81183004) / 2, (0.000356000004 + 0.00150100002) / 2,
                                (1.84086299 + 1.84070301) / 2 };
    // Model C is the one whose 0.25 and 0.5 points the halfway values are built from.
    selectModel (tube, 2);
    for (const auto x : { 0.5f, -0.1f })
        EXPECT_NEAR (tube.shapeSample (x, 0.375f, 0.6f), referenceStage (halfway, x, 0.6), 2.0e-6);
}

// The rest response is subtracted, so a zero input must give an exact zero output for any model,
// bias, drive, envelope depth and tone setting.
TEST_F (DynamicTubeTest, SilenceStaysSilentForEveryModelBiasAndDrive)
{
    for (int model = 0; model < 3; ++model)
        for (const auto bias : { 0.0f, 40.0f, 100.0f })
            for (const auto drive : { 0.0f, 1.0f })
            {
                harness.set ("dt_tubeModel", (float) model);
                harness.set ("dt_bias", bias);
                harness.set ("dt_drive", drive);
                harness.set ("dt_envelope", -60.0f);
                harness.set ("dt_tone", 0.8f);
                // Clears the blocker, follower and filter states from the previous combination, so
                // each run starts from rest.
                tube.reset();
                juce::AudioBuffer<float> buffer (2, 2048);
                buffer.clear();
                run (tube, buffer);
                // Exact equality, not a tolerance: any leftover DC from the bias would show up
                // here.
                EXPECT_EQ (qfn::test::peak (buffer), 0.0f) << "model " << model << " bias " << bias << " drive " << drive;
            }
}

// The enable flag counts only when its leading integer is nonzero, so "3xyz" enables and "0.9",
// "+0" and " -0" do not. A disabled record must not look up any other variable.
TEST (DynamicTubeOverrides, EnableFlagTakesTheLeadingIntegerAndDisabledRecordReadsNothingElse)
{
    const std::pair<const char*, bool> cases[] = {
        { "1", true }, { " 2", true }, { "-1", true }, { "007", true }, { "3xyz", true },
        { "0", false }, { "no", false }, { "", false }, { "0.9", false }, { "+0", false }, { " -0", false },
    };
    for (const auto& [text, enabled] : cases)
    {
        std::vector<std::string> asked;
        const auto record = qfn::dsp::parseTubeOverrides ([&] (const char* name) -> const char*
        {
            asked.emplace_back (name);
            // Every other name answers "9". A lookup made after a disabled flag would therefore
            // show either as a second entry in asked or as a nonzero field.
            return std::string (name) == "QFN_DT_B_OVERRIDE" ? text : "9";
        });
        EXPECT_EQ (record.enabled, enabled) << '"' << text << '"';
        if (! enabled)
        {
            // Exactly one lookup, the enable flag itself.
            EXPECT_EQ (asked.size(), 1u) << '"' << text << '"';
            EXPECT_EQ (record.biasOff, 0.0f);
            EXPECT_EQ (record.driveGain, 0.0f);
        }
    }
    // An empty environment answers nullptr for the flag, which must count as disabled.
    EXPECT_FALSE (parsed ({}).enabled);
}

// Each value takes the leading decimal number of its text, and text with no number gives 0.
// Results that are infinite or not a number keep the default of 0.78; underflow such as "1e-999"
// gives 0, while "1e39" overflows float and keeps the default.
TEST (DynamicTubeOverrides, ValuesParseTheLeadingDecimalAndNonFiniteKeepsTheDefault)
{
    const std::pair<const char*, float> cases[] = {
        { "0.5", 0.5f },     { " -2.5e1", -25.0f }, { "3abc", 3.0f },     { "abc", 0.0f },   { ".25", 0.25f },
        { "5.", 5.0f },      { "1e", 1.0f },        { "1e+", 1.0f },      { "+.5e-1", 0.05f }, { "\t7", 7.0f },
        { "0,5", 0.0f },     { "1e-999", 0.0f },    { "", 0.0f },
        { "inf", 0.78f },    { "-Infinity", 0.78f }, { "NaN", 0.78f },   { "1e999", 0.78f }, { "1e39", 0.78f },
        { "123456789012345678901234567890123456789012345678901234567890", 0.78f }, // beyond float: infinite
    };
    // Only the bias offset variable is set beside the switch, so each case exercises the one
    // field.
    for (const auto& [text, expected] : cases)
        EXPECT_FLOAT_EQ (parsed ({ { "QFN_DT_B_OVERRIDE", "1" }, { "QFN_DT_B_BIAS_OFF", text } }).biasOff, expected)
            << '"' << text << '"';
}

// With only the switch set, every field must take its default. Each variable must then reach its
// own field and no other.
TEST (DynamicTubeOverrides, UnsetValuesTakeTheirDefaultsAndEachVariableReachesItsField)
{
    const auto defaults = parsed ({ { "QFN_DT_B_OVERRIDE", "1" } });
    EXPECT_TRUE (defaults.enabled);
    EXPECT_FLOAT_EQ (defaults.biasOff, 0.78f);
    EXPECT_FLOAT_EQ (defaults.shapeK, 4.2f);
    EXPECT_FLOAT_EQ (defaults.shapeAsym, 0.05f);
    EXPECT_FLOAT_EQ (defaults.hardMix, 0.05f);
    EXPECT_FLOAT_EQ (defaults.makeupDb, -6.5f);
    EXPECT_FLOAT_EQ (defaults.dryBlend, 0.04f);
    EXPECT_FLOAT_EQ (defaults.driveGain, 1.35f);

    // The seven variables get the distinct values 0.1 to 0.7, so two swapped fields would fail the
    // loop below.
    const auto all = parsed ({ { "QFN_DT_B_OVERRIDE", "1" }, { "QFN_DT_B_BIAS_OFF", "0.1" }, { "QFN_DT_B_SHAPE_K", "0.2" },
                               { "QFN_DT_B_SHAPE_ASYM", "0.3" }, { "QFN_DT_B_HARD_MIX", "0.4" }, { "QFN_DT_B_MAKEUP_DB", "0.5" },
                               { "QFN_DT_B_DRY_BLEND", "0.6" }, { "QFN_DT_B_DRIVE_GAIN", "0.7" } });
    const float fields[] = { all.biasOff, all.shapeK, all.shapeAsym, all.hardMix, all.makeupDb, all.dryBlend, all.driveGain };
    // The order of fields matches the order of the variables above: field i expects 0.1 * (i + 1).
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ (fields[i], 0.1f * (float) (i + 1)) << "field " << i;
}

TEST_F (DynamicTubeTest, ModelBOverridesReplaceItsTopEndOneVariableAtATime)
{
    // With the record enabled, every curve at full bias equals its override; unset variables take their
    // defaults, of which only bias offset (0.78) and shape (4.2) differ from the table's last point.
    struct Case
    {
        const char* variable;
        const char* value;
        StageValues expectedAtTop;
    };
    // Starts from the table's last point and replaces the two values whose defaults differ from
    // it.
    auto withDefaults = modelBLast;
    withDefaults.offset = 0.78;
    withDefaults.k = 4.2;
    // Copies the defaults and replaces one field through a pointer to member, so each case states
    // only what its variable changes.
    const auto changed = [withDefaults] (double StageValues::*field, double value)
    {
        auto values = withDefaults;
        values.*field = value;
        return values;
    };
    // The first case sets no variable and checks the defaults alone.
    const Case cases[] = {
        { nullptr, nullptr, withDefaults },
        { "QFN_DT_B_BIAS_OFF", "0.4", changed (&StageValues::offset, 0.4) },
        { "QFN_DT_B_SHAPE_K", "2.5", changed (&StageValues::k, 2.5) },
        { "QFN_DT_B_SHAPE_ASYM", "-0.2", changed (&StageValues::asym, -0.2) },
        { "QFN_DT_B_HARD_MIX", "0.6", changed (&StageValues::hardMix, 0.6) },
        { "QFN_DT_B_MAKEUP_DB", "-2", changed (&StageValues::makeupDb, -2.0) },
        { "QFN_DT_B_DRY_BLEND", "0.3", changed (&StageValues::dryBlend, 0.3) },
        { "QFN_DT_B_DRIVE_GAIN", "2.2", changed (&StageValues::driveGain, 2.2) },
    };

    for (const auto& c : cases)
    {
        // The switch is set in every case, since values without it do nothing.
        std::map<std::string, std::string> environment { { "QFN_DT_B_OVERRIDE", "1" } };
        if (c.variable != nullptr)
            environment[c.variable] = c.value;
        // A tube built from this record, bound and prepared like the fixture's own.
        DynamicTube overridden { parsed (environment) };
        bindAndPrepare (overridden);
        selectModel (overridden, 1);
        const auto name = c.variable != nullptr ? c.variable : "(none)";
        // At full bias the stage must equal the reference built from the override values.
        EXPECT_NEAR (overridden.shapeSample (probeInput, 1.0f, probeDrive), referenceStage (c.expectedAtTop, probeInput, probeDrive), 2.0e-6) << name;

        // Halfway, each curve has moved half of the way from its table value: at position 0.5 the table's
        // middle point plus half the difference between the override and the last point.
        StageValues middle = modelBMiddle;
        // For the bias offset case: 0.545033 + 0.5 * (0.4 - 0.15) = 0.670033.
        middle.offset += 0.5 * (c.expectedAtTop.offset - modelBLast.offset);
        middle.k += 0.5 * (c.expectedAtTop.k - modelBLast.k);
        middle.asym += 0.5 * (c.expectedAtTop.asym - modelBLast.asym);
        middle.hardMix += 0.5 * (c.expectedAtTop.hardMix - modelBLast.hardMix);
        middle.makeupDb += 0.5 * (c.expectedAtTop.makeupDb - modelBLast.makeupDb);
        middle.dryBlend += 0.5 * (c.expectedAtTop.dryBlend - modelBLast.dryBlend);
        middle.driveGain += 0.5 * (c.expectedAtTop.driveGain - modelBLast.driveGain);
        EXPECT_NEAR (overridden.shapeSample (probeInput, 0.5f, probeDrive), referenceStage (middle, probeInput, probeDrive), 2.0e-6) << name;

        // Below 0 there is no correction, and the other models ignore the record.
        selectModel (tube, 1);
        // At a negative position both tubes must agree bit for bit, so the override must not reach
        // below 0.
        EXPECT_EQ (overridden.shapeSample (probeInput, -0.5f, probeDrive), tube.shapeSample (probeInput, -0.5f, probeDrive)) << name;
        // Models 0 and 2 must ignore the record entirely, even at full bias.
        for (const auto model : { 0, 2 })
        {
            selectModel (overridden, model);
            selectModel (tube, model);
            EXPECT_EQ (overridden.shapeSample (probeInput, 1.0f, probeDrive), tube.shapeSample (probeInput, 1.0f, probeDrive)) << name;
        }
    }
}

TEST_F (DynamicTubeTest, ModelBIsUntouchedWithoutTheEnableVariable)
{
    // Without the switch, a set bias offset must leave the model B table untouched.
    DynamicTube plain { parsed ({ { "QFN_DT_B_BIAS_OFF", "0.4" } }) }; // values without the switch do nothing
    bindAndPrepare (plain);
    selectModel (plain, 1);
    EXPECT_NEAR (plain.shapeSample (probeInput, 1.0f, probeDrive), referenceStage (modelBLast, probeInput, probeDrive), 2.0e-6);
}

TEST_F (DynamicTubeTest, ProcessReadsTheRealEnvironmentInAFreshProcess)
{
    // The record is read once per process, so the real environment is checked in a child process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Both variables are set before the child starts, so the child's environment holds them.
    qfn::test::ScopedEnvironmentVariable enable ("QFN_DT_B_OVERRIDE", std::string ("1"));
    qfn::test::ScopedEnvironmentVariable gain ("QFN_DT_B_DRIVE_GAIN", std::string ("2.2"));
    // Expected values are the defaults (offset 0.78, k 4.2) with drive gain 2.2 from the
    // environment.
    auto expected = modelBLast;
    expected.offset = 0.78;
    expected.k = 4.2;
    expected.driveGain = 2.2;
    const auto reference = referenceStage (expected, probeInput, probeDrive);

    // The default-constructed tube must pick the record up from the environment. std::_Exit ends
    // the child at once with code 0 on a match, and the empty pattern means its output is not
    // checked.
    EXPECT_EXIT (
        {
            DynamicTube fromEnvironment;
            bindAndPrepare (fromEnvironment);
            harness.set ("dt_tubeModel", 1.0f);
            fromEnvironment.updateParameters();
            const auto matches = std::abs (fromEnvironment.shapeSample (probeInput, 1.0f, probeDrive) - reference) < 2.0e-6;
            std::_Exit (matches ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

// Tone +1 must lift 10 kHz and lower 100 Hz by 12 dB each, and tone -1 must lower 10 kHz by 12 dB,
// relative to tone 0. Tone values too small to matter must leave the output bit-identical.
TEST_F (DynamicTubeTest, ToneTiltsTwelveDecibelsAroundOneKilohertzAndTinyTiltsAreLeftOut)
{
    // A small signal sees the stage as a fixed gain, so the tone shows as the ratio of two runs.
    const auto levelAt = [this] (double hz, float tone)
    {
        // Tone is set before the fresh tube is built, so it runs with that tone from its first
        // block.
        harness.set ("dt_tone", tone);
        DynamicTube fresh { TubeOverrides {} };
        bindAndPrepare (fresh);
        // Amplitude 0.001 keeps the shaper in its near-linear range, so the level difference
        // between two runs comes from the tone alone.
        auto buffer = qfn::test::sine (hz, dynamicTubeFs, 16384, 1, 0.001f);
        run (fresh, buffer);
        return qfn::test::rmsDb (buffer, 0, 8192, 8192);
    };
    // The slope from 100 Hz to 10 kHz spans 24 dB at tone 1, centred so that both ends move by 12
    // dB.
    EXPECT_NEAR (levelAt (10000.0, 1.0f) - levelAt (10000.0, 0.0f), 12.0, 0.5);
    EXPECT_NEAR (levelAt (100.0, 1.0f) - levelAt (100.0, 0.0f), -12.0, 0.5);
    EXPECT_NEAR (levelAt (10000.0, -1.0f) - levelAt (10000.0, 0.0f), -12.0, 0.5);

    // |12 x 0.004| = 0.048 dB: the shelves stay out of the path entirely.
    auto flat = qfn::test::noise (4096, 2, 5), tiny = flat;
    // The reset fixture tube at tone 0 and a freshly built tube at 0.004 must give the same
    // samples on both channels.
    harness.set ("dt_tone", 0.0f);
    tube.reset();
    run (tube, flat);
    harness.set ("dt_tone", 0.004f);
    DynamicTube other { TubeOverrides {} };
    bindAndPrepare (other);
    run (other, tiny);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (flat.getReadPointer (ch), tiny.getReadPointer (ch), 4096), -1);
}

TEST_F (DynamicTubeTest, DryWetZeroReturnsTheInputIncludingDcAfterTheGlide)
{
    // dryWet 0 with full drive. The noise run of rampSteps samples lets the dry/wet glide reach
    // its end first.
    harness.set ("dt_dryWet", 0.0f);
    harness.set ("dt_drive", 1.0f);
    auto settle = qfn::test::noise (rampSteps, 2, 3);
    run (tube, settle);

    auto buffer = qfn::test::sine (300.0, dynamicTubeFs, 2048, 2, 0.4f);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::add (buffer.getWritePointer (ch), 0.3f, 2048); // a DC offset
    // A copy taken before processing, to compare the processed buffer against sample for sample.
    const auto input = buffer;
    run (tube, buffer);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (ch), input.getReadPointer (ch), 2048), -1);
}

// A tube never bound to parameters must run on fallback values equal to the layout defaults the
// bound tube reads. Loud noise of 0.9 checks this bit for bit.
TEST_F (DynamicTubeTest, UnboundModuleUsesFallbacksEqualToTheLayoutDefaults)
{
    DynamicTube unbound { TubeOverrides {} };
    unbound.prepare ({ dynamicTubeFs, (juce::uint32) dynamicTubeBlockSize, 2 });
    auto a = qfn::test::noise (4096, 2, 8, 0.9f), b = a;
    run (unbound, a);
    run (tube, b);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (a.getReadPointer (ch), b.getReadPointer (ch), 4096), -1);
}

TEST_F (DynamicTubeTest, OddBuffersAreSafeAndProcessingDoesNotAllocate)
{
    harness.set ("dt_tone", 0.5f);
    harness.set ("dt_envelope", 80.0f);
    harness.set ("dt_drive", 0.7f);
    // Rate 0, block size 0 and zero channels are all given at once.
    tube.prepare ({ 0.0, 0, 0 }); // rate 0: runs at 44100 Hz
    // Three channels of noise at amplitude 2.0, longer than the fixture's block size.
    auto longBlock = qfn::test::noise (8 * dynamicTubeBlockSize, 3, 21, 2.0f);
    const auto third = longBlock;
    // One buffer with two channels and no samples, and one with no channels and 32 samples.
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 32);
    auto mono = qfn::test::noise (100, 1, 4);
    {
        // Counts heap allocations inside this scope. Every odd buffer must be handled without one.
        qfn::test::AllocationGuard guard;
        tube.process (empty);
        tube.process (noChannels);
        tube.process (longBlock);
        tube.process (mono);
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_TRUE (qfn::test::allFinite (longBlock));
    EXPECT_TRUE (qfn::test::allFinite (mono));
    // Channel 2 must come back exactly as it went in.
    EXPECT_EQ (qfn::test::firstDifference (longBlock.getReadPointer (2), third.getReadPointer (2), 8 * dynamicTubeBlockSize), -1);
}

TEST_F (DynamicTubeTest, SoundMatchesTheFiguresOfTheReferenceBuildAtKeySettings)
{
    // Figures taken from the build with library tanh, pow, sin and cos; the tolerance, 1e-4 of the
    // RMS (-80 dB), is far above the approximations' errors and far below any audible change.
    struct PinCase
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        qfn::test::SoundFingerprint expected;
    };
    // Each case sets only the parameters that differ from the baseline written in the loop below.
    const std::vector<PinCase> cases {
        { "model A driven", { { "dt_tubeModel", 0.0f }, { "dt_drive", 0.8f }, { "dt_bias", 30.0f } },
          { { 0.205077628, 0.187392953 }, { 0.0730866997, -0.0118736932 } } },
        { "model B, envelope and tone", { { "dt_tubeModel", 1.0f }, { "dt_drive", 0.5f }, { "dt_bias", 60.0f },
                                          { "dt_envelope", 70.0f }, { "dt_tone", 0.4f }, { "dt_dryWet", 75.0f } },
          { { 0.417430364, 0.288255683 }, { 0.345808135, -0.0897453654 } } },
        { "model C, negative envelope", { { "dt_tubeModel", 2.0f }, { "dt_drive", 1.0f }, { "dt_bias", 90.0f },
                                          { "dt_envelope", -50.0f }, { "dt_attack", 1.0f }, { "dt_release", 200.0f },
                                          { "dt_output", -4.0f } },
          { { 0.11770395, 0.0908171834 }, { 0.00554225166, -0.0740923155 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Writes the baseline for all parameters before each case, so settings from the previous
        // case cannot carry over.
        for (const auto& [id, value] : { std::pair<const char*, float> { "dt_tubeModel", 0.0f }, { "dt_drive", 0.0f },
                                         { "dt_bias", 0.0f }, { "dt_tone", 0.0f }, { "dt_envelope", 0.0f },
                                         { "dt_attack", 5.0f }, { "dt_release", 35.0f }, { "dt_output", 0.0f },
                                         { "dt_dryWet", 100.0f } })
            harness.set (id, value);
        for (const auto& [id, value] : c.settings)
            ASSERT_TRUE (harness.set (id, value)) << id;
        DynamicTube fresh (TubeOverrides {}); // its first block glides from the constructor's values
        bindAndPrepare (fresh);
        // Noise on both channels, with drum hits added to channel 0 only, gives the two channels
        // different material.
        auto buffer = qfn::test::noise (12000, 2, 31, 0.5f);
        buffer.addFrom (0, 0, qfn::test::drums (dynamicTubeFs, 12000, 2, 7, 0.6f), 0, 0, 12000);
        run (fresh, buffer);
        // The fingerprint is compared with a relative tolerance of 1e-4.
        const auto actual = qfn::test::SoundFingerprint::of (buffer);
        EXPECT_TRUE (actual.matches (c.expected, 1.0e-4)) << "actual " << actual << ", expected " << c.expected;
    }
}

TEST_F (DynamicTubeTest, StereoProcessGivesEachChannelExactlyTheSampleStageAfterItsBlockerAndFollower)
{
    // After the glides have settled, each output sample must be the per-sample chain written out with
    // the module's own parts: DC blocker, peak follower, shapeSample() at the envelope's bias
    // position, output gain and the settled blend. Bit for bit, on both channels, for every model.
    constexpr float halfPi = 1.5707964f;
    struct Case
    {
        int model;
        float drive, bias, envelope, outputDb, dryWet;
        bool overridden;
    };
    // Fields are model, drive, bias, envelope depth, output dB and dry/wet percent, plus whether
    // the retuned record is used.
    const Case cases[] = {
        { 0, 0.8f, 30.0f, 70.0f, 0.0f, 100.0f, false },
        { 1, 0.5f, 60.0f, -40.0f, -3.0f, 80.0f, false },
        { 1, 0.5f, 60.0f, 90.0f, 2.0f, 100.0f, true }, // overrides: the per-sample stage throughout
        { 2, 1.0f, 90.0f, 100.0f, 0.0f, 55.0f, false },
        { 2, 0.2f, 0.0f, 100.0f, 0.0f, 100.0f, false }, // positions from 0 up, the top point reached by loud peaks
    };

    // An enabled record with values that differ from the defaults, used only by the overridden
    // case.
    TubeOverrides retuned;
    retuned.enabled = true;
    retuned.biasOff = 0.5f;
    retuned.shapeK = 3.0f;
    retuned.shapeAsym = 0.1f;
    retuned.hardMix = 0.2f;
    retuned.makeupDb = -5.0f;
    retuned.dryBlend = 0.1f;
    retuned.driveGain = 1.5f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("model " + std::to_string (c.model) + (c.overridden ? " overridden" : ""));
        harness.set ("dt_tubeModel", (float) c.model);
        harness.set ("dt_drive", c.drive);
        harness.set ("dt_bias", c.bias);
        harness.set ("dt_envelope", c.envelope);
        harness.set ("dt_output", c.outputDb);
        harness.set ("dt_dryWet", c.dryWet);
        harness.set ("dt_tone", 0.0f);

        // A fresh tube for each case, so blockers, followers and glides all start from
        // construction.
        DynamicTube fresh (c.overridden ? retuned : TubeOverrides {});
        bindAndPrepare (fresh);
        juce::AudioBuffer<float> settle (2, 2 * rampSteps); // silence leaves the blockers and followers at rest
        settle.clear();
        run (fresh, settle);

        auto buffer = qfn::test::noise (3000, 2, 5, 0.4f);
        buffer.addFrom (0, 0, qfn::test::drums (dynamicTubeFs, 3000, 2, 3, 1.2f), 0, 0, 3000);
        const auto input = buffer;
        // Slices of 250 put block boundaries inside the drum hits, so the state carried across
        // blocks is checked too.
        run (fresh, buffer, 250);

        // The values as the tree holds them (snapped to each parameter's step), converted as the module does.
        const auto drive = harness.get ("dt_drive"), bias = harness.get ("dt_bias"), envelope = harness.get ("dt_envelope");
        // Output dB to linear: -3 dB gives about 0.708, 2 dB about 1.259.
        const auto gain = std::pow (10.0f, harness.get ("dt_output") * 0.05f);
        // Equal-power blend: dryWet 80 gives an angle of 0.4π, so wet = sin ≈ 0.951 and dry = cos
        // ≈ 0.309.
        const auto angle = harness.get ("dt_dryWet") * 0.01f * halfPi;
        const auto wet = std::sin (angle), dry = std::cos (angle);
        for (int ch = 0; ch < 2; ++ch)
        {
            // A separate blocker and follower per channel, both starting at rest like the module's
            // after the silent settle run.
            qfn::dsp::DcBlocker blocker;
            blocker.cutoffHz = 15.0f;
            blocker.prepare (dynamicTubeFs);
            qfn::dsp::EnvelopeFollower follower;
            // Peak mode with 5 ms attack and 35 ms release; these match the attack and release
            // values written in the fingerprint test's baseline.
            follower.prepare (dynamicTubeFs, qfn::dsp::EnvelopeFollower::peak, 5.0f, 35.0f);
            for (int n = 0; n < input.getNumSamples(); ++n)
            {
                const auto x = input.getSample (ch, n);
                const auto v = blocker.processSample (x);
                // The position is the envelope level scaled by the envelope depth in percent, plus
                // the bias in percent. With bias 60, depth -40 and a follower level of 0.5, it is
                // 0.5 * -0.4 + 0.6 = 0.4.
                const auto position = follower.processSample (v) * (envelope * 0.01f) + bias * 0.01f;
                // Output gain applies only to the wet stage. The dry share is the raw input x,
                // taken before the DC blocker.
                const auto expected = gain * fresh.shapeSample (v, position, drive) * wet + x * dry;
                // ASSERT stops at the first mismatched sample, so one failure does not flood the
                // log.
                ASSERT_EQ (buffer.getSample (ch, n), expected) << "channel " << ch << ", sample " << n;
            }
        }
    }
}
