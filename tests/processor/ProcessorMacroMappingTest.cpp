#include <gtest/gtest.h>

#include "processor/ShiftControl.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"
#include "support/SnappedValue.h"

#include <cmath>

using qfn::shiftKnobToHz;

namespace
{
constexpr double macroMappingRate = 48000.0;
constexpr int macroMappingBlock = 256;

/** A host transport under the test's control. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (bpm > 0.0)
            info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setPpqPosition (quarterNotes);
        return info;
    }

    bool hasPosition = true;
    double bpm = 120.0;
    bool playing = false;
    double quarterNotes = 0.0;
};

/** The knob value in the middle of a row of the division table, above the centre (or below it). */
float knobForDivision (int row, bool below = false)
{
    const auto distance = ((float) row + 0.5f) * 63.0f / 19.0f;
    return below ? 64.0f - distance : 64.0f + distance;
}

class ProcessorMacroMappingTest : public ::testing::Test
{
protected:
    void SetUp() override { harness.prepare (macroMappingRate, macroMappingBlock); }

    void runBlock()
    {
        auto buffer = qfn::test::noise (macroMappingBlock, 2, seed++, 0.2f);
        harness.process (buffer);
    }

    /** The hidden value as the parameter keeps it once plainValue is written (range and step). */
    float snapped (const juce::String& id, float plainValue)
    {
        return qfn::test::snappedPlain (harness.processor.chainParams, id, plainValue);
    }

    const qfn::dsp::FreqShift& shifter() const { return harness.processor.getFrequencyShifter(); }

    qfn::test::ProcessorHarness harness;
    std::uint32_t seed = 1;
};

struct HiddenWrite
{
    const char* macro;
    float macroValue;
    const char* hiddenId;
    float expected; // as written, before the parameter's step
};
} // namespace

TEST_F (ProcessorMacroMappingTest, MacrosAtTheirEndsWriteTheTabledHiddenValues)
{
    // Each macro goes to 127 and then to 0, so every value is really written by the mapping. The
    // outer and buzz EQ mappings run while their stage fades out, which takes the block after a
    // macro reaches 0.
    const HiddenWrite cases[] {
        { "knub", 127.0f, "util_gain", -6.0f },
        { "knub", 127.0f, "r1_chr0_dryWet", 10.0f },
        { "knub", 127.0f, "r1_sat0_dryWet", 100.0f },
        { "knub", 127.0f, "r1_drum0_dryWet", 50.0f },
        { "knub", 127.0f, "r2_mbd0_amount", 25.0f },
        { "knub", 127.0f, "outer_eq.band1_gain", 4.09000015f * 0.787401974f },
        { "knub", 127.0f, "outer_eq.band4_gain", -0.330000013f * 0.787401974f },
        { "knub", 127.0f, "outer_eq.band5_gain", 8.0f },
        { "knub", 127.0f, "outer_eq.band8_gain", 4.0f },
        { "knub", 0.0f, "util_gain", 0.0f },
        { "knub", 0.0f, "r2_mbd0_amount", 0.0f },
        { "knub", 0.0f, "outer_eq.band1_gain", 0.0f },
        { "knub", 0.0f, "outer_eq.band5_gain", 0.0f },
        { "wd_wide", 127.0f, "wd_tr_util0_gain", -1.0f },
        { "wd_wide", 127.0f, "wd_tr_util0_width", 150.0f },
        { "wd_wide", 0.0f, "wd_tr_util0_gain", 1.0f },
        { "wd_wide", 0.0f, "wd_tr_util0_width", 100.0f },
        { "buzz", 127.0f, "bz_c2_eros_amount", 100.0f },
        { "buzz", 0.0f, "bz_c2_eros_amount", 36.4366455f },
        { "dry_wet", 100.0f, "r1_mbd0_amount", 100.0f },
        { "dry_wet", 3.9f, "r1_mbd0_amount", 3.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.macro) + " " + juce::String (c.macroValue) + " -> " + c.hiddenId);
        harness.set (c.macro, c.macroValue == 0.0f ? 127.0f : 0.0f); // come from the other end
        runBlock();
        runBlock();
        harness.set (c.macro, c.macroValue);
        runBlock();
        runBlock();
        EXPECT_EQ (harness.hidden (c.hiddenId), snapped (c.hiddenId, c.expected));
    }

    EXPECT_FLOAT_EQ (harness.hidden ("outer_eq.band1_gain"), 0.0f);
    harness.set ("knub", 127.0f);
    runBlock();
    EXPECT_NEAR (harness.hidden ("outer_eq.band1_gain"), 3.2204742f, 0.005f); // on its 0.01 step
}

