#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/GainAudioProcessor.h"
#include "processor/KnubPrefs.h"
#include "support/Display.h"
#include "support/GestureLog.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "ui/editor/GainAudioProcessorEditor.h"

namespace
{
using Editor = GainAudioProcessorEditor;

/** One processor with fresh settings and presets; editors are made on demand. Editors need the
    desktop (tooltip window, mouse cursors), so every test skips without a display. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (xvfb-run)";
        qfn::test::TestEnvironment::clearConfigFolder();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        qfn::test::TestEnvironment::clearConfigFolder();
    }

    /** Writes settings before the processor and editor read them. */
    static void setting (const juce::String& key, const juce::var& value) { KnubPrefs::get()->file->setValue (key, value); }

    GainAudioProcessor& makeProcessor()
    {
        processor = std::make_unique<GainAudioProcessor>();
        return *processor;
    }

    Editor& makeEditor()
    {
        if (processor == nullptr)
            makeProcessor();
        editor = std::make_unique<Editor> (*processor);
        return *editor;
    }

    float plain (const juce::String& id) const
    {
        auto* parameter = processor->parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    void setPlain (const juce::String& id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    std::unique_ptr<GainAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};

//==============================================================================
TEST_F (EditorTest, EveryChildExistsAndEachKnobIsBoundToItsParameter)
{
    auto& e = makeEditor();

    const std::array<const char*, Editor::numKnobs> ids { "buzz", "wd_wide", "disp", "disp_freq", "shift",
                                                          "shift_freq", "ts_amount", "ts_speed", "tight", "in_gain",
                                                          "out_gain", "in_hp", "in_lp", "out_hp", "out_lp" };
    const std::array<const char*, Editor::numKnobs> labels { "FUZZ", "WIDE", "AMOUNT", "FREQ", "SHIFT", "X OVER",
                                                             "AMOUNT", "SPEED", "TIGHT", "IN", "OUT", "IN HP",
                                                             "IN LP", "OUT HP", "OUT LP" };
    for (size_t slot = 0; slot < ids.size(); ++slot)
    {
        const auto& knob = e.knobs[slot];
        ASSERT_NE (knob, nullptr) << slot;
        ASSERT_NE (knob->parameter, nullptr) << ids[slot];
        EXPECT_EQ (knob->parameter->getParameterID(), ids[slot]);
        EXPECT_EQ (knob->label, labels[slot]);
        EXPECT_NE (knob->attachment, nullptr) << ids[slot];
        EXPECT_EQ (knob->getParentComponent(), &e) << ids[slot];
        EXPECT_TRUE (knob->description.isNotEmpty()) << ids[slot];
    }

    EXPECT_NE (e.macroAttachment, nullptr);
    EXPECT_NE (e.softClipAttachment, nullptr);
    EXPECT_NE (e.syncAttachment, nullptr);
    EXPECT_NE (e.presetBar, nullptr);
    EXPECT_NE (e.advancedPanel, nullptr);
    EXPECT_NE (e.glass, nullptr);
    EXPECT_NE (e.erosionPad, nullptr);
    ASSERT_NE (e.mixSlider, nullptr);
    ASSERT_NE (e.drySlider, nullptr);
    EXPECT_EQ (e.mixSlider->getParameter()->getParameterID(), "mix");
    EXPECT_EQ (e.drySlider->getParameter()->getParameterID(), "dry_gain");
    EXPECT_EQ (e.drySlider->valueKind, TextSlider::decibelKind);
    EXPECT_EQ (e.inputReadout.meter, &e.inputMeter);
    EXPECT_EQ (e.outputReadout.meter, &e.outputMeter);
    EXPECT_EQ (e.advancedPanel->curve.scopeRing, &processor->scopeRing);
    EXPECT_FALSE (e.macroSlider.isVisible());
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (&e.getLookAndFeel(), &e.lookAndFeel);
    for (auto* filter : { e.knobs[Editor::inHpKnob].get(), e.knobs[Editor::inLpKnob].get(),
                          e.knobs[Editor::outHpKnob].get(), e.knobs[Editor::outLpKnob].get() })
        EXPECT_FALSE (filter->isVisible());
}

TEST_F (EditorTest, TheMacroSliderFollowsKnubAndEachChangeIsOneCompleteGesture)
{
    auto& e = makeEditor();
    setPlain ("knub", 80.0f);
    EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 80.0);

    qfn::test::GestureLog log (*processor->parameters.getParameter ("knub"));
    e.macroSlider.setValue (20.0, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (plain ("knub"), 20.0f);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
}

TEST_F (EditorTest, CreatingAndDeletingEditorsRestoresThePresetHooks)
{
    auto& p = makeProcessor();
    ASSERT_NE (p.presetManager, nullptr);
    ASSERT_GE (p.presetManager->entries.size(), 2u);

    for (int round = 0; round < 3; ++round)
    {
        makeEditor();
        EXPECT_TRUE ((bool) p.presetManager->onChanged);
        editor.reset();
        EXPECT_FALSE ((bool) p.presetManager->onChanged) << round;
    }

    // With no editor left a load runs only the processor's hooks, and calls nothing of an editor.
    p.presetManager->selectPreset (1);
    EXPECT_EQ (p.presetManager->currentIndex, 1);
    setPlain ("buzz", 3.0f); // marks the preset modified: the change callback is empty
    qfn::test::pumpMessagesFor (50);
}
} // namespace
