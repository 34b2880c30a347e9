/*
 * Opens the typed-entry editor of each control through real mouse input in a window, then commits
 * it without editing, once by Return and once by clicking elsewhere. The shown texts are rounded,
 * so parsing them back would move the value; the test checks that the parameter keeps its value
 * and that no gesture begins or changes it. `show` adds the control to the window and builds the
 * PeerInput that the opening and commit steps send their clicks and keys through. Tests are
 * skipped when no display is present.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "support/Display.h"
#include "support/GestureLog.h"
#include "support/MessagePump.h"
#include "support/ModuleHarness.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/EqCurve.h"
#include "ui/controls/ErosionPad.h"
#include "ui/controls/KnubKnob.h"
#include "ui/controls/TextSlider.h"

#include <functional>

using qfn::EqCurve;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::createParameterLayout;

namespace
{
using qfn::ErosionPad;
using qfn::KnubKnob;
using qfn::TextSlider;

namespace ids = qfn::ids;

/** Every typed entry of the controls, opened in a window the way a user opens it and committed
    without an edit. The texts are rounded ("45%" for 45.4), so parsing them back would move the
    value: an untouched entry must write nothing at all. */
class UntouchedTypedEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        buildColourSchemes();
        window.setSize (500, 400);
    }

    void TearDown() override { input.reset(); }

    void show (juce::Component& control, juce::Rectangle<int> bounds)
    {
        window.addAndMakeVisible (control);
        control.setBounds (bounds);
        // Built after the control is added and placed.
        input = std::make_unique<qfn::test::PeerInput> (window);
    }

    /** Opens the entry with `open`, then commits it unchanged by Return and by a click elsewhere:
        no gesture, no change of `id`. */
    void expectUntouchedCommitWritesNothing (const std::function<void()>& open, const std::function<juce::TextEditor*()>& entry,
                                             const char* id, const juce::String& shownText)
    {
        for (const juce::String how : { "return", "click elsewhere" })
        {
            // Apart by more than a double click's time, so the opening clicks are single clicks.
            qfn::test::pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 100);
            const auto before = harness.get (id);

            open();
            ASSERT_TRUE (qfn::test::pumpMessagesUntil ([&] { return entry() != nullptr; })) << how;
            // Lets the newly shown editor settle before its text is read and the commit input is
            // sent.
            qfn::test::pumpMessagesFor (100);
            ASSERT_NE (entry(), nullptr) << how;
            EXPECT_EQ (entry()->getText(), shownText) << how;
            // Created only after the entry is open, so it counts only what the commit itself does.
            qfn::test::GestureLog log (*harness.getState().getParameter (id)); // what the commit does

            if (how == "return")
                input->key (juce::KeyPress::returnKey);
            else
                input->click (input->at (window, { 490.0f, 390.0f }));

            EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return entry() == nullptr; })) << how;
            qfn::test::pumpMessagesFor (50); // a knob's value reaches its parameter a message later
            EXPECT_EQ (harness.get (id), before) << how;
            // Neither a gesture start nor any value change may reach the parameter.
            EXPECT_EQ (log.begins, 0) << how;
            EXPECT_EQ (log.changes, 0) << how;
        }
    }

    // The harness builds its parameter state from the plugin's real layout, so the ids below
    // exist.
    qfn::test::ModuleHarness harness { [] (auto& layout) { layout = createParameterLayout(); } };
    juce::Component window;
    std::unique_ptr<qfn::test::PeerInput> input;
};

TEST_F (UntouchedTypedEntryTest, Knob)
{
    // Stored as 45.4, shown as "45%": parsing the text back would write 45.
    harness.set (ids::mix, 45.4f);
    KnubKnob knob ("MIX", "%");
    knob.attachToParameter (harness.getState(), ids::mix);
    show (knob, { 10, 10, 85, 82 });

    // A right-click inside the knob's bounds opens its entry.
    expectUntouchedCommitWritesNothing ([&] { input->click (input->at (knob, { 40.0f, 40.0f }), qfn::test::rightButton); },
                                        [&] { return knob.getTextEntry(); }, ids::mix, "45%");
}

TEST_F (UntouchedTypedEntryTest, TextSlider)
{
    harness.set (ids::dryGain, 1.5f);
    TextSlider dry (harness.getState(), ids::dryGain, "DRY");
    dry.setValueKind (TextSlider::decibelKind);
    const qfn::test::SchemeLookAndFeel look (dry, &colourSchemeAt (0));
    show (dry, { 10, 10, 100, 21 });

    // A double-click on the centre of the value area opens the slider's entry; "+1.5 dB" is the
    // shown form of 1.5.
    expectUntouchedCommitWritesNothing ([&] { input->doubleClick (input->at (dry, dry.getValueArea().getCentre())); },
                                        [&] { return dry.getTextEntry(); }, ids::dryGain, "+1.5 dB");
}

TEST_F (UntouchedTypedEntryTest, EqCurveFrequency)
{
    harness.set (ids::outEq1Freq, 1234.0f);
    harness.set (ids::outEq1Gain, 0.0f);
    EqCurve curve (harness.getState());
    show (curve, { 10, 10, 432, 150 });
    // The right-click goes to the first bell's handle in the plot; 1234 Hz is shown as "1.23 kHz".
    const auto handle = curve.handlePosition (qfn::EqResponseModel::bell1Handle, curve.plotBounds());

    expectUntouchedCommitWritesNothing ([&] { input->click (input->at (curve, handle), qfn::test::rightButton); },
                                        [&] { return curve.getFrequencyField(); }, ids::outEq1Freq, "1.23 kHz");
}

TEST_F (UntouchedTypedEntryTest, ErosionPadFrequency)
{
    harness.set (ids::fuzzToneFreq, 4321.0f);
    ErosionPad pad (harness.getState());
    const qfn::test::SchemeLookAndFeel look (pad, &colourSchemeAt (0));
    show (pad, { 10, 10, 208, 150 });
    // The handle's position is taken within the pad area, and 4321 Hz is shown rounded as "4.32
    // kHz".
    const auto handle = pad.getHandlePosition (pad.getPadArea());

    expectUntouchedCommitWritesNothing ([&] { input->click (input->at (pad, handle), qfn::test::rightButton); },
                                        [&] { return pad.getFrequencyEditor().getField(); }, ids::fuzzToneFreq, "4.32 kHz");
}
} // namespace
