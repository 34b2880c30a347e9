#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/EqPathParameters.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"
#include "ui/controls/EqCurve.h"

#include <cmath>
#include <limits>
#include <map>

namespace
{
constexpr float butterworthQ = 0.70710677f;

class EqCurveModel : public ::testing::Test
{
protected:
    void set (const juce::String& id, float plain) { ASSERT_TRUE (harness.set (id, plain)) << id; }

    /** Sets one stage's edges to plain values: frequency, slope index, resonance and shelf gain. */
    void setEdges (const juce::String& stage, float hpHz, int hpSlope, float lpHz, int lpSlope)
    {
        set (stage + "_hp", hpHz);
        set (stage + "_hp_slope", (float) hpSlope);
        set (stage + "_lp", lpHz);
        set (stage + "_lp_slope", (float) lpSlope);
    }

    qfn::test::ModuleHarness harness { qfn::test::addProcessorParameters };
    juce::AudioProcessorValueTreeState& tree = harness.getState();
};
} // namespace

TEST_F (EqCurveModel, ANewCurveShowsOutAndEachStageBindsItsOwnParameters)
{
    EqCurve curve (tree);
    EXPECT_TRUE (curve.stageIsOut);
    EXPECT_FALSE (curve.stageIsDry);

    struct Case { bool dry, out; const char* prefix; const char* onSwitch; };
    for (const auto& c : { Case { false, false, "in", "in_eq_on" }, Case { false, true, "out", "out_eq_on" },
                           Case { true, false, "dry", "dry_eq_on" }, Case { true, true, "dry", "dry_eq_on" } })
    {
        curve.setStage (c.dry, c.out);
        const juce::String p = c.prefix;
        ASSERT_NE (curve.hpFreq, nullptr);
        EXPECT_EQ (curve.hpFreq->paramID, p + "_hp");
        EXPECT_EQ (curve.lpFreq->paramID, p + "_lp");
        EXPECT_EQ (curve.hpSlope->paramID, p + "_hp_slope");
        EXPECT_EQ (curve.lpSlope->paramID, p + "_lp_slope");
        EXPECT_EQ (curve.hpRes->paramID, p + "_hp_res");
        EXPECT_EQ (curve.lpShelf->paramID, p + "_lp_shelf");
        EXPECT_EQ (curve.bells[0].freq->paramID, p + "_eq1_freq");
        EXPECT_EQ (curve.bells[1].q->paramID, p + "_eq2_q");

        // The shown stage's on switch, and no other, decides isStageOn.
        set (c.onSwitch, 0.0f);
        EXPECT_FALSE (curve.isStageOn()) << c.prefix;
        set (c.onSwitch, 1.0f);
        EXPECT_TRUE (curve.isStageOn()) << c.prefix;
    }

    // Leaving DRY returns to the wet stage that was chosen before it.
    curve.setStage (false, false);
    curve.setStage (true, curve.stageIsOut);
    curve.setStage (false, curve.stageIsOut);
    EXPECT_FALSE (curve.stageIsOut);
    EXPECT_EQ (curve.hpFreq->paramID, "in_hp");
}

