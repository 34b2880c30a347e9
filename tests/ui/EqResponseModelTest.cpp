/*
 * Checks the response model behind the equaliser display against its stage parameters, and in the
 * last test against the processor's own equaliser path. The fixture builds a harness with the
 * processor's parameters and hands its tree to each model. Writes go through `set`, so every new
 * value is visible to the next model read without any refresh call. Other tests build bare
 * harnesses holding only a few OUT-stage parameters, to show what the model reads when the rest
 * are absent.
 */
#include <gtest/gtest.h>

#include "processor/DryPath.h"
#include "processor/EqPathParameters.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"
#include "ui/controls/EqResponseModel.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>

using qfn::BellEq;
using qfn::BypassCrossfader;
using qfn::EqPathParameters;
using qfn::FilterBank;
using qfn::autoDryGainDb;
using qfn::processEqPath;

using Model = qfn::EqResponseModel;

namespace
{
// The Butterworth Q, 1/sqrt(2) as a float, compared exactly with what the model uses when an edge
// has no resonance parameter.
constexpr float butterworthQ = 0.70710677f;

class EqResponseModel : public ::testing::Test
{
protected:
    // Fails with the id when the harness rejects the write, so a misspelt id is reported rather
    // than silently ignored.
    void set (const juce::String& id, float plain) { ASSERT_TRUE (harness.set (id, plain)) << id; }

    /** Sets one stage's edges to plain values: frequency and slope index. */
    void setEdges (const juce::String& stage, float hpHz, int hpSlope, float lpHz, int lpSlope)
    {
        // Slope indices as used below: 0 is 12 dB/oct, 1 is 24 dB/oct, 2 is a shelf and 3 is 48
        // dB/oct.
        set (stage + "_hp", hpHz);
        set (stage + "_hp_slope", (float) hpSlope);
        set (stage + "_lp", lpHz);
        set (stage + "_lp_slope", (float) lpSlope);
    }

    qfn::test::ModuleHarness harness { qfn::test::addProcessorParameters };
    // Declared after `harness` so that members initialise in that order and this reference binds
    // to a tree that already exists.
    juce::AudioProcessorValueTreeState& tree = harness.getState();
};

/** A layout with only the named OUT-stage parameters (frequencies 20 Hz .. 20 kHz on a 0.1 Hz grid,
    slopes 0..3): everything else reads as the model's fallback values. */
qfn::test::ModuleHarness::LayoutFunction onlyParameters (std::initializer_list<const char*> ids)
{
    // The ids are copied into strings the lambda owns, because the initializer_list's array ends
    // with this call and the layout runs later.
    std::vector<juce::String> names (ids.begin(), ids.end());
    return [names] (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
    {
        for (const auto& id : names)
        {
            const auto isSlope = id.endsWith ("_slope");
            const auto range = isSlope ? juce::NormalisableRange<float> (0.0f, 3.0f, 1.0f)
                                       : juce::NormalisableRange<float> (20.0f, 20000.0f, 0.1f);
            // Low-pass frequencies start at 20 kHz and the others at 20 Hz, so the edges start at
            // the ends of their ranges.
            const auto initial = isSlope ? 0.0f : (id.endsWith ("_lp") ? 20000.0f : 20.0f);
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, range, initial));
        }
    };
}
} // namespace

