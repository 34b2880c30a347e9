#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/EditorFixture.h"
#include "support/MessagePump.h"
#include "support/PeerInput.h"
#include "support/RepaintProbe.h"

#include <cmath>

using qfn::ColourScheme;
using qfn::ScopeRing;

namespace
{
using qfn::AdvancedPanel;
using qfn::AdvancedToggle;
using qfn::LevelMeter;
using qfn::MeterReadout;
using qfn::test::childOf;

using Editor = GainAudioProcessorEditor;

class EditorFrameTimerTest : public qfn::test::EditorFixture
{
protected:
    /** Opens or closes the advanced panel with a click on its toggle. */
    void clickAdvancedToggle() { clickOnScreen (childOf<AdvancedToggle> (*editor, "advancedToggle")); }

    /** The display box with its 2-unit margin at the editor's scale, physical pixels. */
    juce::Rectangle<int> displayDirtyArea() const
    {
        const auto s = (double) editor->getEditorScale();
        return juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (213 * s), (int) std::floor (31 * s),
                                                         (int) std::ceil (484 * s), (int) std::ceil (359 * s));
    }

    /** Watches what the editor asks to repaint (it is not on screen: nothing gets painted). */
    qfn::test::RepaintProbe& watchRepaints() { return qfn::test::RepaintProbe::attachTo (*editor); }

    /** One frame; whether it asked for the frame's repaint of the display box (children ask for
        their own areas). */
    bool tickRepaintsTheDisplay (qfn::test::RepaintProbe& probe)
    {
        probe.areas.clear();
        tick();
        return probe.asked (displayDirtyArea());
    }

    qfn::BypassAnimation& bypass() { return editor->getBypassAnimation(); }

};

//==============================================================================
TEST_F (EditorFrameTimerTest, PanelAnimationAdvancesByCappedStepsAndEndsExactlyAtItsHeight)
{
    setting (qfn::settingsKeys::advancedOpen, false);
    auto& e = showEditor();
    ASSERT_EQ (e.getHeight(), 358);

    const auto& limits = *e.getConstrainer();
    clickAdvancedToggle();
    ASSERT_EQ (limits.getFixedAspectRatio(), 0.0); // sliding: the height follows the panel freely

    // A 200 ms stall counts as 50 ms: a quarter of the 200 ms slide, whose eased amount is
    // 3 (1/4)^2 - 2 (1/4)^3 = 0.15625 of the panel's 325 units.
    tick (0.2);
    EXPECT_EQ (e.getHeight(), 358 + juce::roundToInt (325.0f * 0.15625f));

    run (0.2);
    EXPECT_EQ (e.getHeight(), 683);
    EXPECT_EQ (e.getWidth(), 700);
    EXPECT_DOUBLE_EQ (limits.getFixedAspectRatio(), 700.0 / 683.0); // at rest again
    EXPECT_TRUE (childOf<AdvancedPanel> (e, "advancedPanel").isVisible());

    // Closing ends at exactly the closed height with the panel hidden again.
    clickAdvancedToggle();
    run (0.25);
    EXPECT_EQ (e.getHeight(), 358);
    EXPECT_DOUBLE_EQ (limits.getFixedAspectRatio(), 700.0 / 358.0);
    EXPECT_FALSE (childOf<AdvancedPanel> (e, "advancedPanel").isVisible());
}

TEST_F (EditorFrameTimerTest, PanelAnimationKeepsTheScaleItStartedWith)
{
    setting (qfn::settingsKeys::advancedOpen, false);
    setting (qfn::settingsKeys::editorScale, 1.5);
    auto& e = showEditor();
    ASSERT_FLOAT_EQ (e.getEditorScale(), 1.5f);

    clickAdvancedToggle();
    run (0.3);
    EXPECT_FLOAT_EQ (e.getEditorScale(), 1.5f);
    EXPECT_EQ (e.getWidth(), 1050);
    EXPECT_EQ (e.getHeight(), 1024);
}

