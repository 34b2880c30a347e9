#pragma once

#include "dsp/Disperser.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace qfn
{
/** The DISP stage: a fixed 500 Hz Linkwitz-Riley split, one disperser per band, bands summed back.

    The DISP macro and the "disp_freq" parameter steer both dispersers through their public settings
    at every block: each spreads its stages over a range (70 Hz up to the frequency in the low band,
    500 Hz up to at least 750 Hz in the high band, where the Q also tilts towards 40 and up to 44
    extra stages join at full DISP), with a 3.5-octave envelope rise. Both dispersers are bound by the
    owner to one hidden parameter set, which matters only where a setting is not overridden.

    Calling order: bind both dispersers -> prepare -> reset when the stage is switched on again ->
    process once per block while the stage is faded in. */
class DisperserStage
{
public:
    DisperserStage();

    /** Rate (not positive -> 44100 Hz), largest block and channel count of the processor. Sizes the
        splitter's state and the high-band buffer, prepares both dispersers, then reset(). */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the splitter, both dispersers' stages and the high-band buffer. */
    void reset();

    /** Processes the block in place. disp is the DISP macro (0..127, 127 when null) and dispFrequency
        "disp_freq" in Hz (70..18500, 1500 when null). Only the channels prepared for are processed; a
        block longer than the prepared maximum goes in slices. */
    void process (juce::AudioBuffer<float>& buffer, const std::atomic<float>* disp, const std::atomic<float>* dispFrequency) noexcept;

    qfn::dsp::Disperser lowDisperser;  // on the band below the split
    qfn::dsp::Disperser highDisperser; // on the band above the split

    static constexpr double splitFrequency = 500.0; // Hz

private:
    void writeSettings (float disp, float dispFrequencyHz) noexcept;
    void processSlice (juce::AudioBuffer<float>& buffer) noexcept;

    juce::dsp::LinkwitzRileyFilter<float> splitter;
    juce::AudioBuffer<float> highBand;
    int preparedChannels = 0;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE (DisperserStage)
};
} // namespace qfn
