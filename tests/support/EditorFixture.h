#pragma once

#include "processor/GainAudioProcessor.h"
#include "processor/KnubPrefs.h"
#include "support/ChildById.h"
#include "support/Display.h"
#include "support/PeerInput.h"
#include "support/TestEnvironment.h"
#include "ui/editor/GainAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace qfn::test
{
/** The editor's knob of row `row` of the main row's table (qfn::editor::mainRowKnobs). */
inline KnubKnob& knobOf (const GainAudioProcessorEditor& editor, int row)
{
    return childOf<KnubKnob> (editor, qfn::editor::mainRowKnobs[(size_t) row].knob.parameterId);
}

/** One processor with fresh settings and presets, and an editor made on demand with its timer
    stopped, so a test drives the frames itself through advanceFrame with a clock of its own
    (starting at `startTime`). Editors need the desktop (tooltip window, mouse cursors, focus), so
    every test skips without a display. */
class EditorFixture : public ::testing::Test
{
protected:
    static constexpr double startTime = 1000.0; // seconds on the test's frame clock

    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display (xvfb-run)";
        TestEnvironment::clearConfigFolder();
    }

    void TearDown() override
    {
        input.reset();
        editor.reset();
        processor.reset();
        TestEnvironment::clearConfigFolder();
    }

    /** Writes a setting before the processor and editor read it. */
    static void setting (const juce::String& key, const juce::var& value) { KnubPrefs::get()->file->setValue (key, value); }

    GainAudioProcessorEditor& makeEditor()
    {
        if (processor == nullptr)
            processor = std::make_unique<GainAudioProcessor>();
        editor = std::make_unique<GainAudioProcessorEditor> (*processor);
        editor->stopTimer();
        editor->restartFrameClock (startTime);
        now = startTime;
        return *editor;
    }

    /** A fresh editor as a window of its own, for tests that send it input through its peer
        (`input`). */
    GainAudioProcessorEditor& showEditor()
    {
        input.reset();
        auto& e = makeEditor();
        input = std::make_unique<PeerInput> (e);
        return e;
    }

    /** Clicks the centre of `target`, a child of the editor, through the editor's window (shown for
        the first click when the test made the editor without a window). */
    void clickOnScreen (juce::Component& target)
    {
        if (input == nullptr)
            input = std::make_unique<PeerInput> (*editor);
        input->click (input->centreOf (target));
    }

    /** Advances the test clock by `seconds` and runs one frame. */
    void tick (double seconds = 0.016)
    {
        now += seconds;
        editor->advanceFrame (now);
    }

    /** Runs frames `step` apart for `seconds`. */
    void run (double seconds, double step = 0.016)
    {
        for (double t = 0.0; t < seconds - 1.0e-9; t += step)
            tick (step);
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

    void setBypass (bool on) { processor->parameters.getParameter (ids::bypass)->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    /** The macro at `knub` (0..127) on the parameter and the macro display at once. */
    void setMacro (float knub)
    {
        setPlain (ids::knub, knub);
        macroDisplay().setMacroValue (knub, juce::dontSendNotification);
    }

    qfn::MacroDisplay& macroDisplay() const { return childOf<qfn::MacroDisplay> (*editor, "macroDisplay"); }
    qfn::BypassOverlay& bypassOverlay() const { return childOf<qfn::BypassOverlay> (*editor, "bypassOverlay"); }
    qfn::HeaderSection& header() const { return childOf<qfn::HeaderSection> (*editor, "header"); }
    qfn::BrandBadge& brandBadge() const { return childOf<qfn::BrandBadge> (header(), "brandBadge"); }

    std::unique_ptr<GainAudioProcessor> processor;
    std::unique_ptr<GainAudioProcessorEditor> editor;
    std::unique_ptr<PeerInput> input; // declared after the editor: the window leaves the desktop first
    double now = startTime;
};
} // namespace qfn::test
