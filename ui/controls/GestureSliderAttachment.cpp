// Keeping a slider and a parameter in step, every change from the slider sent as one complete gesture.

#include "ui/controls/GestureSliderAttachment.h"

namespace qfn
{
GestureSliderAttachment::GestureSliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& s)
    : slider (s),
      attachment (parameter, [this] (float plainValue) { showParameterValue (plainValue); }, nullptr)
{
    // The slider works in the parameter's plain units through the parameter's own mapping, so a
    // skewed or custom range draws and drags exactly as the host sees it.
    const auto range = parameter.getNormalisableRange();
    juce::NormalisableRange<double> sliderRange {
        (double) range.start, (double) range.end,
        [range] (double, double, double normalised) { return (double) range.convertFrom0to1 ((float) normalised); },
        [range] (double, double, double plain) { return (double) range.convertTo0to1 ((float) plain); },
        [range] (double, double, double plain) { return (double) range.snapToLegalValue ((float) plain); }
    };
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    attachment.sendInitialUpdate();
    slider.addListener (this);
}

GestureSliderAttachment::~GestureSliderAttachment()
{
    slider.removeListener (this);
}

void GestureSliderAttachment::showParameterValue (float plainValue)
{
    const juce::ScopedValueSetter<bool> guard (showingParameterValue, true);
    slider.setValue (plainValue, juce::sendNotificationSync);
}

void GestureSliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (! showingParameterValue)
        attachment.setValueAsCompleteGesture ((float) slider.getValue());
}
} // namespace qfn
