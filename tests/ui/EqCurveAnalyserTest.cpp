#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/DryPath.h"
#include "processor/ParameterLayout.h"
#include "processor/ScopeRing.h"
#include "support/ComponentProbe.h"
#include "support/FrameClockHost.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/EqCurve.h"
#include "ui/controls/EqCurveAxes.h"

#include <cmath>
#include <limits>

using qfn::EqCurve;
using qfn::ScopeRing;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

using qfn::EqAnalyser;

namespace
{
constexpr double eqCurveAnalyserFs = 48000.0;
constexpr float frameSeconds = 0.016f;

/** Pushes `buffer` into the ring in 512-sample blocks under `tap`, as the audio thread does. */
void feed (ScopeRing& ring, const juce::AudioBuffer<float>& buffer, int tap)
{
    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        const auto n = std::min (512, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getNumChannels(), n);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, buffer, ch, start, n);
        ring.push (block, n, tap);
    }
}

int bandNearest (const EqAnalyser& analyser, float hz)
{
    int best = 0;
    for (int i = 1; i < EqAnalyser::numBands; ++i)
        if (std::abs (std::log (analyser.bandFrequency ((int) i) / hz)) < std::abs (std::log (analyser.bandFrequency ((int) best) / hz)))
            best = i;
    return best;
}

int countPathPoints (const juce::Path& path)
{
    int points = 0;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            ++points;
    return points;
}
} // namespace

//==============================================================================
// The analyser record on its own.

TEST (EqAnalyser, BandTablesCoverTwentyHertzToTwentyKilohertzWithBinRangesForTheRate)
{
    EqAnalyser analyser;
    analyser.buildBandTables (48000.0);
    EXPECT_EQ (analyser.getTableRate(), 48000.0);
    EXPECT_FLOAT_EQ (analyser.bandFrequency (0), 20.0f);
    EXPECT_FLOAT_EQ (analyser.bandFrequency (191), 20000.0f);

    // Band 0 spans 19.64..20.37 Hz: bins 2 to 1, an empty range; the centre sits 0.7067 past bin 1.
    EXPECT_EQ (analyser.bandFirstBin (0), 2);
    EXPECT_EQ (analyser.bandLastBin (0), 1);
    EXPECT_EQ (analyser.bandCentreBin (0), 1);
    EXPECT_NEAR (analyser.bandCentreFraction (0), 0.7067f, 1.0e-4f);
    EXPECT_EQ (analyser.bandCentreBin (191), 1706);

    // +4.5 dB per octave about 1 kHz.
    for (int i : { 0, 60, 120, 191 })
        EXPECT_NEAR (analyser.bandTilt ((int) i), 4.5f * std::log2 (analyser.bandFrequency ((int) i) / 1000.0f), 1.0e-4f);
    EXPECT_NEAR (analyser.bandTilt (0), -25.4f, 0.05f);

    // At 32 kHz the bands from 16 kHz up have no bins; a rate that is not positive counts as 48 kHz.
    analyser.buildBandTables (32000.0);
    const auto above = bandNearest (analyser, 17000.0f);
    EXPECT_EQ (analyser.bandCentreBin ((int) above), -1);
    EXPECT_EQ (analyser.bandLastBin ((int) above), -1);
    EXPECT_GE (analyser.bandCentreBin ((int) bandNearest (analyser, 15000.0f)), 0);
    analyser.buildBandTables (0.0);
    EXPECT_EQ (analyser.getTableRate(), 48000.0);
    EXPECT_EQ (analyser.bandCentreBin (191), 1706);
}

