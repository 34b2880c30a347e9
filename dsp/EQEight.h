#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/Processor.h"
#include "dsp/StereoSectionCascade.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace qfn::dsp
{
class EQEight;

/** Adds the 43 parameters: "mode", "outGain", "adaptiveQ", then "bandN_on", "bandN_type",
    "bandN_freq", "bandN_gain" and "bandN_q" for N = 1..8, each under prefix. */
void addEQEightParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Stores the raw value pointers of prefix + local ID; an ID the tree lacks leaves its pointer null.
    The pointers must not outlive the tree. */
void bindEQEight (EQEight& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** Eight-band equaliser: bands 1 to 8 in series on left/right or, in "M/S" mode, on mid/side, then a
    ramped output gain. A band is a low cut (12 or 48 dB/oct), a low shelf, a peak, a notch, a high
    shelf or a high cut (12 or 48 dB/oct), built from one or four TPT state-variable sections per
    channel. Adaptive Q widens shelves and peaks with their gain: Q x sqrt (1 + |dB| / 15).

    Band settings glide over the sections' 5 ms coefficient ramps; the output gain over 20 ms. */
class EQEight : public qfn::Processor
{
public:
    enum BandType
    {
        lowCut12 = 0,
        lowCut48 = 1,
        lowShelf = 2,
        peak = 3,
        notch = 4,
        highShelf = 5,
        highCut12 = 6,
        highCut48 = 7
    };

    static constexpr int numBands = 8;
    static constexpr int maxSectionsPerBand = 4;
    static constexpr int numGroups = 2; // group 0: left or mid; group 1: right or side

    EQEight();

    /** Rate (not positive -> 44100 Hz). Redesigns every section for the rate and clears their states. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    using qfn::Processor::process;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Sets up one band of one channel group: frequency limited to 10 Hz .. 0.49 x rate, type as in
        BandType, gain in dB (shelves and peak), q. Returns the number of sections the band uses
        (1 or 4; 0 for a type outside 0..7, which then does nothing). */
    int designBand (int group, int band, int type, float frequencyHz, float gainDb, float q) noexcept;

    /** One section stage on both channels in one loop: both sections must have the same mode and no
        running ramp. */
    static void processStereoStage (StateVariableFilter& first, float* firstSamples,
                                    StateVariableFilter& second, float* secondSamples, int numSamples) noexcept;

    /** A section, for inspection. */
    const StateVariableFilter& getSection (int group, int band, int index) const noexcept
    {
        return sections[(size_t) group][(size_t) band][(size_t) index];
    }

private:
    friend void bindEQEight (EQEight&, juce::AudioProcessorValueTreeState&, const juce::String&);

    struct BandParameters
    {
        std::atomic<float>* on = nullptr;
        std::atomic<float>* type = nullptr;
        std::atomic<float>* freq = nullptr;
        std::atomic<float>* gain = nullptr;
        std::atomic<float>* q = nullptr;
    };

    void runBands (float* group0, float* group1, int numSamples) noexcept;

    /** The design itself, as designBand() describes it. */
    int applyDesign (int group, int band, int type, float frequencyHz, float gainDb, float q) noexcept;

    /** applyDesign() unless the band's settings are those of its last design; returns its sections. */
    int designBandOnce (int group, int band, int type, float frequencyHz, float gainDb, float q) noexcept;

    /** The settings a band of a group was last designed from (type -1: none since prepare()). */
    struct Design
    {
        int type = -1;
        float frequencyHz = 0.0f, gainDb = 0.0f, q = 0.0f;
        int sections = 0;
    };

    std::array<BandParameters, numBands> bandParameters;
    std::atomic<float>* modeParameter = nullptr;
    std::atomic<float>* outGainParameter = nullptr;
    std::atomic<float>* adaptiveQParameter = nullptr;

    double sampleRate = 44100.0;
    std::array<std::array<std::array<StateVariableFilter, maxSectionsPerBand>, numBands>, numGroups> sections {};
    qfn::LinearRamp outGainRamp;
    std::array<std::array<Design, numBands>, numGroups> designed {};
    StereoSectionCascade cascade; // the stages of the block being processed
};
} // namespace qfn::dsp
