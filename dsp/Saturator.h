#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/LinearRamp.h"
#include "dsp/OptionalOversampler.h"
#include "dsp/Processor.h"
#include "dsp/StereoStateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace qfn::dsp
{
class Saturator;

/** Appends the saturator's seventeen parameters under the prefix: "drive" (dB, 0..36), "curve" (eight
    transfer curves), "output" (dB, -36..24), "dryWet" (%), "postClip" (No/Soft/Hard), "colorOn", "amtLo" and
    "amtHi" (-100..100, +-24 dB at the ends), "colorFreq" (Hz, 30..16000), "colorWidth" (0..100),
    "bassThresh" (dB, -50..0) and the waveshaper's "wsDrive", "wsCurve", "wsDepth", "wsLinear", "wsDamp",
    "wsPeriod" (%). */
void addSaturatorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the saturator at the raw values of prefix + ID; an ID the tree lacks leaves its fallback in force. */
void bindSaturator (Saturator& saturator, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** Waveshaping saturator: 5 Hz DC blocker, optional pre-emphasis (low shelf + bell), drive, one of eight
    transfer curves, the matching de-emphasis, output gain, optional post clip, then a dry/wet blend.
    Drive, output and mix glide over 20 ms at the working rate. A colour section at exactly 0 dB
    (its amount at 0, no glide running) gives its input back unchanged, so it is skipped; while
    skipped its integrators rest at 0, and it starts from there when its amount moves again.

    The whole module, the blend included, runs at 2^oversamplingOrder times the rate: dry and wet
    pass the same oversampling filters, so they stay in time with each other and the output is
    delayed by those filters' delay, a fraction of a sample included (getExactLatencySamples());
    getLatencySamples() is that delay rounded to the nearest whole sample. Works on the first two
    channels; further channels are left untouched. */
class Saturator : public qfn::Processor
{
public:
    enum Curve
    {
        analogClip = 0,
        softSine,
        medium,
        hard,
        sinoidFold,
        digitalClip,
        waveshaper,
        bassShaper
    };

    Saturator();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    using qfn::Processor::process;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** The output's delay in host samples, rounded to the nearest whole sample (0 at order 0).
        Changes only at prepare(). */
    int getLatencySamples() const override { return juce::roundToInt (getExactLatencySamples()); }

    /** The output's delay in host samples with its fraction: the oversampling filters' delay (0 at
        order 0). Changes only at prepare(). */
    double getExactLatencySamples() const noexcept { return oversampler.getExactLatencySamples(); }

    /** Per-block refresh of the parameters; process() calls it first. */
    void updateParameters() noexcept;

    /** The cheap stand-in for process() while the owner discards this module's wet output: refreshes
        the parameters, moves the glides on, runs the DC blockers (at the host rate, with the pole
        moved there, when oversampled) and the oversampling filters, and leaves in the buffer what
        process() gives at a mix of 0. The shaper and the colour filters stand still, so a
        later process() starts from their old state. */
    void keepWarm (juce::AudioBuffer<float>& buffer) noexcept;

    /** The transfer curve selected by the last refresh, for one sample. */
    float shape (float x) const noexcept;

    /** sin (x), held at +-1 beyond +-pi/2. */
    static float clampedSine (float x) noexcept;

    /** log2 of the oversampling factor, 0..4 (0 = none). Set by the owner before prepare(); takes effect
        at the next prepare(). */
    int oversamplingOrder = 0;

private:
    friend void bindSaturator (Saturator&, juce::AudioProcessorValueTreeState&, const juce::String&);

    void processSlice (juce::AudioBuffer<float>& buffer) noexcept;
    void processWorkingBlock (juce::dsp::AudioBlock<float> block) noexcept;

    /** The transfer curve curveIndex for a float or, lane by lane, a Float4. */
    template <typename Float>
    Float curveOf (int curveIndex, Float x) const noexcept;

    /** The current curve over a block, in place. */
    void shapeBlock (float* samples, int numSamples) const noexcept;

    /** Each sample times its frame's output gain, then the post clip, in place. */
    void outputBlock (float* samples, int numSamples) const noexcept;

    /** The sections of one side of the colour (emphasis or de-emphasis) that do something: count
        sections in series from first (count 0: none). Those at 0 dB are left out and rest. */
    struct ActiveSections
    {
        StereoStateVariableFilter* first = nullptr;
        int count = 0;
    };
    static ActiveSections activeSections (std::array<StereoStateVariableFilter, 2>& sections) noexcept;

    /** The drive gains and the curve over numSamples frames from start, in place (right may be null). */
    void driveAndShape (float* left, float* right, int start, int numSamples) const noexcept;

    std::atomic<float>* drive = nullptr;
    std::atomic<float>* curveChoice = nullptr;
    std::atomic<float>* output = nullptr;
    std::atomic<float>* dryWet = nullptr;
    std::atomic<float>* postClipChoice = nullptr;
    std::atomic<float>* colorOn = nullptr;
    std::atomic<float>* amtLo = nullptr;
    std::atomic<float>* amtHi = nullptr;
    std::atomic<float>* colorFreq = nullptr;
    std::atomic<float>* colorWidth = nullptr;
    std::atomic<float>* bassThresh = nullptr;
    std::atomic<float>* wsDriveParam = nullptr;
    std::atomic<float>* wsCurveParam = nullptr;
    std::atomic<float>* wsDepthParam = nullptr;
    std::atomic<float>* wsLinearParam = nullptr;
    std::atomic<float>* wsDampParam = nullptr;
    std::atomic<float>* wsPeriodParam = nullptr;

    double sampleRate = 44100.0;
    OptionalOversampler oversampler;
    int maxBlockSize = 1024;
    int numPreparedChannels = 2;

    DcBlocker dcLeft, dcRight;
    // The colour sections, low shelf then bell: the emphasis before the curve, the de-emphasis after it.
    std::array<StereoStateVariableFilter, 2> emphasis, deEmphasis;
    LinearRamp driveRamp, outputRamp, mixRamp; // linear gains and wet fraction

    // The drive and output ramps' values per frame of a working block, sized in prepare().
    std::vector<float> driveGains, outputGains;

    juce::AudioBuffer<float> workingDry; // the working block's input, sized in prepare()

    // Shaper state from the last refresh.
    int curve = softSine;
    int postClip = 0;
    bool colourOn = false;
    float bassThreshold = 0.5f; // linear
    float wsDrive = 1.0f, wsCurve = 0.05f, wsDepth = 0.0f, wsLinear = 0.5f, wsDamp = 0.0f, wsPeriod = 0.0f;
    float softSineOutput = 1.0f, softSineInput = 1.0f;
};
} // namespace qfn::dsp
