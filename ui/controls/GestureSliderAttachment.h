#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
/** Ties a slider to a parameter in both directions. The slider takes the parameter's range (its own
    conversion, interval and skew) and follows the parameter's value; every value change the slider
    reports reaches the parameter as one complete change gesture: begin, set with host
    notification, end. Controls that drive an invisible slider from their own mouse handling (the
    editor's knobs and macro) therefore never leave a gesture open or send a value outside one.

    Changes the parameter already holds are not sent again. Parameter changes from other threads
    reach the slider asynchronously on the message thread. Message thread only; the parameter and
    the slider must outlive the attachment. */
class GestureSliderAttachment : private juce::Slider::Listener
{
public:
    GestureSliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& slider);
    ~GestureSliderAttachment() override;

    GestureSliderAttachment (const GestureSliderAttachment&) = delete;
    GestureSliderAttachment& operator= (const GestureSliderAttachment&) = delete;

private:
    void sliderValueChanged (juce::Slider*) override;
    void showParameterValue (float plainValue);

    juce::Slider& slider;
    juce::ParameterAttachment attachment;
    bool showingParameterValue = false; // the slider is being moved to the parameter's value
};
} // namespace qfn