TEST_F (EqResponseModel, ANewModelShowsOutAndEachStageBindsItsOwnParameters)
{
    Model model (tree);
    EXPECT_TRUE (model.isOutStage());
    EXPECT_FALSE (model.isDryStage());

    struct Case { bool dry, out; const char* prefix; const char* onSwitch; };
    for (const auto& c : { Case { false, false, "in", "in_eq_on" }, Case { false, true, "out", "out_eq_on" },
                           Case { true, false, "dry", "dry_eq_on" }, Case { true, true, "dry", "dry_eq_on" } })
    {
        // Cases 3 and 4 expect the same "dry" prefix, so the dry flag wins whatever the out flag
        // says.
        model.setStage (c.dry, c.out);
        const juce::String p = c.prefix;
        ASSERT_NE (model.edge (false).frequency, nullptr);
        EXPECT_EQ (model.edge (false).frequency->paramID, p + "_hp");
        EXPECT_EQ (model.edge (true).frequency->paramID, p + "_lp");
        EXPECT_EQ (model.edge (false).slope->paramID, p + "_hp_slope");
        EXPECT_EQ (model.edge (true).slope->paramID, p + "_lp_slope");
        EXPECT_EQ (model.edge (false).resonance->paramID, p + "_hp_res");
        EXPECT_EQ (model.edge (true).shelf->paramID, p + "_lp_shelf");
        EXPECT_EQ (model.bell (0).frequency->paramID, p + "_eq1_freq");
        EXPECT_EQ (model.bell (1).q->paramID, p + "_eq2_q");
        EXPECT_EQ (model.frequencyParameterOf (Model::bell2Handle)->paramID, p + "_eq2_freq");
        // numHandles lies one past the last handle, so it has no parameter.
        EXPECT_EQ (model.frequencyParameterOf (Model::numHandles), nullptr);

        // The shown stage's on switch, and no other, decides isStageOn.
        set (c.onSwitch, 0.0f);
        EXPECT_FALSE (model.isStageOn()) << c.prefix;
        set (c.onSwitch, 1.0f);
        EXPECT_TRUE (model.isStageOn()) << c.prefix;
    }

    // Leaving DRY returns to the wet stage that was chosen before it.
    model.setStage (false, false);
    // While DRY is shown, isOutStage still reports the wet stage chosen before (IN here), so
    // passing it back restores that stage.
    model.setStage (true, model.isOutStage());
    model.setStage (false, model.isOutStage());
    EXPECT_FALSE (model.isOutStage());
    EXPECT_EQ (model.edge (false).frequency->paramID, "in_hp");
}