TEST (EqAnalyser, SnapshotNeedsAFullWindowAndCopiesTheNewestSamplesOldestFirstAcrossTheWrap)
{
    ScopeRing ring;
    ring.setSelectedTap (ScopeRing::afterOutputEq);
    EqAnalyser analyser;

    // A ramp whose value is its running index, so the copy shows which samples it took.
    auto ramp = [] (int first, int n)
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, (float) (first + i)), buffer.setSample (1, i, (float) (first + i));
        return buffer;
    };

    feed (ring, ramp (0, 4000), ScopeRing::afterOutputEq);
    EXPECT_FALSE (analyser.takeSnapshot (ring));

    feed (ring, ramp (4000, 7000), ScopeRing::afterOutputEq); // 11000 written: the window wraps the ring's end
    ASSERT_TRUE (analyser.takeSnapshot (ring));
    for (int n = 0; n < EqAnalyser::fftSize; ++n)
        ASSERT_EQ (analyser.snapshotSample ((int) n), (float) (11000 - 4096 + n)) << n;
}

TEST (EqAnalyser, FullScaleSineReadsAboutZeroDecibelsInItsBand)
{
    EqAnalyser analyser;
    analyser.buildBandTables (eqCurveAnalyserFs);
    ScopeRing ring;
    ring.setSelectedTap (ScopeRing::afterInputEq);

    for (auto hz : { 85.0 * eqCurveAnalyserFs / 4096.0, 1234.5, 9000.0 })
    {
        feed (ring, qfn::test::sine (hz, eqCurveAnalyserFs, 4096, 2, 1.0f), ScopeRing::afterInputEq);
        ASSERT_TRUE (analyser.takeSnapshot (ring));
        analyser.analyse();
        EXPECT_TRUE (analyser.hasData());

        const auto band = (size_t) bandNearest (analyser, (float) hz);
        // About 0 dB: the smoothing across neighbouring bands, which see the window's side bins, and
        // scalloping between bins take up to about 4 dB off; nothing reads louder than full scale.
        const auto levelDb = 10.0f * std::log10 (analyser.bandPowerOf ((int) band));
        EXPECT_LE (levelDb, 0.2f) << hz << " Hz";
        EXPECT_GE (levelDb, -4.0f) << hz << " Hz";
        const auto farAway = (size_t) bandNearest (analyser, (float) hz / 8.0f);
        EXPECT_LT (10.0f * std::log10 (analyser.bandPowerOf ((int) farAway) + 1.0e-20f), -60.0f) << hz << " Hz";
    }
}

TEST (EqAnalyser, LevelsRiseWithTheAttackFallAtFortyTwoDecibelsPerSecondAndReportOnlyRealMoves)
{
    // A quiet tone on a bin near 1 kHz gives its band a target well inside the scale.
    EqAnalyser analyser;
    analyser.buildBandTables (eqCurveAnalyserFs);
    ScopeRing ring;
    ring.setSelectedTap (ScopeRing::afterInputEq);
    const auto hz = 85.0 * eqCurveAnalyserFs / 4096.0;
    feed (ring, qfn::test::sine (hz, eqCurveAnalyserFs, 4096, 2, 0.01f), ScopeRing::afterInputEq);
    ASSERT_TRUE (analyser.takeSnapshot (ring));
    analyser.analyse();
    const auto band = bandNearest (analyser, (float) hz);
    const auto target = analyser.targetDb (band);
    ASSERT_GT (target, -60.0f);
    ASSERT_LT (target, -24.0f);

    EXPECT_TRUE (analyser.applyBallistics (frameSeconds));
    const auto attack = 1.0f - std::exp (-frameSeconds / 0.05f);
    EXPECT_NEAR (analyser.levels()[(size_t) band], -84.0f + (target + 84.0f) * attack, 1.0e-4f);

    analyser.showLevels (target + 30.0f); // falls by 42 dB/s, not below the target
    EXPECT_TRUE (analyser.applyBallistics (0.1f));
    EXPECT_NEAR (analyser.levels()[(size_t) band], target + 30.0f - 4.2f, 1.0e-4f);
    analyser.applyBallistics (1.0f); // dt is limited to 0.25 s
    EXPECT_NEAR (analyser.levels()[(size_t) band], target + 30.0f - 4.2f - 10.5f, 1.0e-4f);
    analyser.applyBallistics (0.25f);
    analyser.applyBallistics (0.25f);
    EXPECT_FLOAT_EQ (analyser.levels()[(size_t) band], target);

    // A fall of 0.2 dB in a frame moves nothing worth a repaint.
    analyser.showLevels (-50.0f);
    EXPECT_FALSE (analyser.decay (0.2f / 42.0f));
    // Silence reaches the floor after at most 90 / 42 s of 16 ms frames, then stops reporting.
    analyser.showLevels (6.0f);
    int frames = 0;
    while (analyser.decay (frameSeconds))
        ++frames;
    EXPECT_LE ((float) frames * frameSeconds, 90.0f / 42.0f + frameSeconds);
    for (auto level : analyser.levels())
        EXPECT_EQ (level, EqAnalyser::floorDb);
}