TEST_F (EditorFrameTimerTest, BypassFadesInWithABlinkingLabelAndResetsTheMeters)
{
    auto& e = makeEditor();
    processor->inputLevel = 0.5f;
    tick();
    ASSERT_GT (childOf<LevelMeter> (e, "inputMeter").getLevelDb(), -7.0f);

    setBypass (true);
    tick();
    EXPECT_NEAR (bypass().getFade(), 1.0f - std::exp (-0.016f / 0.16f), 1.0e-6f);
    EXPECT_EQ (childOf<LevelMeter> (e, "inputMeter").getLevelDb(), LevelMeter::floorDb);
    EXPECT_EQ (bypass().getBounceCount(), 0);

    // While bypassed the meters are not fed.
    tick();
    EXPECT_EQ (childOf<LevelMeter> (e, "inputMeter").getLevelDb(), LevelMeter::floorDb);

    // The fade snaps to 1 once within 0.002 of it.
    run (1.0);
    EXPECT_EQ (bypass().getFade(), 1.0f);

    // Blink: lit for 0.68 s of every 1.15 s, starting lit.
    setBypass (false);
    run (2.0);
    ASSERT_EQ (bypass().getFade(), 0.0f);
    setBypass (true);

    double firstDark = -1.0, relit = -1.0;
    const auto start = now;
    for (int i = 0; i < 130 && relit < 0.0; ++i)
    {
        tick (0.01);
        if (firstDark < 0.0 && ! bypass().isLabelLit())
            firstDark = now - start;
        else if (firstDark >= 0.0 && bypass().isLabelLit())
            relit = now - start;
    }
    EXPECT_NEAR (firstDark, 0.68, 0.015);
    EXPECT_NEAR (relit, 1.15, 0.015);

    // Off: the fade falls back to 0 and the blink clock rests.
    setBypass (false);
    run (2.0);
    EXPECT_EQ (bypass().getFade(), 0.0f);
    EXPECT_TRUE (bypass().isLabelLit()); // the blink rests at its lit start
}

TEST_F (EditorFrameTimerTest, TheFlyingLogoStartsAtTheKnobAndBouncesOffTheWindowWalls)
{
    auto& e = showEditor();
    bypass().showStill (0.0f, { 100.0f, 100.0f }, 7, false);
    setBypass (true);
    tick();
    EXPECT_TRUE (bypass().isLogoFlying());
    EXPECT_EQ (bypass().getBounceCount(), 0);
    EXPECT_NEAR (bypass().getLogoPosition().x, 349.5f + 58.9f * 0.016f, 1.0e-4f);
    EXPECT_NEAR (bypass().getLogoPosition().y, 192.0f - 74.1f * 0.016f, 1.0e-4f);

    // The top wall (30.4) comes first, after (192 - 30.4) / 74.1 = 2.18 s.
    double bounceTime = -1.0;
    for (int i = 0; i < 300 && bounceTime < 0.0; ++i)
    {
        tick (0.01);
        if (bypass().getBounceCount() > 0)
            bounceTime = now - startTime;
    }
    EXPECT_NEAR (bounceTime, 2.18, 0.02);
    EXPECT_EQ (bypass().getLogoPosition().y, 30.4f);
    EXPECT_GT (bypass().getLogoVelocity().y, 0.0f);
    EXPECT_GT (bypass().getLogoVelocity().x, 0.0f);

    // The bottom wall follows the window: 358 - 30.4 closed, 683 - 30.4 open.
    struct Case
    {
        bool open;
        float bottom;
    };
    for (const auto& c : { Case { false, 327.6f }, Case { true, 652.6f } })
    {
        if (childOf<AdvancedToggle> (e, "advancedToggle").isOpen() != c.open)
        {
            clickAdvancedToggle();
            run (0.3);
        }
        bypass().throwLogo ({ 349.5f, c.bottom - 1.0f }, { 0.0f, 500.0f }); // clear of the side walls
        const auto bounces = bypass().getBounceCount();
        tick();
        EXPECT_FLOAT_EQ (bypass().getLogoPosition().y, c.bottom) << c.open;
        EXPECT_EQ (bypass().getLogoVelocity().y, -500.0f);
        EXPECT_EQ (bypass().getBounceCount(), bounces + 1);
    }

    // A corner hit bounces on both axes in one tick.
    bypass().throwLogo ({ 669.0f, 31.0f }, { 100.0f, -100.0f });
    const auto bounces = bypass().getBounceCount();
    tick();
    EXPECT_EQ (bypass().getBounceCount(), bounces + 2);
    EXPECT_EQ (bypass().getLogoPosition().x, 669.6f);
    EXPECT_EQ (bypass().getLogoPosition().y, 30.4f);
}

