#pragma once

#include "processor/GainAudioProcessor.h"

namespace qfn::test
{
/** One GainAudioProcessor driven the way a host drives it: the rate and block size are set before
    preparing, parameters are set in plain units with host notification, and blocks go through
    processBlock. */
class ProcessorHarness
{
public:
    /** Sets the processor's current rate and block size, then prepares it, as a wrapper does. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Sets a user-facing parameter from a plain value (host notification, calling thread). */
    void set (const juce::String& id, float plainValue);

    /** Sets a user-facing parameter from a normalised value (0..1), as a host does. */
    void setNormalised (const juce::String& id, float normalisedValue);

    /** The current plain value of a user-facing parameter. */
    float get (const juce::String& id) const;

    /** The current plain value of a hidden parameter (NaN when the hidden tree lacks it). */
    float hidden (const juce::String& id) const;

    /** Sets a hidden parameter from a plain value. */
    void setHidden (const juce::String& id, float plainValue);

    /** Runs one host block in place. */
    void process (juce::AudioBuffer<float>& buffer);

    /** Runs the buffer through in consecutive host blocks of blockSize samples (the last may be
        shorter), as a host streams it. */
    void processInBlocks (juce::AudioBuffer<float>& buffer, int blockSize);

    /** All four macros at 0, the transient stage off, soft clip off: the processed signal is then the
        input delayed by the reported latency (the knub chain passes its delayed dry path, every other
        stage is off or idle). */
    void makeNeutral();

    GainAudioProcessor processor;
};
} // namespace qfn::test
