#pragma once

#include "dsp/StereoSectionCascade.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qfn
{
/** The settings of one bell band as the block hands them over. */
struct BellBand
{
    float frequency = 1000.0f; // Hz
    float gainDb = 0.0f;       // dB; -17.95 or below turns the band into a notch
    float q = 0.9f;
};

/** The two bell bands of one equaliser path, on the first two channels of a buffer. A band at 0 dB
    (within 0.0001) is skipped; a band that becomes active again starts from cleared states. */
class BellEq
{
public:
    /** Prepares the four sections at the rate (44100 when not above 0) in the bell response, then reset(). */
    void prepare (double sampleRate) noexcept;

    /** Clears every section's states and marks both bands inactive; coefficients stay. */
    void reset() noexcept;

    /** Filters the first min (channels, 2) channels in place through the active bands, band 1 first. */
    void process (juce::AudioBuffer<float>& buffer, const BellBand& band1, const BellBand& band2) noexcept;

    static constexpr int numBands = 2;
    static constexpr int numChannels = 2;

    // Sections, band-major: [band][channel].
    StateVariableFilter bells[numBands][numChannels];
    bool bandActive[numBands] = { false, false };

private:
    qfn::dsp::StereoSectionCascade cascade; // the bands of the block being processed
};
} // namespace qfn