TEST_F (EditorFrameTimerTest, HeatFollowsTheMacroAndTheOutputLevel)
{
    makeEditor();
    setMacro (127.0f);
    processor->outputLevel = 1.0f;
    tick();
    EXPECT_EQ (macroDisplay().getMacroHeat().getRawHeat(), 1.0f);
    EXPECT_EQ (macroDisplay().getMacroHeat().getHeat(), 1.0f);
    EXPECT_EQ (macroDisplay().getMacroHeat().getLevelEnvelope(), 1.0f);
    EXPECT_FLOAT_EQ (macroDisplay().getParticles().getIntensity(), 1.0f);
    EXPECT_NE (macroDisplay().getValueShake(), juce::Point<float>());

    // Heat starts above 40 % of the macro (the parameter moves in whole steps).
    setMacro (50.0f);
    tick();
    EXPECT_EQ (macroDisplay().getMacroHeat().getRawHeat(), 0.0f);
    setMacro (89.0f);
    tick();
    EXPECT_NEAR (macroDisplay().getMacroHeat().getRawHeat(), (89.0f / 127.0f - 0.4f) / 0.6f, 1.0e-6f);

    // Silence (-60 dB or below) lets the envelope fall with a 0.15 s time constant.
    setMacro (127.0f);
    processor->outputLevel = 0.0001f;
    tick();
    EXPECT_NEAR (macroDisplay().getMacroHeat().getLevelEnvelope(), std::exp (-0.016f / 0.15f), 1.0e-5f);
    EXPECT_EQ (macroDisplay().getMacroHeat().getRawHeat(), 1.0f);
    EXPECT_FLOAT_EQ (macroDisplay().getMacroHeat().getHeat(), macroDisplay().getMacroHeat().getLevelEnvelope());

    // Once the heat is gone: no particles and no shake, even with the macro at 127.
    processor->outputLevel = 0.0f;
    run (1.5);
    EXPECT_EQ (macroDisplay().getMacroHeat().getLevelEnvelope(), 0.0f);
    EXPECT_EQ (macroDisplay().getMacroHeat().getHeat(), 0.0f);
    EXPECT_TRUE (macroDisplay().getParticles().getStreaks().empty());
    EXPECT_EQ (macroDisplay().getValueShake(), juce::Point<float>());
    EXPECT_EQ (macroDisplay().getWordmarkShake(), juce::Point<float>());

    // A rise is instant.
    processor->outputLevel = juce::Decibels::decibelsToGain (-30.0f);
    tick();
    EXPECT_NEAR (macroDisplay().getMacroHeat().getLevelEnvelope(), 0.5f, 1.0e-5f);
}

TEST_F (EditorFrameTimerTest, WithoutVisualEffectsTheBypassShowsNoFlightParticlesOrShake)
{
    makeEditor();
    processor->vfxEnabled = false;
    setMacro (127.0f);
    processor->outputLevel = 1.0f;
    run (0.2);
    EXPECT_EQ (macroDisplay().getMacroHeat().getHeat(), 1.0f);
    EXPECT_EQ (macroDisplay().getParticles().getIntensity(), 0.0f);
    EXPECT_TRUE (macroDisplay().getParticles().getStreaks().empty());
    EXPECT_EQ (macroDisplay().getValueShake(), juce::Point<float>());

    setBypass (true);
    run (0.5);
    EXPECT_GT (bypass().getFade(), 0.9f);
    EXPECT_FALSE (bypass().isLogoFlying());
    EXPECT_EQ (bypass().getLogoPosition().x, 349.5f);
    EXPECT_EQ (bypass().getLogoPosition().y, 192.0f);
    EXPECT_EQ (macroDisplay().getMacroHeat().getHeat(), 0.0f);
    EXPECT_EQ (macroDisplay().getMacroHeat().getLevelEnvelope(), 0.0f);
}

TEST_F (EditorFrameTimerTest, TheDisplayedMacroMovesAQuarterOfTheWayPerTick)
{
    makeEditor();
    setMacro (0.0f);
    run (0.5);
    ASSERT_EQ (macroDisplay().getMacroHeat().getShownMacro(), 0.0f);

    setMacro (127.0f);
    tick (0.05);
    EXPECT_FLOAT_EQ (macroDisplay().getMacroHeat().getShownMacro(), 0.25f);
    tick (0.001); // per tick, not per second
    EXPECT_FLOAT_EQ (macroDisplay().getMacroHeat().getShownMacro(), 0.4375f);
    run (1.0);
    EXPECT_EQ (macroDisplay().getMacroHeat().getShownMacro(), 1.0f);
}