TEST_F (EqCurveModel, RealValuesAreSnappedByTheParameterRangeAndWritesStayInsideIt)
{
    auto* hp = tree.getParameter ("in_hp");
    EXPECT_FLOAT_EQ (parameterRealValue (nullptr, 123.0f), 123.0f);
    EXPECT_FLOAT_EQ (parameterRealValue (hp, 0.0f), 80.0f); // the default

    setParameterFromReal (hp, 1234.56f); // 0.1 Hz grid
    EXPECT_NEAR (parameterRealValue (hp, 0.0f), 1234.6f, 1.0e-3f);
    setParameterFromReal (hp, 1.0e6f);
    EXPECT_FLOAT_EQ (parameterRealValue (hp, 0.0f), 20000.0f);
    setParameterFromReal (hp, -5.0f);
    EXPECT_FLOAT_EQ (parameterRealValue (hp, 0.0f), 20.0f);

    setParameterFromReal (hp, 500.0f);
    setParameterFromReal (hp, std::numeric_limits<float>::quiet_NaN()); // ignored, never stored
    setParameterFromReal (hp, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (parameterRealValue (hp, 0.0f), 500.0f);
    setParameterFromReal (nullptr, 1.0f); // no crash, nothing to write

    auto* slope = tree.getParameter ("in_hp_slope");
    EXPECT_EQ (slopeIndexOf (nullptr), 0);
    for (int index = 0; index < 4; ++index)
    {
        setParameterFromReal (slope, (float) index);
        EXPECT_EQ (slopeIndexOf (slope), index);
    }
}

TEST_F (EqCurveModel, EdgesAtTheRangeEndsAndFlatBellsAddNothingAnywhere)
{
    EqCurve curve (tree);
    for (int slope = 0; slope < 4; ++slope)
    {
        setEdges ("out", 20.0f, slope, 20000.0f, slope);
        set ("out_hp_res", 6.0f);
        set ("out_lp_res", 0.4f);
        set ("out_hp_shelf", 12.0f);
        set ("out_lp_shelf", -12.0f);
        set ("out_eq1_gain", 0.0f);
        set ("out_eq2_gain", 0.0f);
        for (auto f : { 20.0f, 21.0f, 100.0f, 1000.0f, 19000.0f, 20000.0f, 23000.0f })
            EXPECT_EQ (curve.totalResponseDb (f), 0.0f) << "slope " << slope << " at " << f << " Hz";
    }

    // A bell within 0.0001 dB of 0 is skipped exactly, whatever its Q.
    curve.bells[0].gain = nullptr; // fallback 0 dB
    EXPECT_EQ (curve.bellResponseDb (0, 1000.0f), 0.0f);
}

TEST_F (EqCurveModel, PassEdgesReadMinusThreeDecibelsAtTheirCornerAtButterworthQ)
{
    EqCurve curve (tree);
    // The resonance parameters keep 0.01 steps (0.71); their fallback is the exact Butterworth Q.
    curve.hpRes = curve.lpRes = nullptr;
    ASSERT_EQ (curve.edgeResonance (false), butterworthQ);

    for (int slope : { 0, 1, 3 })
    {
        setEdges ("out", 500.0f, slope, 20000.0f, slope);
        EXPECT_NEAR (curve.edgeResponseDb (false, 500.0f), -3.0103f, 0.005f) << "high-pass slope " << slope;
        setEdges ("out", 20.0f, slope, 4000.0f, slope);
        EXPECT_NEAR (curve.edgeResponseDb (true, 4000.0f), -3.0103f, 0.005f) << "low-pass slope " << slope;
    }

    // Slopes: an octave below a 48 dB/oct high-pass the 8th-order Butterworth reads about -48.2 dB.
    setEdges ("out", 1000.0f, 3, 20000.0f, 0);
    EXPECT_NEAR (curve.edgeResponseDb (false, 500.0f), -48.2f, 0.3f);
}

TEST_F (EqCurveModel, ShelvesReadHalfTheirGainAtTheCornerAndTheFullGainFarAway)
{
    EqCurve curve (tree);
    setEdges ("out", 20.0f, 2, 1000.0f, 2);
    set ("out_lp_shelf", -6.0f);
    EXPECT_NEAR (curve.edgeResponseDb (true, 1000.0f), -3.0f, 0.01f);
    EXPECT_NEAR (curve.edgeResponseDb (true, 10.0f), 0.0f, 0.01f);
    EXPECT_NEAR (curve.edgeResponseDb (true, 23900.0f), -6.0f, 0.2f); // just below 0.499 fs: the warped axis runs out

    setEdges ("out", 1000.0f, 2, 20000.0f, 2);
    set ("out_hp_shelf", 9.0f);
    EXPECT_NEAR (curve.edgeResponseDb (false, 1000.0f), 4.5f, 0.01f);
    EXPECT_NEAR (curve.edgeResponseDb (false, 10.0f), 9.0f, 0.01f);
    EXPECT_NEAR (curve.edgeResponseDb (false, 20000.0f), 0.0f, 0.05f);
}

TEST_F (EqCurveModel, WarpedRatioLimitsTheProbeAndVanishesForACornerAboveHalfTheRate)
{
    const auto expected = std::tan (juce::MathConstants<double>::pi * 0.499) / std::tan (juce::MathConstants<double>::pi * 1000.0 / 48000.0);
    EXPECT_NEAR (warpedFrequencyRatio (30000.0f, 1000.0f, 48000.0, 1.0f), expected, expected * 1.0e-5);
    EXPECT_FLOAT_EQ (warpedFrequencyRatio (30000.0f, 1000.0f, 48000.0, 1.0f), warpedFrequencyRatio (23952.0f, 1000.0f, 48000.0, 1.0f));
    EXPECT_NEAR (warpedFrequencyRatio (1000.0f, 1000.0f, 48000.0, 2.0f), 0.5f, 1.0e-6f);
    EXPECT_EQ (warpedFrequencyRatio (1000.0f, 30000.0f, 48000.0, 1.0f), 0.0f); // tan of an angle past pi/2 is negative
    EXPECT_EQ (warpedFrequencyRatio (1000.0f, 1000.0f, 48000.0, 0.0f), 0.0f);

    // The curve reads every probe above 0.499 fs at 0.499 fs.
    EqCurve curve (tree);
    setEdges ("out", 20.0f, 0, 8000.0f, 3);
    EXPECT_EQ (curve.totalResponseDb (30000.0f), curve.totalResponseDb (23952.0f));
}

TEST_F (EqCurveModel, OneOctaveRulePushesThePartnerOrThePairToTheEndOfTheRange)
{
    EqCurve curve (tree);
    struct Case { float hp, lp; bool lowPassMoved; float expectedHp, expectedLp; };
    for (const auto& c : { Case { 12000.0f, 15000.0f, false, 10000.0f, 20000.0f },
                           Case { 100.0f, 30.0f, true, 20.0f, 40.0f },
                           Case { 1000.0f, 1500.0f, false, 1000.0f, 2000.0f },
                           Case { 1500.0f, 2000.0f, true, 1000.0f, 2000.0f },
                           Case { 100.0f, 200.0f, true, 100.0f, 200.0f }, // exactly an octave: untouched
                           Case { 300.0f, 5000.0f, false, 300.0f, 5000.0f } })
    {
        auto hp = c.hp, lp = c.lp;
        curve.enforceFilterGap (hp, lp, c.lowPassMoved);
        EXPECT_FLOAT_EQ (hp, c.expectedHp) << c.hp << " / " << c.lp;
        EXPECT_FLOAT_EQ (lp, c.expectedLp) << c.hp << " / " << c.lp;
    }

    curve.lpFreq = nullptr; // without both filters there is no pair to keep apart
    auto hp = 1000.0f, lp = 1100.0f;
    curve.enforceFilterGap (hp, lp, false);
    EXPECT_EQ (lp, 1100.0f);
}

//==============================================================================
// The curve against the audio path itself: the stage's parameters run through the processor's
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

    auto response = qfn::test::impulse (length, 2);
    processEqPath (response, values, filters, bells, fader);
    return { response.getReadPointer (0), response.getReadPointer (0) + length };
}
} // namespace

