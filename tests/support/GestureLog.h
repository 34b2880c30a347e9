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

    void parameterValueChanged (int, float) override
    {
        ++changes;
        if (begins == ends)
            ++changesOutsideGestures;
    }
    void parameterGestureChanged (int, bool starting) override { starting ? ++begins : ++ends; }

    juce::AudioProcessorParameter& parameter;
    int begins = 0;
    int ends = 0;
    int changes = 0;                // value changes reported
    int changesOutsideGestures = 0; // of them, those that arrived with no gesture open
};
} // namespace qfn::test