TEST (EqAnalyser, FallingOffsetLowersTheDisplayAtOnceAndARisingOneWaits)
{
    EqAnalyser analyser;
    analyser.showLevels (-20.0f);

    EXPECT_FALSE (analyser.applyOffset (0.0f));
    EXPECT_TRUE (analyser.applyOffset (-10.0f));
    EXPECT_FLOAT_EQ (analyser.levels()[5], -30.0f);
    EXPECT_TRUE (analyser.applyOffset (5.0f));
    EXPECT_FLOAT_EQ (analyser.levels()[5], -30.0f);
    EXPECT_FLOAT_EQ (analyser.getOffsetDb(), 5.0f);

    analyser.showLevels (-80.0f);
    EXPECT_TRUE (analyser.applyOffset (-5.0f));
    EXPECT_FLOAT_EQ (analyser.levels()[0], -84.0f); // not below the floor

    analyser.showLevels (100.0f); // shown levels stay on the scale
    EXPECT_FLOAT_EQ (analyser.levels()[0], EqAnalyser::ceilingDb);
}

//==============================================================================
// The analyser as the curve drives it.

class EqCurveAnalyser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildColourSchemes();
        curve.setSize (432, 150);
        curve.setSampleRate (eqCurveAnalyserFs);
    }

    void set (const juce::String& id, float plain) { ASSERT_TRUE (harness.set (id, plain)) << id; }

    qfn::test::ModuleHarness harness { qfn::test::addProcessorParameters };
    EqCurve curve { harness.getState() };
    ScopeRing ring;
};

TEST_F (EqCurveAnalyser, RunningSelectsTheShownStagesTapAndStoppingTurnsItOffAndClearsTheDisplay)
{
    curve.updateAnalyser (frameSeconds, true); // no ring yet: nothing happens
    curve.setScopeRing (&ring);

    curve.updateAnalyser (frameSeconds, true);
    EXPECT_EQ (ring.getSelectedTap(), ScopeRing::afterOutputEq);
    curve.setStage (false, false);
    curve.updateAnalyser (frameSeconds, true);
    EXPECT_EQ (ring.getSelectedTap(), ScopeRing::afterInputEq);
    curve.setStage (true, false);
    curve.updateAnalyser (frameSeconds, true);
    EXPECT_EQ (ring.getSelectedTap(), ScopeRing::dryAfterEq);
    EXPECT_EQ (curve.getAnalyser().getTableRate(), eqCurveAnalyserFs);

    feed (ring, qfn::test::sine (1000.0, eqCurveAnalyserFs, 8192, 2, 0.5f), ScopeRing::dryAfterEq);
    set ("mix", 0.0f); // the whole dry signal: offset = the automatic dry level only
    curve.updateAnalyser (frameSeconds, true);
    EXPECT_TRUE (curve.getAnalyser().hasData());
    const qfn::test::SchemeLookAndFeel look (curve, &colourSchemeAt (0));
    qfn::test::renderComponent (curve); // the new spectrum is drawn
    EXPECT_FALSE (curve.getPainter().getSpectrumStroke().isEmpty());

    curve.updateAnalyser (frameSeconds, false);
    EXPECT_EQ (ring.getSelectedTap(), ScopeRing::none);
    EXPECT_FALSE (curve.getAnalyser().hasData());
    for (auto level : curve.getAnalyser().levels())
        EXPECT_EQ (level, EqAnalyser::floorDb);

    // A stage change empties the display too; the curve's destructor turns the feed off.
    curve.updateAnalyser (frameSeconds, true);
    feed (ring, qfn::test::sine (1000.0, eqCurveAnalyserFs, 8192, 2, 0.5f), ScopeRing::dryAfterEq);
    curve.updateAnalyser (frameSeconds, true);
    ASSERT_TRUE (curve.getAnalyser().hasData());
    curve.setStage (false, true);
    EXPECT_FALSE (curve.getAnalyser().hasData());
    {
        EqCurve other (harness.getState());
        other.setScopeRing (&ring);
        other.updateAnalyser (frameSeconds, true);
        EXPECT_NE (ring.getSelectedTap(), ScopeRing::none);
    }
    EXPECT_EQ (ring.getSelectedTap(), ScopeRing::none);
}