TEST_F (ProcessorMacroMappingTest, BuzzEqIsFlattenedWhileFuzzMoves)
{
    harness.set ("buzz", 0.0f);
    runBlock();
    harness.setHidden ("buzz_eq.band2_gain", 5.0f);
    harness.setHidden ("buzz_eq.outGain", -3.0f);
    runBlock();
    EXPECT_EQ (harness.hidden ("buzz_eq.band2_gain"), 5.0f); // FUZZ at 0: the stage and its mapping are off

    harness.set ("buzz", 64.0f);
    runBlock();
    EXPECT_EQ (harness.hidden ("buzz_eq.band2_gain"), 0.0f);
    EXPECT_EQ (harness.hidden ("buzz_eq.outGain"), 0.0f);
}

TEST_F (ProcessorMacroMappingTest, GuardedWritesWaitForTheirThresholdAndReturnAfterARearm)
{
    harness.set ("knub", 100.0f);
    harness.set ("dry_wet", 20.0f);
    runBlock();
    EXPECT_EQ (harness.hidden ("util_gain"), snapped ("util_gain", -6.0f * 100.0f / 127.0f));

    // Overwrite three guarded values; with the macros held still nothing writes them back.
    const auto overwrite = [this] {
        harness.setHidden ("util_gain", 3.0f);
        harness.setHidden ("outer_eq.band5_gain", 1.0f);
        harness.setHidden ("r1_mbd0_amount", 77.0f);
    };
    overwrite();
    runBlock();
    EXPECT_EQ (harness.hidden ("util_gain"), 3.0f);
    EXPECT_EQ (harness.hidden ("outer_eq.band5_gain"), 1.0f);
    EXPECT_EQ (harness.hidden ("r1_mbd0_amount"), 77.0f);

    // "dry_wet" moves by its step 0.1, which passes its 0.05 threshold.
    harness.set ("dry_wet", 20.1f);
    runBlock();
    EXPECT_EQ (harness.hidden ("r1_mbd0_amount"), snapped ("r1_mbd0_amount", 20.1f));

    // A preparation re-arms the processor's own detectors, not the chains'.
    overwrite();
    harness.prepare (macroMappingRate, macroMappingBlock);
    runBlock();
    EXPECT_EQ (harness.hidden ("util_gain"), 3.0f);
    EXPECT_EQ (harness.hidden ("outer_eq.band5_gain"), snapped ("outer_eq.band5_gain", 8.0f * 100.0f / 127.0f));
    EXPECT_EQ (harness.hidden ("r1_mbd0_amount"), snapped ("r1_mbd0_amount", 20.1f));

    // Reloading the recipes (as after a preset load) re-arms all of them: the macros win again.
    overwrite();
    harness.processor.resetChainParameters();
    runBlock();
    EXPECT_EQ (harness.hidden ("util_gain"), snapped ("util_gain", -6.0f * 100.0f / 127.0f));
    EXPECT_EQ (harness.hidden ("outer_eq.band5_gain"), snapped ("outer_eq.band5_gain", 8.0f * 100.0f / 127.0f));
    EXPECT_EQ (harness.hidden ("r1_mbd0_amount"), snapped ("r1_mbd0_amount", 20.1f));
}

