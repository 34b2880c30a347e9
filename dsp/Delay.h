#pragma once

#include "dsp/FractionalDelayLine.h"
#include "dsp/Lfo.h"
#include "dsp/Processor.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace qfn::dsp
{
/** Stereo feedback delay of up to 5 s per channel with an optional ping-pong feedback path, an
    optional band-pass inside the feedback loop and two LFOs that can move the delay time (+-50 %)
    and the band-pass frequency (+-2 octaves).

    Parameters under the owner's prefix (see addDelayParameters): "stereoLink", "timeL", "timeR" (ms),
    "feedback" (%, loop gain at most 0.97), "pingPong", "filterOn", "filterFreq" (Hz), "filterWidth"
    (octaves), "lfoRate" (Hz), "lfoShape", "lfoDelayAmt" (%), "lfoFiltAmt" (%), "smoothing" (read,
    no effect) and "dryWet" (%, equal-power blend).

    The band-pass peaks at Q, so with a narrow band and high feedback the loop gain at its centre
    exceeds 1; the wide chain runs this module without feedback, and the module adds no bound.
    Time changes take effect at the next block, unsmoothed. */
class Delay : public qfn::Processor
{
public:
    using qfn::Processor::process;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Per-block refresh: reads the bound parameters (fallbacks where unbound), converts the times
        to samples, sets the LFOs and designs the band-pass. process() calls it first. */
    void updateParameters() noexcept;

private:
    friend void bindDelay (Delay&, juce::AudioProcessorValueTreeState&, const juce::String&);

    float bandPassQ() const noexcept;

    std::atomic<float>* stereoLinkParameter = nullptr;
    std::atomic<float>* timeLParameter = nullptr;
    std::atomic<float>* timeRParameter = nullptr;
    std::atomic<float>* feedbackParameter = nullptr;
    std::atomic<float>* pingPongParameter = nullptr;
    std::atomic<float>* filterOnParameter = nullptr;
    std::atomic<float>* filterFreqParameter = nullptr;
    std::atomic<float>* filterWidthParameter = nullptr;
    std::atomic<float>* lfoRateParameter = nullptr;
    std::atomic<float>* lfoShapeParameter = nullptr;
    std::atomic<float>* lfoDelayAmtParameter = nullptr;
    std::atomic<float>* lfoFiltAmtParameter = nullptr;
    std::atomic<float>* smoothingParameter = nullptr;
    std::atomic<float>* dryWetParameter = nullptr;

    FractionalDelayLine lineLeft, lineRight;
    StateVariableFilter filterLeft, filterRight; // band-pass with peak gain Q, inside the loop
    Lfo lfoLeft, lfoRight;

    float lastWetLeft = 0.0f, lastWetRight = 0.0f; // feedback source, after the band-pass
    float delaySamplesLeft = 0.0f, delaySamplesRight = 0.0f;
    float feedbackGain = 0.0f;
    bool pingPong = false, filterOn = false;
    float filterFrequency = 1000.0f; // Hz
    float filterWidth = 1.0f;        // octaves
    float delayModDepth = 0.0f, filterModDepth = 0.0f;
    float dryGain = 0.70710683f, wetGain = 0.70710683f;

    double sampleRate = 44100.0;
};

/** Adds the 14 delay parameters under the prefix, in the order the module binds them. */
void addDelayParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the module at its parameters in the tree; missing IDs stay unbound and use fallbacks. */
void bindDelay (Delay& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);
} // namespace qfn::dsp