TEST_F (EqCurveAnalyser, SineRisesInItsBandAndSilenceFallsBackToTheFloor)
{
    curve.setScopeRing (&ring);
    curve.updateAnalyser (frameSeconds, true);
    const auto hz = 85.0 * eqCurveAnalyserFs / 4096.0; // on a bin: no scalloping
    feed (ring, qfn::test::sine (hz, eqCurveAnalyserFs, 8192, 2, 1.0f), ScopeRing::afterOutputEq);

    for (int frame = 0; frame < 40; ++frame)
        curve.updateAnalyser (frameSeconds, true);
    const auto band = (size_t) bandNearest (curve.getAnalyser(), (float) hz);
    EXPECT_LE (curve.getAnalyser().levels()[band], curve.getAnalyser().bandTilt ((int) band) + 0.2f);
    EXPECT_GE (curve.getAnalyser().levels()[band], curve.getAnalyser().bandTilt ((int) band) - 4.0f);
    EXPECT_EQ (curve.getAnalyser().levels()[(size_t) bandNearest (curve.getAnalyser(), 100.0f)], EqAnalyser::floorDb);

    feed (ring, qfn::test::silence (8192), ScopeRing::afterOutputEq);
    const auto before = curve.getAnalyser().levels()[band];
    curve.updateAnalyser (frameSeconds, true);
    EXPECT_NEAR (curve.getAnalyser().levels()[band], before - 42.0f * frameSeconds, 1.0e-4f);
    for (int frame = 0; frame < 140; ++frame)
        curve.updateAnalyser (frameSeconds, true);
    EXPECT_EQ (curve.getAnalyser().levels()[band], EqAnalyser::floorDb);

    EXPECT_FALSE (curve.updateAnalyser (frameSeconds, true)); // a still display asks for no repaint
}

TEST_F (EqCurveAnalyser, LoweringTheDryOffsetLowersTheShownSpectrumInTheSameFrame)
{
    curve.setStage (true, true);
    set ("mix", 50.0f);
    set ("dry_gain", 3.0f);
    curve.setScopeRing (&ring);
    curve.updateAnalyser (frameSeconds, true); // selects the DRY tap
    feed (ring, qfn::test::sine (1000.0, eqCurveAnalyserFs, 8192, 2, 0.5f), ScopeRing::dryAfterEq);
    for (int frame = 0; frame < 80; ++frame) // settled on the snapshot's levels
        curve.updateAnalyser (frameSeconds, true);
    const auto band = (size_t) bandNearest (curve.getAnalyser(), 1000.0f);
    const auto before = curve.getAnalyser().levels()[band];
    ASSERT_GT (before, EqAnalyser::floorDb + 20.0f);

    set ("dry_gain", -7.0f);
    EXPECT_TRUE (curve.updateAnalyser (frameSeconds, true));
    EXPECT_NEAR (curve.getAnalyser().levels()[band], before - 10.0f, 0.01f);
}