TEST_F (EditorFrameTimerTest, MetersAndReadoutsShowTheProcessorLevels)
{
    auto& e = makeEditor();
    processor->inputLevel = 0.5f;
    processor->outputLevel = 0.25f;
    tick();
    EXPECT_NEAR (childOf<LevelMeter> (e, "inputMeter").getLevelDb(), -6.02f, 0.01f);
    EXPECT_NEAR (childOf<LevelMeter> (e, "outputMeter").getLevelDb(), -12.04f, 0.01f);
    EXPECT_EQ (childOf<MeterReadout> (e, "inputReadout").getText(), "-6.0");
    EXPECT_EQ (childOf<MeterReadout> (e, "outputReadout").getText(), "-12.0");

    // Bypassed: reset to silence and left there, the readouts keep their last text.
    setBypass (true);
    run (0.1);
    EXPECT_EQ (childOf<LevelMeter> (e, "outputMeter").getLevelDb(), LevelMeter::floorDb);
    EXPECT_EQ (childOf<MeterReadout> (e, "outputReadout").getText(), "-12.0");
}

TEST_F (EditorFrameTimerTest, TheAnalyserRunsOnlyWhileThePanelShowsAndNothingIsBypassed)
{
    auto& e = showEditor();
    ASSERT_TRUE (childOf<AdvancedPanel> (e, "advancedPanel").isVisible());
    tick();
    EXPECT_NE (processor->scopeRing.getSelectedTap(), ScopeRing::none);

    setBypass (true);
    tick();
    EXPECT_EQ (processor->scopeRing.getSelectedTap(), ScopeRing::none);

    setBypass (false);
    tick();
    EXPECT_NE (processor->scopeRing.getSelectedTap(), ScopeRing::none);

    clickAdvancedToggle(); // closing: still running while the panel slides away
    tick();
    EXPECT_NE (processor->scopeRing.getSelectedTap(), ScopeRing::none);
    run (0.3);
    EXPECT_EQ (processor->scopeRing.getSelectedTap(), ScopeRing::none);
}

TEST_F (EditorFrameTimerTest, AChildsAnimationsMoveWithTheEditorsFramesAndNotOtherwise)
{
    auto& e = showEditor();
    tick();

    // A hover on a button: its Tween moves by the frames' time, however long the machine takes.
    auto& cog = childOf<qfn::SettingsCog> (header(), "settingsCog");
    input->move ({ -20.0f, -20.0f });
    input->move (input->centreOf (cog));
    ASSERT_TRUE (cog.getHoverTween().forward);
    EXPECT_TRUE (cog.isAnimating());
    juce::Thread::sleep (30);
    qfn::test::renderComponent (cog);
    EXPECT_EQ (cog.getHoverTween().progress, 0.0f); // time passed, but no frame

    tick (0.070); // half of the 140 ms hover
    qfn::test::renderComponent (cog);
    qfn::test::renderComponent (cog); // a second paint in the same frame moves nothing
    EXPECT_FLOAT_EQ (cog.getHoverTween().progress, 0.5f);
    tick (0.070);
    qfn::test::renderComponent (cog);
    EXPECT_FLOAT_EQ (cog.getHoverTween().progress, 1.0f);
    tick();
    EXPECT_FALSE (cog.isAnimating()); // at rest: it takes no more frames

    // A knob's glide to its default: set by the frames only.
    auto& knob = childOf<qfn::KnubKnob> (e, qfn::ids::buzz);
    const auto from = (double) knob.getParameter()->getNormalisableRange().end;
    knob.setValue (from, juce::sendNotificationSync);
    qfn::test::pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50); // no earlier click counts
    input->doubleClick (input->at (knob, { (float) knob.getWidth() / 2.0f, knob.getGeometry().radius }));
    ASSERT_TRUE (knob.isGliding());
    const auto to = knob.getGlideTarget();
    ASSERT_NE (to, from);
    qfn::test::pumpMessagesFor (30);
    EXPECT_EQ (knob.getValue(), from); // time passed, but no frame

    tick (0.090); // half of the 180 ms glide: the cubic ease-out has covered 7/8 (on the knob's steps)
    EXPECT_NEAR (knob.getValue(), from + (to - from) * 7.0 / 8.0, 0.5 * knob.getInterval() + 1.0e-9);
    tick (0.090);
    EXPECT_FALSE (knob.isGliding());
    EXPECT_EQ (knob.getValue(), to);
    EXPECT_FALSE (knob.isAnimating());
}

