#include <gtest/gtest.h>

#include "support/EditorFixture.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"
#include "processor/ShiftControl.h"

using qfn::shiftKnobToHz;

namespace
{
using qfn::test::childOf;
using qfn::test::knobOf;

/** The editor as a window of its own, driven through its peer. */
using EditorTypedEntryOnScreenTest = qfn::test::EditorFixture;

TEST_F (EditorTypedEntryOnScreenTest, RightPressOnTheWideKnobOpensAnEntryThatStaysUntilReturn)
{
    auto& e = showEditor();
    auto& wide = knobOf (e, GainAudioProcessorEditor::wideKnob);
    setPlain ("wd_wide", 100.0f);
    qfn::test::pumpMessagesFor (30);

    const auto onKnob = input->at (wide, { wide.getWidth() * 0.5f, wide.getHeight() * 0.35f });
    input->click (onKnob, qfn::test::rightButton);
    qfn::test::pumpMessagesFor (500);

    auto* field = wide.getTextEntry();
    ASSERT_NE (field, nullptr) << "the press that opened the entry closed it";
    EXPECT_TRUE (field->isShowing());
    EXPECT_FLOAT_EQ (plain ("wd_wide"), 100.0f);

    input->type ("25");
    input->key (juce::KeyPress::returnKey);
    // 25 % of the 0..127 range, on the parameter's whole steps.
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return plain ("wd_wide") == 32.0f; })) << plain ("wd_wide");
    EXPECT_EQ (wide.getTextEntry(), nullptr);
}

TEST_F (EditorTypedEntryOnScreenTest, ShiftAndCrossoverReadTypedFrequenciesAsTheEqEntryDoes)
{
    auto& e = showEditor();
    setPlain ("shift_sync", 0.0f);
    setPlain ("shift_freq", 100.0f);
    qfn::test::pumpMessagesFor (30);

    // The two knobs sit inside the advanced panel, which carries the editor's scale.
    struct Case { const char* id; const char* typed; float expectedHz; };
    const Case cases[] = {
        { "shift_freq", "2,5k", 2500.0f },
        { "shift", "-0,25k", -250.0f },
        { "shift", "+0,5 kHz", 500.0f },
    };
    for (const auto& c : cases)
    {
        auto& knob = childOf<qfn::KnubKnob> (childOf<qfn::AdvancedPanel> (e, "advancedPanel"), c.id);
        qfn::test::pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50);
        input->click (input->at (knob, { knob.getWidth() * 0.5f, knob.getHeight() * 0.35f }), qfn::test::rightButton);
        ASSERT_NE (knob.getTextEntry(), nullptr) << c.typed;
        input->type (c.typed);
        input->key (juce::KeyPress::returnKey);
        qfn::test::pumpMessagesFor (100);

        // The shift knob's steps are not whole hertz: within one step of the typed frequency.
        const auto hz = juce::String (c.id) == "shift" ? shiftKnobToHz (plain (c.id)) : plain (c.id);
        EXPECT_NEAR (hz, c.expectedHz, 0.02f * std::abs (c.expectedHz)) << c.typed;
    }
}
} // namespace
