#pragma once

#include "dsp/FractionalDelayLine.h"
#include "dsp/Lfo.h"
#include "dsp/Processor.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace qfn::dsp
{
/** One first-order all-pass section, H(z) = (-c + z^-1) / (1 - c z^-1) with c = coefficient:
    unity gain, phase 0 at DC, -90 degrees at its break frequency and -180 degrees at Nyquist. */
struct FirstOrderAllPassStage
{
    float coefficient = 0.0f;
    float x1 = 0.0f; // previous input
    float y1 = 0.0f; // previous output

    float processSample (float x) noexcept
    {
        const auto y = x1 - coefficient * x + coefficient * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

/** The coefficient of a FirstOrderAllPassStage with its -90 degree point at frequencyHz: the
    bilinear transform with t = tan (pi f / fs) gives (1 - t) / (1 + t). f is held within
    10 Hz .. 0.49 fs. */
float firstOrderAllPassCoefficient (float frequencyHz, double sampleRate) noexcept;

/** Phaser, flanger and doubler.

    "Phaser" runs each channel through 2 x notches all-pass stages (first or second order) spread
    geometrically over 2 x spread octaves around the centre frequency, swept +-3 octaves by a triangle
    LFO at full amount, and averages the result with the input so that notches appear. "Flanger"
    sweeps a short delay down from its base time; "Doubler" swings a longer delay both ways around
    it. All modes share a feedback path, a tanh warmth stage, a dry/wet blend with optional wet
    inversion and an optional safe-bass split that keeps the lows out of the effect.

    Parameters under the owner's prefix (see addPhaserFlangerParameters): "mode", "amount" (%),
    "modFreq" (Hz), "modPhaseDeg" (right LFO offset), "centerFreq" (Hz), "spread" (%), "notches",
    "flangerTime" (ms), "doublerTime" (ms), "feedback" (%), "warmth" (%), "dryWet" (%), "invertWet",
    "safeBassFreq" (Hz, split from 5 Hz on), "stageOrder", "stageQ". */
class PhaserFlanger : public qfn::Processor
{
public:
    using qfn::Processor::process;

    static constexpr int maxStages = 84;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Per-block refresh: reads the bound parameters (fallbacks where unbound), sets the LFO rate
        and moves the right LFO to a changed phase offset. process() calls it first. */
    void updateParameters() noexcept;

private:
    friend void bindPhaserFlanger (PhaserFlanger&, juce::AudioProcessorValueTreeState&, const juce::String&);

    enum Mode
    {
        phaserMode = 0,
        flangerMode = 1,
        doublerMode = 2
    };

    void processSlice (juce::AudioBuffer<float>& buffer) noexcept;
    void processDelayModes (float* left, float* right, int numSamples, float wetGain, float dryGain) noexcept;
    void processPhaser (float* left, float* right, int numSamples, float wetGain, float dryGain) noexcept;
    float warm (float y) const noexcept;

    std::atomic<float>* modeParameter = nullptr;
    std::atomic<float>* amountParameter = nullptr;
    std::atomic<float>* modFreqParameter = nullptr;
    std::atomic<float>* modPhaseDegParameter = nullptr;
    std::atomic<float>* centerFreqParameter = nullptr;
    std::atomic<float>* spreadParameter = nullptr;
    std::atomic<float>* notchesParameter = nullptr;
    std::atomic<float>* flangerTimeParameter = nullptr;
    std::atomic<float>* doublerTimeParameter = nullptr;
    std::atomic<float>* feedbackParameter = nullptr;
    std::atomic<float>* warmthParameter = nullptr;
    std::atomic<float>* dryWetParameter = nullptr;
    std::atomic<float>* invertWetParameter = nullptr;
    std::atomic<float>* safeBassFreqParameter = nullptr;
    std::atomic<float>* stageOrderParameter = nullptr;
    std::atomic<float>* stageQParameter = nullptr;

    double sampleRate = 44100.0;

    std::array<FirstOrderAllPassStage, maxStages> firstOrderLeft {}, firstOrderRight {};
    std::array<StateVariableFilter, maxStages> secondOrderLeft, secondOrderRight;
    std::array<float, maxStages> stageBaseHz {}; // f(k) of the current block

    float lowStateLeft = 0.0f, lowStateRight = 0.0f, lowCoefficient = 0.0f; // safe-bass one-pole
    std::vector<float> lowBandLeft, lowBandRight;

    FractionalDelayLine lineLeft, lineRight;
    Lfo lfoLeft, lfoRight;

    float lastWetLeft = 0.0f, lastWetRight = 0.0f; // feedback sources

    int mode = flangerMode;
    float amount = 0.75f;
    float modRateHz = 0.15f;
    float modPhaseDeg = 0.0f;
    float centerHz = 400.0f;
    float spread = 0.35f;
    int notches = 4;
    float flangerMs = 2.5f;
    float doublerMs = 80.0f;
    float feedback = 0.0f;
    float warmth = 0.0f;
    float mix = 1.0f;
    bool invertWet = false;
    float safeBassHz = 0.0f;
    int stageOrder = 1;
    float stageQ = 0.7071f;

    // Settings of the last static second-order design; -1 forces the next one.
    float designedCenterHz = -1.0f, designedStageQ = -1.0f, designedSpread = -1.0f;
    int designedStageCount = -1;

    float appliedPhaseDeg = -1.0f;
    int appliedMode = flangerMode;
};

/** Adds the 16 phaser/flanger parameters under the prefix, in the order the module binds them. */
void addPhaserFlangerParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the module at its parameters in the tree; missing IDs stay unbound and use fallbacks. */
void bindPhaserFlanger (PhaserFlanger& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);
} // namespace qfn::dsp
