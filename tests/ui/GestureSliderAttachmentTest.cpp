#include <gtest/gtest.h>

#include "support/GestureLog.h"
#include "support/MessagePump.h"
#include "support/ModuleHarness.h"
#include "ui/controls/GestureSliderAttachment.h"

#include <thread>

namespace
{
/** A slider tied to "freq" (20..20000 Hz, skewed, step 1) of a real parameter tree. */
class GestureSliderAttachmentTest : public ::testing::Test
{
protected:
    static void addParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
    {
        juce::NormalisableRange<float> range { 20.0f, 20000.0f, 1.0f };
        range.setSkewForCentre (1000.0f);
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "freq", 1 }, "Freq", range, 440.0f));
    }

    juce::RangedAudioParameter& parameter() { return *harness.getState().getParameter ("freq"); }

    qfn::test::ModuleHarness harness { addParameters };
    juce::Slider slider;
};

TEST_F (GestureSliderAttachmentTest, SliderTakesTheParameterRangeAndValue)
{
    qfn::GestureSliderAttachment attachment (parameter(), slider);

    EXPECT_DOUBLE_EQ (slider.getMinimum(), 20.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 20000.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 440.0);
    // The skew is the parameter's: 1 kHz sits in the middle of the travel.
    EXPECT_NEAR (slider.valueToProportionOfLength (1000.0), 0.5, 1.0e-6);

    harness.set ("freq", 5000.0f); // a host change on the message thread arrives at once
    EXPECT_DOUBLE_EQ (slider.getValue(), 5000.0);
}

TEST_F (GestureSliderAttachmentTest, EverySliderChangeIsOneCompleteGesture)
{
    qfn::GestureSliderAttachment attachment (parameter(), slider);
    qfn::test::GestureLog log (parameter());

    slider.setValue (1000.0, juce::sendNotificationSync);
    slider.setValue (2000.0, juce::sendNotificationSync);
    EXPECT_EQ (log.begins, 2);
    EXPECT_EQ (log.ends, 2);
    EXPECT_EQ (log.changesOutsideGestures, 0);
    EXPECT_FLOAT_EQ (harness.get ("freq"), 2000.0f);

    // An asynchronous slider change reaches the parameter on a later turn, also as a gesture.
    slider.setValue (300.0, juce::sendNotificationAsync);
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return harness.get ("freq") == 300.0f; }));
    EXPECT_EQ (log.begins, 3);
    EXPECT_EQ (log.ends, 3);
    EXPECT_EQ (log.changesOutsideGestures, 0);
}

TEST_F (GestureSliderAttachmentTest, ParameterChangesNeitherEchoNorOpenGestures)
{
    qfn::GestureSliderAttachment attachment (parameter(), slider);
    qfn::test::GestureLog log (parameter());

    harness.set ("freq", 880.0f);
    EXPECT_DOUBLE_EQ (slider.getValue(), 880.0);
    EXPECT_EQ (log.begins, 0); // the slider following the host sends nothing back

    slider.setValue (880.0, juce::sendNotificationSync); // the value the parameter already has
    EXPECT_EQ (log.begins, 0);

    // A change from another thread reaches the slider on the message thread.
    std::thread host ([this] { parameter().setValueNotifyingHost (parameter().convertTo0to1 (100.0f)); });
    host.join();
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return slider.getValue() == 100.0; }));
    EXPECT_EQ (log.begins, 0);
}

TEST_F (GestureSliderAttachmentTest, DetachedSliderNoLongerReachesTheParameter)
{
    {
        qfn::GestureSliderAttachment attachment (parameter(), slider);
    }
    slider.setValue (5000.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (harness.get ("freq"), 440.0f);
}
} // namespace
