#include <gtest/gtest.h>

#include "support/EditorFixture.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"

namespace
{
/** The editor as a window of its own, driven through its peer. */
class EditorTypedEntryOnScreenTest : public qfn::test::EditorFixture
{
protected:
    void TearDown() override
    {
        input.reset();
        EditorFixture::TearDown();
    }

    GainAudioProcessorEditor& showEditor()
    {
        auto& e = makeEditor();
        input = std::make_unique<qfn::test::PeerInput> (e);
        return e;
    }

    std::unique_ptr<qfn::test::PeerInput> input;
};

TEST_F (EditorTypedEntryOnScreenTest, RightPressOnTheWideKnobOpensAnEntryThatStaysUntilReturn)
{
    auto& e = showEditor();
    auto& wide = *e.knobs[GainAudioProcessorEditor::wideKnob];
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
} // namespace