TEST_F (EqCurveAnalyser, AfterATapChangeTheDisplayOnlyDecaysUntilTheNewTapFillsAWindow)
{
    curve.setScopeRing (&ring);
    curve.setStage (false, false); // IN, with a loud sine
    curve.updateAnalyser (frameSeconds, true);
    feed (ring, qfn::test::sine (1000.0, eqCurveAnalyserFs, 8192, 2, 1.0f), ScopeRing::afterInputEq);
    for (int frame = 0; frame < 40; ++frame)
        curve.updateAnalyser (frameSeconds, true);
    const auto band = (size_t) bandNearest (curve.getAnalyser(), 1000.0f);
    ASSERT_GT (curve.getAnalyser().levels()[band], -6.0f);

    // OUT, and the audio stops: the ring still holds the IN signal, which OUT must never show.
    curve.setStage (false, true);
    auto expectOnlyDecay = [&] (int frames, const char* when)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            const auto before = curve.getAnalyser().levels();
            curve.updateAnalyser (frameSeconds, true);
            for (size_t i = 0; i < before.size(); ++i)
                ASSERT_LE (curve.getAnalyser().levels()[i], before[i]) << when << ", frame " << frame << ", band " << i;
        }
        EXPECT_EQ (curve.getAnalyser().levels()[band], EqAnalyser::floorDb) << when;
        EXPECT_FALSE (curve.getAnalyser().hasData()) << when;
    };
    expectOnlyDecay (120, "no audio after the switch");

    // The OUT tap's own audio: nothing until a whole window of it has arrived.
    feed (ring, qfn::test::sine (1000.0, eqCurveAnalyserFs, 4000, 2, 1.0f), ScopeRing::afterOutputEq);
    expectOnlyDecay (3, "fewer than 4096 samples of the new tap");
    feed (ring, qfn::test::sine (1000.0, eqCurveAnalyserFs, 512, 2, 1.0f), ScopeRing::afterOutputEq);
    curve.updateAnalyser (frameSeconds, true);
    EXPECT_TRUE (curve.getAnalyser().hasData());
    EXPECT_GT (curve.getAnalyser().levels()[band], EqAnalyser::floorDb);
}

TEST_F (EqCurveAnalyser, ClosingAndReopeningWithoutAudioShowsNothingOld)
{
    curve.setScopeRing (&ring);
    curve.updateAnalyser (frameSeconds, true); // OUT
    feed (ring, qfn::test::sine (1000.0, eqCurveAnalyserFs, 8192, 2, 1.0f), ScopeRing::afterOutputEq);
    for (int frame = 0; frame < 40; ++frame)
        curve.updateAnalyser (frameSeconds, true);
    const auto band = (size_t) bandNearest (curve.getAnalyser(), 1000.0f);
    ASSERT_GT (curve.getAnalyser().levels()[band], -6.0f);

    curve.updateAnalyser (frameSeconds, false); // the panel closes
    for (int frame = 0; frame < 120; ++frame)   // and opens again, with no audio
    {
        curve.updateAnalyser (frameSeconds, true);
        ASSERT_EQ (curve.getAnalyser().levels()[band], EqAnalyser::floorDb) << "frame " << frame;
    }
    EXPECT_FALSE (curve.getAnalyser().hasData());
}

TEST_F (EqCurveAnalyser, BandsAboveHalfTheRateStayAtTheFloorNextToALoudTone)
{
    constexpr double rate = 32000.0;
    curve.setSampleRate (rate);
    curve.setScopeRing (&ring);
    curve.updateAnalyser (frameSeconds, true);
    feed (ring, qfn::test::sine (15500.0, rate, 8192, 2, 1.0f), ScopeRing::afterOutputEq);
    for (int frame = 0; frame < 40; ++frame)
        curve.updateAnalyser (frameSeconds, true);

    const auto tone = (size_t) bandNearest (curve.getAnalyser(), 15500.0f);
    ASSERT_GT (curve.getAnalyser().levels()[tone], -6.0f);
    int above = 0;
    for (size_t i = 0; i < (size_t) EqAnalyser::numBands; ++i)
    {
        if (curve.getAnalyser().bandCentreBin ((int) i) >= 0)
            continue;
        ++above;
        EXPECT_EQ (curve.getAnalyser().bandPowerOf ((int) i), 0.0f) << "band " << i;
        EXPECT_EQ (curve.getAnalyser().levels()[i], EqAnalyser::floorDb) << "band " << i << ", " << curve.getAnalyser().bandFrequency ((int) i) << " Hz";
    }
    EXPECT_GT (above, 0);
}

