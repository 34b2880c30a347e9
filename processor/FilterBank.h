#pragma once

#include "dsp/StereoSectionCascade.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qfn
{
/** The high-pass and low-pass edges of one equaliser path, on the first two channels of a buffer.

    Each edge is a cascade of up to four state-variable sections chosen by its slope index:
    0 "12 dB/oct" (one section, Q = resonance), 1 "24 dB/oct" and 3 "48 dB/oct" (fourth- and
    eighth-order Butterworth cascades whose highest-Q section is scaled by resonance / 0.70710677),
    2 "Shelf" (one section as a low shelf at the high-pass frequency, or a high shelf at the low-pass
    frequency, Q 0.70710677). An edge at 20 Hz (high-pass) or 20000 Hz (low-pass), or a 0 dB shelf,
    is off; with both edges off a call does nothing at all. */
class FilterBank
{
public:
    enum Slope
    {
        slope12 = 0,
        slope24 = 1,
        slopeShelf = 2,
        slope48 = 3
    };

    /** Prepares every section at the rate (44100 when not above 0), sets the high-pass and low-pass
        modes, then reset(). */
    void prepare (double sampleRate) noexcept;

    /** Clears every section's states and forgets the previous slopes; coefficients stay. */
    void reset() noexcept;

    /** Filters the first min (channels, 2) channels in place. Frequencies in Hz (designed at most at
        0.49 x the rate), slopes as slope indices, shelf gains in dB. */
    void process (juce::AudioBuffer<float>& buffer, float highPassHz, float lowPassHz, int highPassSlope,
                  int lowPassSlope, float highPassResonance, float highPassShelfDb, float lowPassResonance,
                  float lowPassShelfDb) noexcept;

    /** A slope parameter value as a slope index: rounded to the nearest integer (halves away from
        zero); 1, 2 and 3 pass, anything else (NaN included) is 0. */
    static int slopeIndex (float parameterValue) noexcept;

    static constexpr int numStages = 4;
    static constexpr int numChannels = 2;

    // Sections, stage-major: [stage][channel]. Public for inspection by owners' tests.
    StateVariableFilter highPass[numStages][numChannels];
    StateVariableFilter lowPass[numStages][numChannels];

    int previousHighPassSlope = 0;
    int previousLowPassSlope = 0;

private:
    qfn::dsp::StereoSectionCascade cascade; // the stages of the block being processed
};
} // namespace qfn