TEST_F (EditorFrameTimerTest, ShakeOffsetStaysWithinItsReachAndIgnoresAmountsBelowTheThreshold)
{
    struct Case
    {
        float threshold, magnitude, reach; // reach at full amount = (0.85 - t) / (1 - t) x magnitude
    };
    for (const auto& c : { Case { 0.2f, 3.0f, 0.8125f * 3.0f }, Case { 0.3f, 2.0f, 0.7857143f * 2.0f } })
    {
        juce::Random rng (42), reference (42);
        float x = 1.0f, y = 1.0f;
        qfn::MacroDisplay::shakeOffset (x, y, c.threshold - 0.01f, c.threshold, c.magnitude, rng);
        EXPECT_EQ (x, 0.0f);
        EXPECT_EQ (y, 0.0f);
        EXPECT_EQ (rng.nextInt(), reference.nextInt()) << "no random draw below the threshold";

        float maxX = 0.0f;
        for (int i = 0; i < 2000; ++i)
        {
            qfn::MacroDisplay::shakeOffset (x, y, 1.0f, c.threshold, c.magnitude, rng);
            ASSERT_LE (std::abs (x), c.reach + 1.0e-5f);
            ASSERT_LE (std::abs (y), c.reach + 1.0e-5f);
            maxX = std::max (maxX, std::abs (x));
        }
        EXPECT_GT (maxX, 0.95f * c.reach);

        // x then y from two successive draws.
        juce::Random a (7), b (7);
        qfn::MacroDisplay::shakeOffset (x, y, 1.0f, c.threshold, c.magnitude, a);
        const auto r1 = b.nextFloat(), r2 = b.nextFloat();
        EXPECT_FLOAT_EQ (x, (r1 - 0.5f) * 2.0f * c.reach);
        EXPECT_FLOAT_EQ (y, (r2 - 0.5f) * 2.0f * c.reach);
    }
}

TEST_F (EditorFrameTimerTest, EffectFramePacingFollowsTheFixedRate)
{
    auto& e = makeEditor();
    auto& probe = watchRepaints();
    setMacro (127.0f);
    processor->outputLevel = 1.0f;
    run (1.0); // the displayed macro settles; particles keep moving
    ASSERT_FALSE (macroDisplay().getParticles().getStreaks().empty());

    // 30 Hz: motion is repainted once 1/30 - 1/120 = 25 ms have passed, i.e. every second tick.
    processor->vfxFrameHz = 30;
    const auto first = tickRepaintsTheDisplay (probe);
    std::vector<bool> pattern;
    for (int i = 0; i < 6; ++i)
        pattern.push_back (tickRepaintsTheDisplay (probe));
    const std::vector<bool> expected = first ? std::vector<bool> { false, true, false, true, false, true }
                                             : std::vector<bool> { true, false, true, false, true, false };
    EXPECT_EQ (pattern, expected);

    // A macro change is repainted on the next tick, whatever the rate.
    processor->vfxFrameHz = 5;
    tick();
    ASSERT_FALSE (tickRepaintsTheDisplay (probe));
    setMacro (100.0f);
    EXPECT_TRUE (tickRepaintsTheDisplay (probe));
    e.setCachedComponentImage (nullptr);
}

TEST_F (EditorFrameTimerTest, NothingMovingAndNothingChangedRequestsNoRepaint)
{
    auto& e = makeEditor();
    auto& probe = watchRepaints();
    processor->outputLevel = 0.0f;
    EXPECT_TRUE (tickRepaintsTheDisplay (probe)); // the first tick always paints
    run (2.0); // the level envelope falls to rest
    probe.areas.clear();
    run (0.5);
    EXPECT_FALSE (probe.asked (displayDirtyArea()));
    e.setCachedComponentImage (nullptr);
}

TEST_F (EditorFrameTimerTest, DirtyRectangleCoversTheDisplayTheFadeOrTheFlyingLogo)
{
    auto& e = makeEditor();
    auto& probe = watchRepaints();

    setMacro (10.0f);
    EXPECT_TRUE (tickRepaintsTheDisplay (probe));
    EXPECT_FALSE (probe.lastWasAll);
    EXPECT_EQ (probe.lastArea, displayDirtyArea());

    // While the fade moves, the whole editor.
    setBypass (true);
    tick();
    tick();
    EXPECT_FALSE (probe.lastWasAll);
    EXPECT_EQ (probe.lastArea, e.getLocalBounds());

    // Faded in with the logo flying: the display, the logo now and where the last frame had it,
    // and the label.
    run (2.0);
    ASSERT_EQ (bypass().getFade(), 1.0f);
    const auto before = e.knobRepaintArea();
    tick();
    ASSERT_NE (before, e.knobRepaintArea());
    const auto label = (bypassOverlay().getLabelBounds() * e.getEditorScale()).getSmallestIntegerContainer().expanded (2);
    const auto expected = displayDirtyArea().getUnion (e.knobRepaintArea()).getUnion (before).getUnion (label);
    EXPECT_EQ (probe.lastArea, expected.getIntersection (e.getLocalBounds())); // a repaint stays inside the editor

    e.setCachedComponentImage (nullptr);
}
} // namespace
