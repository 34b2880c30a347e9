#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/FloatLanes.h"
#include "dsp/LinearRamp.h"
#include "dsp/ModuleSupport.h"
#include "dsp/Processor.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace qfn::dsp
{
class DynamicTube;

/** Appends the tube's nine parameters under the prefix: "tubeModel" (choice "A", "B", "C"), "drive"
    (0..1), "bias" (%), "tone" (-1..1), "envelope" (%, -100..100), "attack" (ms, 0.1..1000), "release"
    (ms, 5..2000), "output" (dB, -36..24) and "dryWet" (%). */
void addDynamicTubeParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the tube at the raw values of prefix + ID; an ID the tree lacks leaves its fallback in force. */
void bindDynamicTube (DynamicTube& tube, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** The process-wide list of tube model names, "A", "B", "C" (the choice labels). */
const juce::StringArray& tubeModelNames();

/** Retuning of model B's top end (bias position 1), for voicing experiments without a rebuild. */
struct TubeOverrides
{
    bool enabled = false;
    float biasOff = 0.0f, shapeK = 0.0f, shapeAsym = 0.0f, hardMix = 0.0f, makeupDb = 0.0f, dryBlend = 0.0f,
          driveGain = 0.0f;
};

/** Builds the override record from environment-style variables. `lookup` returns a variable's text, or
    null when it is unset. QFN_DT_B_OVERRIDE enables the record when its leading integer is not 0; only
    then are the seven value variables read (QFN_DT_B_BIAS_OFF, _SHAPE_K, _SHAPE_ASYM, _HARD_MIX,
    _MAKEUP_DB, _DRY_BLEND, _DRIVE_GAIN): each gives its leading decimal number (0 when the text holds
    none), parsed the same way in every locale; an unset variable, or a value that is not a finite
    float (inf, nan, overflow), keeps the default. */
TubeOverrides parseTubeOverrides (const std::function<const char* (const char*)>& lookup);

/** The process-wide record, read from the real environment on the first call (thread-safe, once per
    process) and never again. DynamicTube's constructor calls it, so the audio thread never does. */
const TubeOverrides& readTubeOverrides();

/** Tube-style saturator whose operating point follows the signal. A bias position (static bias plus the
    envelope of the DC-blocked input times an envelope amount) picks, by linear interpolation over five
    points, seven curve values of the chosen model; they shape a tanh stage with a hard-rectifying share,
    a dry share and make-up gain. A 1 kHz tilt (low and high shelf of opposite gain) and an equal-power
    dry/wet blend follow. Drive, bias, envelope amount, output gain and mix glide over 20 ms. Works on
    the first two channels and reports no latency. */
class DynamicTube : public qfn::Processor
{
public:
    /** Uses the process-wide model-B overrides (the first construction reads the environment). */
    DynamicTube();

    /** Uses the given overrides instead of the environment. */
    explicit DynamicTube (const TubeOverrides& overrides);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    using qfn::Processor::process;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Per-block refresh: reads the nine parameters once. process() calls it first. */
    void updateParameters() noexcept;

    /** The tube stage for the current model: x is the DC-blocked input, p the bias position (0..1; below
        0 uses the first point), d the drive (0..1). Silence stays silence at any p and d. */
    float shapeSample (float x, float p, float d) const noexcept;

    int getTubeModel() const noexcept { return tubeModel; }

private:
    /** The curve values at one bias position, ready for the stage: operating point u, slope k, hard
        share, dry share, drive gain and the linear make-up gain. */
    struct Stage
    {
        float u, k, hard, dry, driveGain, makeupGain;
    };

    Stage stageAt (float p) const noexcept;

    /** The seven curve values at one bias position in lanes (offset, k, asym, hard; make-up dB, dry,
        drive gain, unused), from one segment of the model's five points. */
    struct CurveLanes
    {
        Float4 first, second;
    };

    /** stageAt()'s curves for the current model without overrides: the segment and its fraction are
        found once for all seven curves, each point plus the segment's rise times the fraction. */
    CurveLanes curvesAt (float p) const noexcept;

    /** Fills segmentStart and segmentRise from the current model's table. */
    void loadModelSegments() noexcept;

    /** Samples per pass of processStereo() (stack storage). */
    static constexpr int stereoChunk = 64;

    /** process() on two channels, in per-chunk passes with the stage in lanes. */
    void processStereo (float* left, float* right, int numSamples, EqualPowerGains settledGains) noexcept;

    /** True when stageAt() needs the model-B overrides; the lanes then give way to it. */
    bool usesOverrides() const noexcept { return overrides.enabled && tubeModel == 1; }

    /** The stage's output from its driven input h and the soft part tanh (k (u + h)) - tanh (k u). */
    static float combine (const Stage& stage, float h, float soft) noexcept;

    friend void bindDynamicTube (DynamicTube&, juce::AudioProcessorValueTreeState&, const juce::String&);

    std::atomic<float>* tubeModelValue = nullptr;
    std::atomic<float>* driveValue = nullptr;
    std::atomic<float>* biasPercent = nullptr;
    std::atomic<float>* toneValue = nullptr;
    std::atomic<float>* envelopePercent = nullptr;
    std::atomic<float>* attackMs = nullptr;
    std::atomic<float>* releaseMs = nullptr;
    std::atomic<float>* outputDb = nullptr;
    std::atomic<float>* dryWetPercent = nullptr;

    DcBlocker dcBlockerLeft, dcBlockerRight;
    StateVariableFilter lowShelfLeft, lowShelfRight, highShelfLeft, highShelfRight;
    EnvelopeFollower followerLeft, followerRight; // peak mode

    LinearRamp drive, biasPosition, envelopeAmount, outputGain, mix; // 20 ms each

    // Per segment (0..3, and 4 for the last point alone): each curve's first point and its rise to the
    // next (0 for the last point).
    std::array<CurveLanes, 5> segmentStart {}, segmentRise {};
    int segmentsModel = -1;

    bool toneActive = false;
    float toneDb = 0.0f;
    int tubeModel = 0;

    double sampleRate = 44100.0;
    TubeOverrides overrides;
};
} // namespace qfn::dsp