TEST_F (EqCurveModel, CurveMatchesTheAudioPathImpulseResponse)
{
    constexpr int length = 1 << 15;
    for (const auto& c : pathCases())
    {
        // Start each case from a flat stage, then apply its values.
        for (auto* parameter : tree.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->paramID.startsWith ("out_"))
                    ranged->setValueNotifyingHost (ranged->getDefaultValue());
        set ("out_hp", 20.0f);
        set ("out_lp", 20000.0f);
        for (const auto& [suffix, value] : c.values)
            set ("out" + suffix, value);

        EqCurve curve (tree);
        curve.sampleRate = c.sampleRate;
        const auto response = pathImpulseResponse (tree, c.sampleRate, length);

        auto worst = 0.0;
        for (int i = 0; i <= 40; ++i)
        {
            const auto f = (float) (30.0 * std::pow (2.0, i * 0.25)); // quarter octaves from 30 Hz
            if (f >= 0.49 * c.sampleRate)
                break;
            const auto model = (double) curve.totalResponseDb (f);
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
            if (! (suffix == "_hp" || suffix == "_lp" || suffix.endsWith ("_freq")) || value >= 0.49 * c.sampleRate)
                continue;
            const auto model = (double) curve.totalResponseDb (value);
            const auto measured = qfn::test::magnitudeDbAt (response.data(), length, value, c.sampleRate);
            if (model < -60.0)
                continue; // the notch centre: both are far down, the depth is rounding noise
            EXPECT_NEAR (model, measured, 0.02) << c.name << " at the " << suffix << " frequency";
        }
        SCOPED_TRACE (c.name);
        EXPECT_LT (worst, 0.3);
    }
}

//==============================================================================

TEST_F (EqCurveModel, RefreshMarksTheCurveDirtyOnlyWhenAValueOrTheSwitchMoved)
{
    EqCurve curve (tree);
    curve.rebuildPaths(); // clears the dirty mark, as painting does
    ASSERT_FALSE (curve.curveDirty);

    curve.refresh();
    EXPECT_FALSE (curve.curveDirty);

    set ("out_eq1_gain", 3.0f);
    curve.refresh();
    EXPECT_TRUE (curve.curveDirty);

    curve.rebuildPaths();
    set ("in_eq1_gain", 5.0f); // another stage: not watched
    curve.refresh();
    EXPECT_FALSE (curve.curveDirty);

    set ("out_eq_on", 0.0f);
    curve.refresh();
    EXPECT_TRUE (curve.curveDirty);
    EXPECT_FALSE (curve.lastStageOn);
    EXPECT_FALSE (curve.switchTween.forward); // the switch and the dimming run toward off
    EXPECT_FALSE (curve.curveTween.forward);
}