//==============================================================================
// Painting.

TEST_F (EqCurveAnalyser, NothingIsPaintedWithoutASchemeAndTheFrameIsFilledWithOne)
{
    EXPECT_EQ (qfn::test::countInk (qfn::test::renderComponent (curve)), 0);

    const auto& scheme = colourSchemeAt (0);
    const qfn::test::SchemeLookAndFeel look (curve, &scheme);
    const auto image = qfn::test::renderComponent (curve);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // the cut corner
    EXPECT_LE (qfn::test::colourDistance (image.getPixelAt (300, 130), scheme.bg), 6); // empty plot, off the grid lines
}

TEST_F (EqCurveAnalyser, TheSchemeFollowsTheLookAndFeelAndTheParentItIsAddedTo)
{
    // A second scheme whose background is told apart from the first one's in the plot.
    const auto& first = colourSchemeAt (0);
    int otherIndex = 1;
    while (otherIndex < qfn::colourSchemeCount()
           && qfn::test::colourDistance (colourSchemeAt (otherIndex).bg, first.bg) <= 40)
        ++otherIndex;
    ASSERT_LT (otherIndex, qfn::colourSchemeCount());
    const auto& other = colourSchemeAt (otherIndex);
    const juce::Point<int> emptyPlot (300, 130); // off the grid lines

    {
        qfn::test::SchemeLookAndFeel look (curve, &first);
        EXPECT_EQ (curve.getScheme(), &first);

        look.set (&other); // a theme change
        EXPECT_EQ (curve.getScheme(), &other);
        const auto image = qfn::test::renderComponent (curve);
        EXPECT_LE (qfn::test::colourDistance (image.getPixelAt (emptyPlot.x, emptyPlot.y), other.bg), 6);

        look.detach();
        EXPECT_EQ (curve.getScheme(), nullptr);
        EXPECT_EQ (qfn::test::countInk (qfn::test::renderComponent (curve)), 0);
    }

    // Added to a parent that already shows a scheme, the curve takes it without a look-and-feel change.
    juce::Component parent;
    const qfn::test::SchemeLookAndFeel parentLook (parent, &other);
    parent.addAndMakeVisible (curve);
    EXPECT_EQ (curve.getScheme(), &other);
    parent.removeChildComponent (&curve);
    EXPECT_EQ (curve.getScheme(), nullptr);
}

TEST_F (EqCurveAnalyser, ResponseIsStrokedWhereTheModelPutsItAndDimsWhenTheStageIsOff)
{
    qfn::test::FrameClockHost host (curve);
    const auto& scheme = colourSchemeAt (0);
    const qfn::test::SchemeLookAndFeel look (curve, &scheme);
    set ("out_hp", 20.0f);
    set ("out_lp", 20000.0f);
    set ("out_eq1_freq", 1000.0f);
    set ("out_eq1_gain", 12.0f);
    set ("out_eq1_q", 2.0f);
    curve.refresh();

    // In the column at 3 kHz (away from the handles) the row closest to the primary colour is where
    // the model puts the curve: y = 75 - L / 18 x 68 on this 150-pixel-high curve.
    const auto x = (int) qfn::EqCurveAxes::frequencyToX (3000.0f, curve.plotBounds());
    const auto modelY = 75.0f - curve.getModel().totalResponseDb (3000.0f) / 18.0f * 68.0f;
    auto closestToPrimary = [&] (const juce::Image& image)
    {
        auto best = std::make_pair (std::numeric_limits<int>::max(), -1);
        for (int y = 1; y < 149; ++y)
            best = std::min (best, std::make_pair (qfn::test::colourDistance (image.getPixelAt (x, y), scheme.primary), y));
        return best;
    };

    const auto on = closestToPrimary (qfn::test::renderComponent (curve));
    EXPECT_NEAR ((float) on.second + 0.5f, modelY, 1.0f);
    EXPECT_LT (on.first, 60);

    set ("out_eq_on", 0.0f);
    curve.refresh();
    host.frameAfter (1000); // finish the 160 ms dimming
    const auto off = closestToPrimary (qfn::test::renderComponent (curve));
    EXPECT_GT (off.first, on.first + 100); // drawn at 35 %
}

