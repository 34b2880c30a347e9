#pragma once

#include "dsp/FractionalDelayLine.h"
#include "dsp/Lfo.h"
#include "dsp/OptionalOversampler.h"
#include "dsp/Processor.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace qfn::dsp
{
/** Modulated short-delay module with three modes.

    "Chorus" (one or two taps) and "Ensemble" (three taps around 7 ms) read a mono sum of the input
    and fold the taps into a stereo pair of adjustable width; "Vibrato" keeps the channels apart, is
    always fully wet and can offset the right channel's modulation phase. An optional high-pass and a
    tanh "warmth" stage follow the taps, then the dry/wet blend and the output gain.

    Parameters under the owner's prefix (see addChorusEnsembleParameters): "mode", "rate" (Hz),
    "amount" (%), "hpEnable", "hpFreq" (Hz), "output" (dB), "warmth" (%), "dryWet" (%), "width" (%),
    "feedback" (%), "fbInvert", "delayAuto", "delayMs", "tapCount", "offsetDeg", "shape" (%).

    Can run at twice the host rate: the owner sets oversamplingEnabled before prepare(). The
    oversampler's delay is not reported (getLatencySamples() stays 0). */
class ChorusEnsemble : public qfn::Processor
{
public:
    ChorusEnsemble();
    ~ChorusEnsemble() override;

    using qfn::Processor::process;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Per-block refresh: reads the bound parameters (fallbacks where unbound), sets the LFO rates
        and shapes, realigns the LFO phases after a mode, tap-count or (vibrato) offset change and
        designs the high-pass. process() calls it first. */
    void updateParameters() noexcept;

    /** The cheap stand-in for process() while the owner discards this module's wet output: refreshes
        the parameters, writes the delay lines and moves the LFOs on as process() does, and leaves in
        the buffer what process() gives at a mix of 0 (the input times the output gain, through the
        oversampler when it is on). Vibrato, whose output is all wet, and a feedback loop, which
        needs the taps, run in full. The high-pass and warmth stand still. */
    void keepWarm (juce::AudioBuffer<float>& buffer) noexcept;

    /** 2x oversampling switch, read by prepare() only. On after construction. */
    bool oversamplingEnabled = true;

    /** True while an oversampler exists (oversamplingEnabled at the last prepare()). */
    bool isOversampling() const noexcept { return oversampler.isActive(); }

private:
    friend void bindChorusEnsemble (ChorusEnsemble&, juce::AudioProcessorValueTreeState&, const juce::String&);

    enum Mode
    {
        chorusMode = 0,
        ensembleMode = 1,
        vibratoMode = 2
    };

    static constexpr int numVoices = 3;

    void processAtWorkingRate (juce::dsp::AudioBlock<float> block, double workingRate) noexcept;
    void keepWarmAtWorkingRate (juce::dsp::AudioBlock<float> block) noexcept;

    // Bound parameter values, in layout order; null when the tree has no such ID.
    std::atomic<float>* modeParameter = nullptr;
    std::atomic<float>* rateParameter = nullptr;
    std::atomic<float>* amountParameter = nullptr;
    std::atomic<float>* hpEnableParameter = nullptr;
    std::atomic<float>* hpFreqParameter = nullptr;
    std::atomic<float>* outputParameter = nullptr;
    std::atomic<float>* warmthParameter = nullptr;
    std::atomic<float>* dryWetParameter = nullptr;
    std::atomic<float>* widthParameter = nullptr;
    std::atomic<float>* feedbackParameter = nullptr;
    std::atomic<float>* fbInvertParameter = nullptr;
    std::atomic<float>* delayAutoParameter = nullptr;
    std::atomic<float>* delayMsParameter = nullptr;
    std::atomic<float>* tapCountParameter = nullptr;
    std::atomic<float>* offsetDegParameter = nullptr;
    std::atomic<float>* shapeParameter = nullptr;

    // Chorus and ensemble: tap j reads left line j. Vibrato: line 0 of each side serves its channel.
    std::array<FractionalDelayLine, numVoices> leftLines, rightLines;
    std::array<Lfo, numVoices> leftLfos, rightLfos;
    StateVariableFilter highPassLeft, highPassRight;

    float lastWetLeft = 0.0f, lastWetRight = 0.0f; // feedback source: wet output before high-pass and warmth

    int alignedMode = -1, alignedTapCount = -1;
    float alignedOffsetDeg = -1.0f;

    int mode = chorusMode;
    float rateHz = 1.0f;
    float depth = 0.5f;           // "amount" as 0..1
    bool hpEnabled = false;
    float hpFrequency = 200.0f;   // Hz
    float outputGain = 1.0f;      // linear
    float warmth = 0.0f;          // 0..1
    float mix = 0.5f;             // 0..1
    float widthPercent = 100.0f;
    float feedback = 0.0f;        // 0..0.95
    bool feedbackInvert = false;
    bool delayAuto = true;
    float delayMs = 6.0f;
    int tapCount = 2;
    float offsetDeg = 180.0f;
    float shape = 0.0f;           // 0..1; vibrato LFOs are triangles from 0.5 on

    double sampleRate = 44100.0;
    OptionalOversampler oversampler;
};

/** Adds the 16 chorus parameters under the prefix, in the order the module binds them. */
void addChorusEnsembleParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the module at its parameters in the tree; missing IDs stay unbound and use fallbacks. */
void bindChorusEnsemble (ChorusEnsemble& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);
} // namespace qfn::dsp