TEST_F (EqCurveModel, TheFirstRefreshSnapsTheSwitchAndLaterChangesAnimate)
{
    set ("out_eq_on", 0.0f);
    EqCurve curve (tree); // its constructor refreshes once
    EXPECT_TRUE (curve.switchTweenStarted);
    EXPECT_FALSE (curve.switchTween.forward);
    EXPECT_EQ (curve.switchTween.progress, 0.0f);
    EXPECT_TRUE (curve.curveTween.isAtRest());

    set ("out_eq_on", 1.0f);
    curve.refresh();
    EXPECT_TRUE (curve.switchTween.forward);
    EXPECT_FALSE (curve.switchTween.isAtRest()); // runs over 160 ms from where it was
}

TEST_F (EqCurveModel, AnalyserColourKeepsThePrimaryHueAndLiftsItOffTheBackground)
{
    buildColourSchemes();
    EqCurve curve (tree);
    curve.setScheme (nullptr);
    EXPECT_EQ (curve.analyserColour.getARGB(), 0u);

    // A saturated red primary on black: the hue stays, saturation x 0.55, full brightness; far
    // enough above the background already.
    auto scheme = colourSchemeAt (0);
    scheme.primary = juce::Colour (0xFFFF0000);
    scheme.bg = juce::Colour (0xFF000000);
    curve.setScheme (&scheme);
    EXPECT_EQ (curve.analyserColour, juce::Colour (0.0f, 0.55f, 1.0f, (juce::uint8) 255));

    // White background: no candidate can get 0.38 brighter, so it moves toward fxAccent eight times.
    scheme.bg = juce::Colour (0xFFFFFFFF);
    scheme.fxAccent = juce::Colour (0xFF0000FF);
    curve.setScheme (&scheme);
    auto expected = juce::Colour (0.0f, 0.55f, 1.0f, (juce::uint8) 255);
    for (int i = 0; i < 8; ++i)
        expected = expected.interpolatedWith (scheme.fxAccent, 0.3f);
    EXPECT_EQ (curve.analyserColour, expected);

    // Pure blue and a grey of the same perceived brightness (0.26): the candidate (115, 115, 255) is
    // only 0.24 brighter, and one move toward a white accent takes it past 0.38.
    scheme.primary = juce::Colour (0xFF0000FF);
    scheme.bg = juce::Colour (0xFF424242);
    scheme.fxAccent = juce::Colour (0xFFFFFFFF);
    curve.setScheme (&scheme);
    const auto candidate = juce::Colour (scheme.primary.getHue(), 0.55f, 1.0f, (juce::uint8) 255);
    EXPECT_EQ (curve.analyserColour, candidate.interpolatedWith (scheme.fxAccent, 0.3f));
}

TEST_F (EqCurveModel, TooltipFollowsTheFirstHoveredThingInPriorityOrder)
{
    EqCurve curve (tree);
    EXPECT_EQ (curve.getTooltip(), "");

    curve.hoverHandle = 0;
    curve.updateTooltip();
    EXPECT_EQ (curve.getTooltip(), "Ctrl + click + drag to change slope. Scroll to change slope. Right click to set frequency");
    curve.hoverHandle = 2;
    curve.updateTooltip();
    EXPECT_EQ (curve.getTooltip(), "Ctrl + click + drag to change Q. Scroll to change Q. Right click to set frequency");

    curve.switchHovered = true;
    curve.updateTooltip();
    EXPECT_EQ (curve.getTooltip(), "Turns this EQ on or off");

    curve.wetDryBadgeHovered = true;
    curve.updateTooltip();
    EXPECT_EQ (curve.getTooltip(), "WET - Editing the EQ on the processed signal. Click for DRY");

    curve.inOutBadgeHovered = true; // a badge wins over a handle and the switch
    curve.updateTooltip();
    EXPECT_TRUE (curve.getTooltip().startsWith ("IN / OUT - Which stage"));

    curve.inOutBadgeHovered = false;
    curve.setStage (true, true);
    EXPECT_EQ (curve.getTooltip(),
               "DRY - Editing the EQ on the unprocessed signal. Only does anything while MIX is below 100 %. Click for WET");
}
