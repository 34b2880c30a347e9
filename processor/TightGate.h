#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qfn
{
/** The TIGHT tail gate. A fast and a slow peak envelope of the side chain (the input) are compared in
    dB: when the fast level falls 14 dB below the slow one the gate closes and pulls the output toward
    -72 dB at a speed set by the amount; when it comes back within 8 dB the gate reopens at 72 dB per
    2 ms. A one-second history of the fast level detects a sound that has stopped falling: after one
    second of such a steady level the slow envelope restarts and the gate reopens.

    The gain reduction is scaled by a 50 ms enable fade. The owner runs the gate while TIGHT is on and
    also while isFadeAboveZero(), with amount 0, so switching off ramps the reduction out; in every other
    block it calls reset(). */
class TightGate
{
public:
    /** Sets the rates (a rate that is not above 0 gives 44100 Hz envelopes and 1 Hz elsewhere), the
        followers' times and the enable fade's length, then reset(). */
    void prepare (double sampleRate) noexcept;

    /** Open, no gain reduction, zero history and envelopes, enable fade at 0. */
    void reset() noexcept;

    /** Gates every channel of the buffer in place from the side chain's level. amount is the TIGHT
        amount 0..1 (0 lets the enable fade fall). */
    void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& sideChain, float amount) noexcept;

    /** True while the enable fade is above 0: the gate must keep running (with amount 0 when off). */
    bool isFadeAboveZero() const noexcept { return enableFade.getCurrentValue() > 0.0f; }

    float getGainDb() const noexcept { return gainDb; }
    bool isOpen() const noexcept { return open; }
    float getCloseRateDbPerSample() const noexcept { return closeRate; }

    static constexpr int historySize = 100;        // entries of 10 ms: one second
    static constexpr float closedGainDb = -72.0f;

private:
    static float levelDb (float envelope) noexcept;

    qfn::dsp::EnvelopeFollower fastFollower, slowFollower;
    float history[historySize] = {};
    int historyIndex = 0;
    int historyCount = 0;
    int historyStep = 1;
    float refallDb = 3.0f;
    qfn::LinearRamp enableFade;
    float sampleRate = 1.0f;
    float gainDb = 0.0f;
    float closeRate = 0.0f;
    float openRate = 72.0f;
    int steadySamples = 0;
    int steadyLimit = 1;
    bool open = true;
    bool running = false;
};
} // namespace qfn
