#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn::test
{
/** Counts the change gestures a parameter reports while the log lives: controls that edit a
    parameter directly must open and close them in pairs. */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    explicit GestureLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { starting ? ++begins : ++ends; }

    juce::AudioProcessorParameter& parameter;
    int begins = 0;
    int ends = 0;
};
} // namespace qfn::test
