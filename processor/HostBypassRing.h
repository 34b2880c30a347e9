// The host bypass: the input replayed with the processed path's latency, so bypassing keeps the timing.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qfn
{
/** A ring of the recent input, per channel. Every block passes through it, bypassed or not, so that
    releasing or engaging the bypass never replays stale samples. While bypassed, each block is
    replaced by the input of delaySamples ago: the same delay the processed signal has.

    prepare() allocates (message thread or the host's preparing thread); process() does not (audio
    thread). */
class HostBypassRing
{
public:
    /** Sizes the ring for blocks of up to maximumBlockSize samples replayed delaySamples late, and
        empties it. */
    void prepare (int numChannels, int maximumBlockSize, int delaySamples);

    /** Writes the block into the ring. When bypassed, replaces the block by the delayed input and
        returns true; otherwise leaves it untouched and returns false. Before the first preparation
        it does nothing and returns false. Channels beyond the ring's read its last channel. */
    bool process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;

private:
    juce::AudioBuffer<float> bypassRing;
    int bypassWritePosition = 0, bypassDelaySamples = 0;
};
} // namespace qfn
