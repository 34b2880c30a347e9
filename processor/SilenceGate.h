#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qfn
{
/** The input silence gate: mutes the signal path after a quarter of a second of near silence, so the
    tails of the stages behind it die away instead of idling on noise, and opens again within about
    1 ms when the input comes back.

    Per block, from the block's peak level in dB: above -75 dB the quiet count restarts, at or below
    -81 dB it grows by the block length (up to the hold time), in between it stays, so a signal
    hovering near the threshold cannot make the gate flutter. The gain follows its target (1 while the
    count is below the hold time, else 0) with a one-pole step per sample frame: 1 ms time constant
    when opening, 120 ms when closing. */
class SilenceGate
{
public:
    /** Sets the coefficients for the rate in Hz (48000 when not above 0). The gain stands at 1 and the
        quiet count at the full hold time, so the gate closes unless the first blocks are loud. */
    void prepare (double currentSampleRate) noexcept;

    /** Gates every channel of the block in place. An open gate at gain 1 leaves the block untouched. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The block's peak level in dB: 20 log10 (peak), at least -120 (also for silence). */
    static float peakLevelDb (const juce::AudioBuffer<float>& buffer) noexcept;

    static constexpr float openAboveDb = -75.0f;     // a louder block restarts the quiet count
    static constexpr float quietAtOrBelowDb = -81.0f; // a block this quiet adds to the count
    static constexpr float floorDb = -120.0f;
    static constexpr float closedBelowGain = 0.00001f; // -100 dB: a closing gain this small is 0
    static constexpr float openAboveGain = 1.0f - 0.00001f; // an opening gain this close to 1 is 1

    double sampleRate = 48000.0;
    float gain = 1.0f;    // linear, 0 (closed) .. 1 (open)
    float attack = 1.0f;  // one-pole coefficient towards 1
    float release = 1.0f; // one-pole coefficient towards 0
    int holdSamples = 0;  // a quarter of a second
    int quietSamples = 0; // samples of continuous quiet, at most holdSamples
};
} // namespace qfn
