#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qfn
{
/** Switches a processing stage on and off mid-stream without a click and without moving the signal
    in time.

    begin() keeps a copy of the stage's input, delayed by the stage's latency; end() blends from that
    copy to the stage's output (or back) along a linear ramp of the fade time. A stage that is fully
    off is not run: begin() returns false and leaves the latency-matched input in the buffer, so the
    overall delay never depends on the switch.

    Usage per block:
        if (fader.begin (buffer, on))
        {
            if (fader.justActivated)
                stage.reset();
            stage.process (buffer);
            fader.end (buffer);
        } */
class BypassCrossfader
{
public:
    /** Sizes the buffers for maximumBlock samples (at least 1) and numChannels channels (at least 1),
        sets the latency (samples, at least 0) and the fade, F = fadeMs * 0.001 * sampleRate samples
        (at least 1). The next begin() jumps to its switch state without a fade. Allocates. */
    void prepare (double sampleRate, int maximumBlock, int numChannels, int latency, float fadeMs);

    /** Call before the stage. True: run the stage on the buffer, then call end(). False: skip the stage
        and end(); the buffer already holds the output (the input, delayed by the latency). A block
        longer than prepared takes the switch state at once, without a fade (and without allocating). */
    bool begin (juce::AudioBuffer<float>& buffer, bool on) noexcept;

    /** Call after the stage has processed the buffer in place: blends while a fade runs. */
    void end (juce::AudioBuffer<float>& buffer) noexcept;

    /** The stage's latency in samples. */
    int getLatencySamples() const noexcept { return latencySamples; }

    /** Mix position: 0 the stage's input, 1 its output. */
    float getCurrentMix() const noexcept { return current; }

    /** Whether the stage ran in the block of the last begin(): its switch was on or it was fading out. */
    bool isActive() const noexcept { return wasActive; }

    /** Set by begin(): the stage runs in this block and did not run in the previous one. The caller
        resets the stage before running it. */
    bool justActivated = false;

private:
    int copyChannels (const juce::AudioBuffer<float>& buffer) const noexcept;

    juce::AudioBuffer<float> dryCopy;   // the stage's input of this block, delayed by the latency
    juce::AudioBuffer<float> delayRing; // per channel: block + latency + 1 samples
    int writePosition = 0;
    int latencySamples = 0;
    float current = 0.0f;
    float target = 0.0f;
    float step = 1.0f;
    bool ramping = false;
    bool snapNext = true;
    bool wasActive = false;
};
} // namespace qfn
