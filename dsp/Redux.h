#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/Processor.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace qfn::dsp
{
class Redux;

/** Appends the reducer's nine parameters under the prefix: "rate" (Hz, 200..27000), "jitter" (%),
    "preOn", "postOn", "postOct" (octaves, -2..2), "bits" (1..16), "shape" (%), "dcShift" and
    "dryWet" (%). */
void addReduxParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the reducer at the raw values of prefix + ID; an ID the tree lacks leaves its fallback in force. */
void bindRedux (Redux& redux, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** Sample-rate reducer and bit crusher: an optional low-pass in front, a sample-and-hold with a random
    jitter of the hold length, an optional low-pass behind it, a 1..16 bit quantiser with optional mu-law
    companding and an optional half-step offset, then an equal-power dry/wet blend that glides over 20 ms.
    Works on the first two channels and reports no latency. */
class Redux : public qfn::Processor
{
public:
    /** Holds one input value for a number of samples set by the hold rate, with an optional random
        variation of each hold's length. */
    struct SampleAndHold
    {
        /** Sets the hold rate (Hz) and the jitter (fraction 0..1 of the period) and restarts the hold
            length at the nominal period. */
        void setRate (float newRateHz, float newJitter) noexcept;

        /** Returns the held value; captures x when the current hold has run out. */
        float processSample (float x) noexcept;

        /** Samples per hold at the current rate: round (sampleRate / rate), at least 1. */
        int nominalPeriod() const noexcept;

        float sampleRate = 44100.0f;
        float rate = 22050.0f;  // Hz
        float jitter = 0.0f;    // 0..1
        float held = 0.0f;
        int counter = 0;        // samples since the last capture
        int period = 1;         // length of the current hold, samples
        std::uint32_t state = 0xC0FFEEu; // xorshift32
    };

    Redux();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    using qfn::Processor::process;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Per-block refresh: reads the nine parameters once. process() calls it first. */
    void updateParameters() noexcept;

    /** The bit crusher on one sample, with the settings of the last refresh. */
    float quantizeSample (float x) const noexcept;

    /** quantizeSample() on each of numSamples samples, in place; the linear quantiser runs in lanes. */
    void quantizeBlock (float* samples, int numSamples) const noexcept;

private:
    friend void bindRedux (Redux&, juce::AudioProcessorValueTreeState&, const juce::String&);

    /** The mu-law quantiser on a clamped, offset sample b (before the offset comes off again), with
        the curve's constants mu and w = ln (1 + mu); tabulated: the expansion from expandedSteps. */
    float companded (float b, float mu, float w, bool tabulated) const noexcept;

    /** Fills expandedSteps for the current bit depth and shape, when they allow a table and it does
        not hold them already; sets tableReady. */
    void tabulateExpansion() noexcept;

    static constexpr int maxTabulatedBits = 8;
    static constexpr int maxTabulatedSteps = 1 << (maxTabulatedBits - 1); // round (h) at 8 bits
    std::array<float, maxTabulatedSteps + 1> expandedSteps {};
    int tabulatedBits = 0;
    float tabulatedShape = -1.0f;
    bool tableReady = false;

    std::atomic<float>* rateHz = nullptr;
    std::atomic<float>* jitterPercent = nullptr;
    std::atomic<float>* preOnValue = nullptr;
    std::atomic<float>* postOnValue = nullptr;
    std::atomic<float>* postOctaves = nullptr;
    std::atomic<float>* bitsValue = nullptr;
    std::atomic<float>* shapePercent = nullptr;
    std::atomic<float>* dcShiftValue = nullptr;
    std::atomic<float>* dryWetPercent = nullptr;

    StateVariableFilter preFilterLeft, preFilterRight, postFilterLeft, postFilterRight; // low-pass
    SampleAndHold holdLeft, holdRight;
    LinearRamp dryWet; // wet fraction 0..1, 20 ms

    bool preOn = false, postOn = false, dcShift = false;
    int bits = 16;
    float shape = 0.0f;     // companding amount 0..1
    float dcOffset = 0.0f;  // half a quantisation step when dcShift is on
    float levels = 65535.0f; // 2^bits - 1

    double sampleRate = 44100.0;
};
} // namespace qfn::dsp