TEST_F (EqCurveAnalyser, PathsSampleTheCurveAtTwicePlotWidthWithinLimitsAndTheSpectrumAtEveryBand)
{
    const qfn::EqResponseModel model (harness.getState());
    qfn::EqCurvePainter painter;
    struct Case { int width; int points; };
    for (auto c : { Case { 12, 221 }, Case { 432, 861 }, Case { 1000, 1601 } })
    {
        painter.rebuildPaths (model, nullptr, c.width, 150);
        EXPECT_EQ (countPathPoints (painter.getResponseStroke()), c.points) << c.width;
        EXPECT_EQ (countPathPoints (painter.getResponseFill()), c.points + 2) << c.width; // from and back to the 0 dB line
    }

    painter.rebuildPaths (model, nullptr, 2, 150); // no plot left: empty paths
    EXPECT_TRUE (painter.getResponseStroke().isEmpty());

    painter.rebuildPaths (model, nullptr, 432, 150);
    EXPECT_TRUE (painter.getSpectrumStroke().isEmpty()); // no data yet
    qfn::EqCurvePainter::Spectrum levels;
    levels.fill (-39.0f); // half way up the -84..+6 scale
    painter.rebuildPaths (model, &levels, 432, 150);
    EXPECT_TRUE (painter.getSpectrumStroke().isEmpty()); // not marked: the paths are kept
    painter.spectrumChanged();
    painter.rebuildPaths (model, &levels, 432, 150);
    EXPECT_EQ (countPathPoints (painter.getSpectrumStroke()), 192);
    EXPECT_FLOAT_EQ (painter.getSpectrumStroke().getBounds().getY(), 149.0f - 148.0f * 0.5f);
    EXPECT_FLOAT_EQ (painter.getSpectrumFill().getBounds().getBottom(), 153.0f); // 4 pixels below the plot
}

TEST (EqCurvePainter, AnalyserColourKeepsThePrimaryHueAndLiftsItOffTheBackground)
{
    buildColourSchemes();
    qfn::EqCurvePainter painter;
    painter.setScheme (nullptr);
    EXPECT_EQ (painter.getAnalyserColour().getARGB(), 0u);

    // A saturated red primary on black: the hue stays, saturation x 0.55, full brightness; far
    // enough above the background already.
    auto scheme = colourSchemeAt (0);
    scheme.primary = juce::Colour (0xFFFF0000);
    scheme.bg = juce::Colour (0xFF000000);
    painter.setScheme (&scheme);
    EXPECT_EQ (painter.getAnalyserColour(), juce::Colour (0.0f, 0.55f, 1.0f, (juce::uint8) 255));

    // White background: no candidate can get 0.38 brighter, so it moves toward fxAccent eight times.
    scheme.bg = juce::Colour (0xFFFFFFFF);
    scheme.fxAccent = juce::Colour (0xFF0000FF);
    painter.setScheme (&scheme);
    auto expected = juce::Colour (0.0f, 0.55f, 1.0f, (juce::uint8) 255);
    for (int i = 0; i < 8; ++i)
        expected = expected.interpolatedWith (scheme.fxAccent, 0.3f);
    EXPECT_EQ (painter.getAnalyserColour(), expected);

    // Pure blue and a grey of the same perceived brightness (0.26): the candidate (115, 115, 255) is
    // only 0.24 brighter, and one move toward a white accent takes it past 0.38.
    scheme.primary = juce::Colour (0xFF0000FF);
    scheme.bg = juce::Colour (0xFF424242);
    scheme.fxAccent = juce::Colour (0xFFFFFFFF);
    painter.setScheme (&scheme);
    const auto candidate = juce::Colour (scheme.primary.getHue(), 0.55f, 1.0f, (juce::uint8) 255);
    EXPECT_EQ (painter.getAnalyserColour(), candidate.interpolatedWith (scheme.fxAccent, 0.3f));
}
