#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace qfn
{
/** The interface every DSP module implements. A module is held by value by its owner, takes its
    settings from hidden parameters it was bound to, and processes a buffer of one or two channels
    in place.

    Calling order: construct -> lay out its parameters -> bind -> prepare -> any sequence of
    process and reset -> prepare again after a rate, block-size or oversampling change.
    A module is never given more samples than the block size it was prepared for.

    Derived classes that override only the one-buffer process also need
    `using qfn::Processor::process;` to keep the side-chain form visible. */
class Processor
{
public:
    virtual ~Processor() = default;

    /** Stores the rate, sizes every buffer and ends with reset(). The only place that allocates. */
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;

    /** Clears signal state; keeps parameters, ramp lengths and coefficients. Never allocates. */
    virtual void reset() = 0;

    /** Processes with a side-chain signal; modules that have no side-chain input ignore it. */
    virtual void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* sidechain)
    {
        juce::ignoreUnused (sidechain);
        process (buffer);
    }

    /** Processes the buffer in place. */
    virtual void process (juce::AudioBuffer<float>& buffer) = 0;

    /** Latency reported to the owner, in samples at the owner's rate. */
    virtual int getLatencySamples() const { return 0; }

    /** Set only by owners: a bypassed module is skipped and adds no latency. */
    bool bypassed = false;
};
} // namespace qfn