TEST_F (EqResponseModel, PlainValuesAreSnappedByTheParameterRangeAndWritesStayInsideIt)
{
    auto* hp = tree.getParameter ("in_hp");
    EXPECT_FLOAT_EQ (Model::plainValue (nullptr, 123.0f), 123.0f);
    // The second argument is only a fallback for a missing parameter, so the parameter's default
    // (80 Hz) is read here.
    EXPECT_FLOAT_EQ (Model::plainValue (hp, 0.0f), 80.0f); // the default

    Model::setPlainValue (hp, 1234.56f); // 0.1 Hz grid
    // 1234.56 snaps to the nearest 0.1 Hz step, 1234.6.
    EXPECT_NEAR (Model::plainValue (hp, 0.0f), 1234.6f, 1.0e-3f);
    Model::setPlainValue (hp, 1.0e6f);
    EXPECT_FLOAT_EQ (Model::plainValue (hp, 0.0f), 20000.0f);
    Model::setPlainValue (hp, -5.0f);
    EXPECT_FLOAT_EQ (Model::plainValue (hp, 0.0f), 20.0f);

    Model::setPlainValue (hp, 500.0f);
    Model::setPlainValue (hp, std::numeric_limits<float>::quiet_NaN()); // ignored, never stored
    // Non-finite values are dropped rather than clamped: infinity would otherwise have stored 20
    // kHz.
    Model::setPlainValue (hp, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (Model::plainValue (hp, 0.0f), 500.0f);
    Model::setPlainValue (nullptr, 1.0f); // no crash, nothing to write

    auto* slope = tree.getParameter ("in_hp_slope");
    EXPECT_EQ (Model::slopeIndexOf (nullptr), 0);
    for (int index = 0; index < 4; ++index)
    {
        Model::setPlainValue (slope, (float) index);
        EXPECT_EQ (Model::slopeIndexOf (slope), index);
    }
}

TEST_F (EqResponseModel, EdgesAtTheRangeEndsAndFlatBellsAddNothingAnywhere)
{
    Model model (tree);
    for (int slope = 0; slope < 4; ++slope)
    {
        // Edges at 20 Hz and 20 kHz must add exactly 0 dB even with resonance and shelf gain set,
        // and even at 23 kHz above the top edge.
        setEdges ("out", 20.0f, slope, 20000.0f, slope);
        set ("out_hp_res", 6.0f);
        set ("out_lp_res", 0.4f);
        set ("out_hp_shelf", 12.0f);
        set ("out_lp_shelf", -12.0f);
        set ("out_eq1_gain", 0.0f);
        set ("out_eq2_gain", 0.0f);
        for (auto f : { 20.0f, 21.0f, 100.0f, 1000.0f, 19000.0f, 20000.0f, 23000.0f })
            EXPECT_EQ (model.totalResponseDb (f), 0.0f) << "slope " << slope << " at " << f << " Hz";
    }

    // A bell within 0.0001 dB of 0 is skipped exactly, whatever its Q; an absent gain reads 0 dB.
    set ("out_eq1_gain", 0.00005f);
    set ("out_eq1_q", 12.0f);
    // 0.00005 dB is under the 0.0001 dB threshold, so a sharp Q of 12 still contributes nothing at
    // the bell's own centre.
    EXPECT_EQ (model.bellResponseDb (0, model.bellFrequency (0)), 0.0f);
    qfn::test::ModuleHarness bare { onlyParameters ({ "out_hp" }) };
    const Model withoutBells (bare.getState());
    // This harness has only out_hp, so the bell's gain is missing and reads as 0 dB.
    EXPECT_EQ (withoutBells.bellResponseDb (0, 1000.0f), 0.0f);
}

TEST_F (EqResponseModel, PassEdgesReadMinusThreeDecibelsAtTheirCornerAtButterworthQ)
{
    // The resonance parameters keep 0.01 steps (0.71); without them the edges use the exact
    // Butterworth Q.
    qfn::test::ModuleHarness edgesOnly { onlyParameters ({ "out_hp", "out_hp_slope", "out_lp", "out_lp_slope" }) };
    const Model model (edgesOnly.getState());
    // Exact equality: the value comes straight from the constant, not from a parameter grid.
    ASSERT_EQ (model.edgeResonance (false), butterworthQ);
    ASSERT_EQ (model.edgeResonance (true), butterworthQ);

    for (int slope : { 0, 1, 3 })
    {
        edgesOnly.set ("out_hp", 500.0f);
        edgesOnly.set ("out_hp_slope", (float) slope);
        edgesOnly.set ("out_lp", 20000.0f);
        // A Butterworth cascade of any order has |H|² = 1/2 at its corner, so 10·log10(0.5) =
        // -3.0103 dB.
        EXPECT_NEAR (model.edgeResponseDb (false, 500.0f), -3.0103f, 0.005f) << "high-pass slope " << slope;
        edgesOnly.set ("out_hp", 20.0f);
        edgesOnly.set ("out_lp", 4000.0f);
        edgesOnly.set ("out_lp_slope", (float) slope);
        EXPECT_NEAR (model.edgeResponseDb (true, 4000.0f), -3.0103f, 0.005f) << "low-pass slope " << slope;
    }

    // Slopes: an octave below a 48 dB/oct high-pass the 8th-order Butterworth reads about -48.2 dB.
    Model full (tree);
    setEdges ("out", 1000.0f, 3, 20000.0f, 0);
    // The 8th-order magnitude is 1/(1 + (fc/f)^16). An octave below the corner that is 1/(1 +
    // 2^16), so -10·log10(65537) ≈ -48.2 dB.
    EXPECT_NEAR (full.edgeResponseDb (false, 500.0f), -48.2f, 0.3f);
}

TEST_F (EqResponseModel, ShelvesReadHalfTheirGainAtTheCornerAndTheFullGainFarAway)
{
    Model model (tree);
    // Slope index 2 makes both edges shelves, whose gain comes from the _shelf parameters.
    setEdges ("out", 20.0f, 2, 1000.0f, 2);
    set ("out_lp_shelf", -6.0f);
    // Halfway in dB: the -6 dB shelf reads -3 dB at its 1 kHz corner.
    EXPECT_NEAR (model.edgeResponseDb (true, 1000.0f), -3.0f, 0.01f);
    EXPECT_NEAR (model.edgeResponseDb (true, 10.0f), 0.0f, 0.01f);
    EXPECT_NEAR (model.edgeResponseDb (true, 23900.0f), -6.0f, 0.2f); // just below 0.499 fs: the warped axis runs out

    setEdges ("out", 1000.0f, 2, 20000.0f, 2);
    set ("out_hp_shelf", 9.0f);
    EXPECT_NEAR (model.edgeResponseDb (false, 1000.0f), 4.5f, 0.01f);
    EXPECT_NEAR (model.edgeResponseDb (false, 10.0f), 9.0f, 0.01f);
    EXPECT_NEAR (model.edgeResponseDb (false, 20000.0f), 0.0f, 0.05f);
}

TEST_F (EqResponseModel, ProbesAboveTheWarpedAxisReadItsEndAndTheRateIsKeptOnlyWhenPositive)
{
    Model model (tree);
    setEdges ("out", 20.0f, 0, 8000.0f, 3);
    // 23952 Hz is 0.499 × 48 kHz, the end of the warped axis, so any probe above it reads the
    // value there.
    EXPECT_EQ (model.totalResponseDb (30000.0f), model.totalResponseDb (23952.0f));

    EXPECT_EQ (model.getSampleRate(), 48000.0);
    const auto at48k = model.totalResponseDb (15000.0f);
    // setSampleRate reports whether the rate changed. Zero, NaN and the rate already in use are
    // all refused, and the response stays the same.
    EXPECT_FALSE (model.setSampleRate (0.0));
    EXPECT_FALSE (model.setSampleRate (std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE (model.setSampleRate (48000.0));
    EXPECT_EQ (model.totalResponseDb (15000.0f), at48k);
    EXPECT_TRUE (model.setSampleRate (96000.0));
    // At 96 kHz, 15 kHz lies farther from half the rate, so the 48 dB/oct low-pass at 8 kHz is
    // warped less and reads higher.
    EXPECT_GT (model.totalResponseDb (15000.0f), at48k); // the warping near half the rate relaxes
}

TEST_F (EqResponseModel, OneOctaveRulePushesThePartnerOrThePairToTheEndOfTheRange)
{
    const Model model (tree);
    struct Case { float hp, lp; bool lowPassMoved; float expectedHp, expectedLp; };
    // Trace of the first case: the high-pass moved to 12 kHz pushes the low-pass to 24 kHz. That
    // is clamped to 20 kHz, so the high-pass is pulled back to 10 kHz, an octave below.
    for (const auto& c : { Case { 12000.0f, 15000.0f, false, 10000.0f, 20000.0f },
                           Case { 100.0f, 30.0f, true, 20.0f, 40.0f },
                           Case { 1000.0f, 1500.0f, false, 1000.0f, 2000.0f },
                           Case { 1500.0f, 2000.0f, true, 1000.0f, 2000.0f },
                           Case { 100.0f, 200.0f, true, 100.0f, 200.0f }, // exactly an octave: untouched
                           Case { 300.0f, 5000.0f, false, 300.0f, 5000.0f } })
    {
        auto hp = c.hp, lp = c.lp;
        model.enforceFilterGap (hp, lp, c.lowPassMoved);
        EXPECT_FLOAT_EQ (hp, c.expectedHp) << c.hp << " / " << c.lp;
        EXPECT_FLOAT_EQ (lp, c.expectedLp) << c.hp << " / " << c.lp;
    }

    // Without both filters there is no pair to keep apart.
    qfn::test::ModuleHarness highPassOnly { onlyParameters ({ "out_hp" }) };
    const Model single (highPassOnly.getState());
    auto hp = 1000.0f, lp = 1100.0f;
    single.enforceFilterGap (hp, lp, false);
    // Only the low-pass is checked, since that is the partner with no parameter to hold it.
    EXPECT_EQ (lp, 1100.0f);
}

TEST_F (EqResponseModel, PollReportsOnlyMovesOfTheShownStageAndItsSwitch)
{
    Model model (tree);
    // The model starts with no remembered values, so the first poll always reports a change.
    EXPECT_TRUE (model.poll()); // the first poll sees every value as new
    EXPECT_FALSE (model.poll());

    set ("out_eq1_gain", 3.0f);
    EXPECT_TRUE (model.poll());
    EXPECT_FALSE (model.poll());

    // Only the shown stage's parameters and its on switch are compared, so an IN write is not
    // seen.
    set ("in_eq1_gain", 5.0f); // another stage: not watched
    EXPECT_FALSE (model.poll());

    set ("out_eq_on", 0.0f);
    EXPECT_TRUE (model.poll());
    EXPECT_FALSE (model.poll());

    model.forgetPolledValues();
    EXPECT_TRUE (model.poll());
    model.setStage (false, false);
    // Changing the stage rebinds the watched parameters, so the next poll reports a change.
    EXPECT_TRUE (model.poll());
}

TEST_F (EqResponseModel, ReadoutNamesTheHandlesValues)
{
    Model model (tree);
    setEdges ("out", 1500.0f, 1, 20000.0f, 2);
    set ("out_hp_res", 0.71f);
    set ("out_lp_shelf", -4.5f);
    set ("out_eq2_freq", 250.0f);
    set ("out_eq2_gain", 3.0f);
    set ("out_eq2_q", 1.25f);

    // 1500 Hz prints as "1.5 kHz", slope index 1 as "24 dB/oct", and the Q with two decimals.
    EXPECT_EQ (model.readoutText (Model::highPassHandle), "1.5 kHz - 24 dB/oct  Q 0.71");
    // With slope index 2 the readout names the shelf and shows its signed gain instead of a slope
    // and Q.
    EXPECT_EQ (model.readoutText (Model::lowPassHandle), "20 kHz - Shelf  -4.5 dB");
    EXPECT_EQ (model.readoutText (Model::bell2Handle), "250 Hz  +3.0 dB  Q 1.25");
    // A handle index outside the handles gives an empty string.
    EXPECT_EQ (model.readoutText (-1), "");
}

TEST_F (EqResponseModel, DryOffsetFollowsMixDryGainAndTheMacros)
{
    Model model (tree);
    // The offset is 0 dB while a wet stage is shown, whatever the mix.
    EXPECT_EQ (model.dryLevelOffsetDb(), 0.0f); // OUT shows no offset
    model.setStage (true, true);
    for (auto id : { "knub", "buzz", "wd_wide", "disp" })
        set (id, 0.0f);

    // At 100 % mix the dry share is zero, which the offset reads as a floor of -100 dB.
    set ("mix", 100.0f); // no dry share at all: -100 dB
    EXPECT_NEAR (model.dryLevelOffsetDb(), -100.0f + autoDryGainDb (0, 0, 0, 0), 1.0e-4f);

    set ("mix", 50.0f);
    set ("dry_gain", 3.0f);
    // At 50 % mix the dry share is 0.5, which adds 20·log10(0.5) ≈ -6.02 dB to the 3 dB dry gain
    // and the macros' automatic gain.
    EXPECT_NEAR (model.dryLevelOffsetDb(), 3.0f + autoDryGainDb (0, 0, 0, 0) + 20.0f * std::log10 (0.5f), 1.0e-4f);

    // knub is the first argument of autoDryGainDb, so moving it to 127 shifts the offset by
    // exactly that function's change.
    set ("knub", 127.0f);
    EXPECT_NEAR (model.dryLevelOffsetDb(), 3.0f + autoDryGainDb (127, 0, 0, 0) + 20.0f * std::log10 (0.5f), 1.0e-4f);
}

//==============================================================================
// The model against the audio path itself: the stage's parameters run through the processor's
// equaliser path, and the impulse response's magnitude is compared with the model.

namespace
{
struct PathCase
{
    const char* name;
    double sampleRate;
    std::map<juce::String, float> values; // suffix after "out" -> plain value
};

std::vector<PathCase> pathCases()
{
    // Each case lists only the OUT parameters it moves away from the flat stage that the test
    // resets to first.
    return {
        { "48 dB/oct high-pass, resonant, with 12 dB/oct low-pass", 48000.0,
          { { "_hp", 300.0f }, { "_hp_slope", 3.0f }, { "_hp_res", 2.0f }, { "_lp", 6000.0f }, { "_lp_slope", 0.0f }, { "_lp_res", 0.5f } } },
        { "24 dB/oct edges and two bells", 44100.0,
          { { "_hp", 120.0f }, { "_hp_slope", 1.0f }, { "_lp", 9000.0f }, { "_lp_slope", 1.0f }, { "_lp_res", 3.0f },
            { "_eq1_freq", 500.0f }, { "_eq1_gain", 12.0f }, { "_eq1_q", 4.0f },
            { "_eq2_freq", 2500.0f }, { "_eq2_gain", -7.5f }, { "_eq2_q", 0.6f } } },
        { "shelves in both slots", 48000.0,
          { { "_hp", 200.0f }, { "_hp_slope", 2.0f }, { "_hp_shelf", 12.0f }, { "_lp", 7000.0f }, { "_lp_slope", 2.0f }, { "_lp_shelf", -9.0f } } },
        { "bell at the bottom of its range is a notch", 48000.0,
          { { "_hp", 20.0f }, { "_lp", 20000.0f }, { "_eq1_freq", 3000.0f }, { "_eq1_gain", -18.0f }, { "_eq1_q", 1.0f } } },
        { "low rate: corners held at 0.49 fs", 32000.0,
          { { "_hp", 20.0f }, { "_lp", 18000.0f }, { "_lp_slope", 0.0f }, { "_lp_res", 1.5f },
            { "_eq2_freq", 17000.0f }, { "_eq2_gain", 6.0f }, { "_eq2_q", 2.0f } } },
    };
}

/** The out path's impulse response, after a silent block in which the coefficient ramps settle. */
std::vector<float> pathImpulseResponse (juce::AudioProcessorValueTreeState& tree, double fs, int length)
{
    EqPathParameters values;
    // The path reads the OUT stage, which is the stage a new model shows.
    values.bind (tree, qfn::ids::eq::outPath);
    FilterBank filters;
    BellEq bells;
    BypassCrossfader fader;
    filters.prepare (fs);
    bells.prepare (fs);
    fader.prepare (fs, length, 2, 0, 10.0f);

    juce::AudioBuffer<float> silence (2, 2048);
    silence.clear();
    processEqPath (silence, values, filters, bells, fader);

    // Only channel 0 of the two-channel response is returned and compared.
    auto response = qfn::test::impulse (length, 2);
    processEqPath (response, values, filters, bells, fader);
    return { response.getReadPointer (0), response.getReadPointer (0) + length };
}
} // namespace

TEST_F (EqResponseModel, ResponseMatchesTheAudioPathImpulseResponse)
{
    // 32768 samples leave the impulse response ample room to decay, even for the resonant and
    // sharp-notch cases.
    constexpr int length = 1 << 15;
    for (const auto& c : pathCases())
    {
        // Start each case from a flat stage, then apply its values.
        for (auto* parameter : tree.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->paramID.startsWith ("out_"))
                    ranged->setValueNotifyingHost (ranged->getDefaultValue());
        // Defaults need not put the edges at the ends of their ranges, so they are set there
        // explicitly to make the stage flat.
        set ("out_hp", 20.0f);
        set ("out_lp", 20000.0f);
        for (const auto& [suffix, value] : c.values)
            set ("out" + suffix, value);

        Model stage (tree);
        // The model's rate must match the path's, since the warping near half the rate depends on
        // it.
        stage.setSampleRate (c.sampleRate);
        const auto response = pathImpulseResponse (tree, c.sampleRate, length);

        auto worst = 0.0;
        for (int i = 0; i <= 40; ++i)
        {
            // From 30 Hz in quarter octaves: i = 40 would reach 30720 Hz, but the loop stops first
            // at 0.49 fs.
            const auto f = (float) (30.0 * std::pow (2.0, i * 0.25)); // quarter octaves from 30 Hz
            if (f >= 0.49 * c.sampleRate)
                break;
            const auto model = (double) stage.totalResponseDb (f);
            const auto measured = qfn::test::magnitudeDbAt (response.data(), length, f, c.sampleRate);
            if (model < -90.0 && measured < -90.0)
                continue; // both deep in the stopband, below what the float path resolves
            // 0.02 dB in the passband; the stopband is compared more loosely (rounding of the float path).
            const auto tolerance = model > -30.0 ? 0.02 : 0.3;
            EXPECT_NEAR (model, measured, tolerance) << c.name << " at " << f << " Hz";
            worst = std::max (worst, std::abs (model - measured));
        }

        // Right at the corners and centres, where the shapes differ most between designs.
        for (const auto& [suffix, value] : c.values)
        {
            // Only corner and centre frequencies are checked here, and only those below 0.49 fs,
            // where the loop above also stops.
            if (! (suffix == "_hp" || suffix == "_lp" || suffix.endsWith ("_freq")) || value >= 0.49 * c.sampleRate)
                continue;
            const auto model = (double) stage.totalResponseDb (value);
            const auto measured = qfn::test::magnitudeDbAt (response.data(), length, value, c.sampleRate);
            if (model < -60.0)
                continue; // the notch centre: both are far down, the depth is rounding noise
            EXPECT_NEAR (model, measured, 0.02) << c.name << " at the " << suffix << " frequency";
        }
        SCOPED_TRACE (c.name);
        // The worst quarter-octave difference must stay under 0.3 dB, the loosest tolerance used
        // above.
        EXPECT_LT (worst, 0.3);
    }
}

