#pragma once

#include "dsp/FractionalDelayLine.h"
#include "dsp/Lfo.h"
#include "dsp/Processor.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <random>

namespace qfn::dsp
{
class Erosion;

/** Appends the erosion's six parameters under the prefix: "freq" (Hz, 1..20000), "amount" (0..200),
    "filterWidth" (0..2.5), "noiseBlend" (%), "stereoWidth" (%) and "amDepth" (%). */
void addErosionParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the erosion at the raw values of prefix + ID; an ID the tree lacks leaves its fallback in force. */
void bindErosion (Erosion& erosion, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** Q of the erosion tone filter for a width x: 1.252 / max (x, 0.05)^0.645 up to x = 1.9005 (8.645 at
    x <= 0.05, 1.252 at 1, 0.8276 at 1.9), then falling geometrically to 0.25 at x = 3 and beyond. */
float erosionGainCompensation (float width) noexcept;

/** Blend of the erosion tone filter for a width x: 1 up to x = 1.9005, 1 - ((x - 1.9) / 1.1)^2.5 between,
    0 from x = 3 on. */
float erosionFade (float width) noexcept;

/** Roughens a sound by modulating a very short delay (0.16 ms at rest) with a blend of band-passed
    Gaussian noise and a sine at the erosion frequency, optionally also modulating the amplitude with the
    noise, and mixing the result with the input. From a filter width of 1.95 the noise is saturated and
    independent per side. Works on the first two channels and reports no latency. */
class Erosion : public qfn::Processor
{
public:
    Erosion();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    using qfn::Processor::process;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Per-block refresh: reads the parameters once. process() calls it first. */
    void updateParameters() noexcept;

    /** For the next process() call only: per-sample "amount" values (0..200; others are limited, NaN
        counts as 0) replacing the bound amount. Sample n of the block uses values[n] while n < numValues
        and the bound amount beyond, so a short array is never read past its end. The array must stay
        valid until that call returns; process() forgets it at the end of every block that has channels
        and samples. */
    void setAmountModulation (const float* values, int numValues) noexcept;

    bool hasAmountModulation() const noexcept { return amountModulation != nullptr; }

private:
    friend void bindErosion (Erosion&, juce::AudioProcessorValueTreeState&, const juce::String&);

    /** The next 2 x count values of the Gaussian sequence (mean 0, standard deviation 0.3, Marsaglia's
        polar method), alternately into first and second: first[i] takes value 2i, second[i] value
        2i + 1. count is at most the noise chunk. The second value of the last pair drawn waits as the
        spare, so the sequence runs on across calls whatever their counts. */
    void fillGaussians (float* first, float* second, int count) noexcept;

    std::atomic<float>* frequencyHz = nullptr;
    std::atomic<float>* amount = nullptr;
    std::atomic<float>* filterWidth = nullptr;
    std::atomic<float>* noiseBlendPercent = nullptr;
    std::atomic<float>* stereoWidthPercent = nullptr;
    std::atomic<float>* amDepthPercent = nullptr;

    double sampleRate = 44100.0;
    FractionalDelayLine ringLeft, ringRight;
    Lfo lfoLeft, lfoRight; // sine at the erosion frequency, half a cycle apart
    StateVariableFilter noiseFilterA, noiseFilterB; // band-pass, unity gain at the centre

    std::mt19937 generator { 0xCAFEBABEu };
    float spareGaussian = 0.0f;
    bool hasSpareGaussian = false;

    float frequency = 1000.0f;   // Hz
    float amountFactor = 0.0f;   // 0..2: wet share up to 1, then deeper modulation
    float noiseBlend = 0.0f;     // fraction
    float stereoWidth = 1.0f;    // fraction

    const float* amountModulation = nullptr;
    int amountModulationLength = 0;
};
} // namespace qfn::dsp