TEST_F (ProcessorMacroMappingTest, ShiftFreeModeFollowsTheKnob)
{
    harness.set ("shift_freq", 700.0f);
    struct Case { float knob, expectedHz, expectedControl; };
    const Case cases[] {
        { 127.0f, 1000.0f, 127.0f },
        { 0.0f, -1000.0f, 0.0f },
        { 1.0f, -1000.0f, 1.0f },
        { 64.04f, shiftKnobToHz (64.04f), 64.5f },  // +0.63 Hz; kept out of the shifter's dead zone
        { 63.9f, shiftKnobToHz (63.9f), 63.49f },
        { 95.5f, 500.0f, 95.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knob);
        harness.set ("shift", c.knob);
        runBlock();
        EXPECT_TRUE (shifter().useShiftHzOverride);
        EXPECT_NEAR (shifter().shiftHzOverride, c.expectedHz, 1.0e-3f); // the knob keeps 0.01 steps
        EXPECT_NEAR (shifter().controlValue, c.expectedControl, 1.0e-4f);
        EXPECT_EQ (shifter().crossoverHz, 700.0f);
        EXPECT_FALSE (shifter().phaseResetRequested);
    }
}

TEST_F (ProcessorMacroMappingTest, ShiftSyncFollowsTheHostTempoAndPosition)
{
    TestPlayHead playHead;
    harness.set ("shift_sync", 1.0f);

    // No play head: 120 beats per minute; one cycle per quarter note is 2 Hz, downwards below 64.
    harness.set ("shift", knobForDivision (7)); // "1/4"
    runBlock();
    EXPECT_FLOAT_EQ (shifter().shiftHzOverride, 2.0f);
    EXPECT_FALSE (shifter().phaseResetRequested);
    harness.set ("shift", knobForDivision (7, true));
    runBlock();
    EXPECT_FLOAT_EQ (shifter().shiftHzOverride, -2.0f);
    harness.set ("shift", knobForDivision (0)); // "4 BAR"
    runBlock();
    EXPECT_FLOAT_EQ (shifter().shiftHzOverride, 0.125f);

    // The host's tempo, followed from block to block.
    harness.processor.setPlayHead (&playHead);
    harness.set ("shift", knobForDivision (10)); // "1/8"
    for (const auto& [bpm, expectedHz] : { std::pair { 90.0, 3.0f }, { 140.0, 140.0f / 60.0f / 0.5f } })
    {
        playHead.bpm = bpm;
        runBlock();
        EXPECT_FLOAT_EQ (shifter().shiftHzOverride, expectedHz) << bpm;
    }

    // A play head without a tempo, or without a position, counts as 120.
    playHead.bpm = 0.0;
    runBlock();
    EXPECT_FLOAT_EQ (shifter().shiftHzOverride, 4.0f);
    playHead.hasPosition = false;
    runBlock();
    EXPECT_FLOAT_EQ (shifter().shiftHzOverride, 4.0f);

    // While the host plays, the phase is locked to its position in quarter notes.
    playHead.hasPosition = true;
    playHead.bpm = 120.0;
    playHead.playing = true;
    playHead.quarterNotes = 5.5;
    harness.set ("shift", knobForDivision (4)); // "1/2": two quarter notes per cycle
    runBlock();
    EXPECT_TRUE (shifter().phaseResetRequested);
    EXPECT_NEAR (shifter().resetPhase, juce::MathConstants<double>::twoPi * 0.75, 1.0e-12);
    harness.set ("shift", knobForDivision (4, true));
    runBlock();
    EXPECT_NEAR (shifter().resetPhase, -juce::MathConstants<double>::twoPi * 0.75, 1.0e-12);

    playHead.playing = false;
    runBlock();
    EXPECT_FALSE (shifter().phaseResetRequested);

    harness.processor.setPlayHead (nullptr);
}

TEST_F (ProcessorMacroMappingTest, DispSwitchesOnJustAboveHalfAKnobUnit)
{
    harness.makeNeutral();
    auto at = [this] (float disp) {
        harness.prepare (macroMappingRate, macroMappingBlock);
        harness.set ("disp", disp);
        auto buffer = qfn::test::noise (4096, 2, 90, 0.3f);
        const auto input = buffer;
        harness.processInBlocks (buffer, macroMappingBlock);
        return qfn::test::firstDifference (buffer.getReadPointer (0) + 288, input.getReadPointer (0), 4096 - 288);
    };
    EXPECT_EQ (at (0.5f), -1);   // off: the neutral path stays exact
    EXPECT_NE (at (0.51f), -1);  // on
}
