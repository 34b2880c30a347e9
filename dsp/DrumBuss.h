#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/DrumBussCompressor.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/OptionalOversampler.h"
#include "dsp/Processor.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace qfn::dsp
{
class DrumBuss;

/** Appends the drum bus's fourteen parameters under the prefix: "trim" (dB, -36..0), "comp", "drive" (%),
    "distType" (Soft/Medium/Hard), "crunch", "damp" (%), "transients" (%, -100..100), "boom" (%), "freq"
    (Hz, 30..300), "decay" (%), "boomAudition", "dryWet" (%), "output" (dB, -36..12) and "distortionMode"
    (Legacy/SoftClip). */
void addDrumBussParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the drum bus at the raw values of prefix + ID; an ID the tree lacks leaves its fallback in force. */
void bindDrumBuss (DrumBuss& drumBuss, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** Drum-bus processor: input trim, an optional fixed compressor (-18 dB, 4:1, 6 dB knee, +6 dB make-up),
    drive into one of three distortion characters, "crunch" (a sine fold of the band above 250 Hz), a "damp"
    low-pass (18 kHz .. 250 Hz), a transient shaper on the band above 100 Hz, a resonant "boom" low-pass
    added back, a 5 Hz DC blocker, output gain and a dry/wet blend against the untrimmed input. Parameters
    take effect at the next block, without glides. Runs at twice the rate when `oversample` is set at
    prepare(); dry and wet pass the same oversampler, so no latency is reported. Works on the first two
    channels only. */
class DrumBuss : public qfn::Processor
{
public:
    enum DistortionType
    {
        soft = 0,
        medium = 1,
        hard = 2
    };

    enum DistortionMode
    {
        legacy = 0,
        softClip = 1
    };

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    using qfn::Processor::process;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Per-block refresh of the parameters; process() calls it first. */
    void updateParameters() noexcept;

    /** The cheap stand-in for process() while the owner discards this module's wet output: refreshes
        the parameters and runs the trim, compressor, drive and curve, crunch's high-pass and damp,
        the transient high-pass and its followers and the DC blocker (on the damped signal), so they
        hold what they would after a long process(); the buffer is left as process() leaves it at a
        mix of 0 (the input, through the oversampler when it is on). The boom stands still. */
    void keepWarm (juce::AudioBuffer<float>& buffer) noexcept;

    /** The memoryless distortion curves for a driven sample u: cubic soft clip (Soft), scaled tanh
        (Medium in SoftClip mode), 1.19 x the atan/tanh blend (Hard); any other type passes u. Medium in
        Legacy mode is envelopeLimit(). tanh and atan are the fast versions of FastMaths.h. */
    static float shapeDistortion (float u, int type, int mode) noexcept;

    /** Medium in Legacy mode: above an envelope of 0.5 the level is pulled toward 0.5 + 0.5 tanh (2 (env - 0.5)). */
    static float envelopeLimit (float u, EnvelopeFollower& limiter) noexcept;

    /** Run at twice the sample rate. Set by the owner before prepare(); takes effect at the next prepare(). */
    bool oversample = true;

private:
    friend void bindDrumBuss (DrumBuss&, juce::AudioProcessorValueTreeState&, const juce::String&);

    void processWorkingBlock (juce::dsp::AudioBlock<float> block) noexcept;
    void keepWorkingBlockWarm (juce::dsp::AudioBlock<float> block) noexcept;

    /** Trim, compressor, drive and curve from in to out, one channel. */
    void driveChannel (const float* in, float* out, int ch, int numSamples) noexcept;

    /** Trim, the compressor when on, drive and the distortion curve for one sample. */
    float driveSample (float in, int ch) noexcept;

    /** The stages from crunch to the blend over the driven channels, in per-block passes: each sample
        goes through the same operations in the same order as a per-sample chain would take it. */
    void processStages (float* const* samples, float* const* dry, int numChannels, int numSamples) noexcept;

    /** Crunch and damp, in lanes when crunch is idle (dampWithIdleCrunch), else crunchAndDamp(). */
    void crunchAndDampStage (float* const* samples, float* const* band, int numChannels, int numSamples) noexcept;

    /** Crunch and the damp low-pass, each section over its channels (band: scratch for the crunch band). */
    void crunchAndDamp (float* const* samples, float* const* band, int numChannels, int numSamples) noexcept;

    /** Crunch at 0 with two channels and no ramps: the crunch high-pass (its state kept current) and the
        damp low-pass of both channels run in the four lanes of one register. */
    void dampWithIdleCrunch (float* const* samples, int numSamples) noexcept;

    /** The transient shaper on two channels, band the high-passed band: the followers in lanes, then
        the gains over four samples of a channel at a time. */
    void shapeTransientsPaired (float* const* samples, float* const* band, int numSamples) noexcept;

    /** Samples per pass of the transient followers (their levels go to stack storage). */
    static constexpr int transientChunk = 64;

    /** Both channels' fast and slow transient followers over numSamples (at most transientChunk) of
        the band, in the four lanes of one register; the levels go to fast and slow per channel. */
    void followTransientsPaired (const float* const* band, float (*fast)[transientChunk], float (*slow)[transientChunk],
                                 int numSamples) noexcept;

    /** Boom add, DC blocker, output gain and blend on two channels at once, each in its own lane;
        boomBand null: no boom to add. */
    void blendPaired (float* const* samples, float* const* boomBand, float* const* dry, int numSamples) noexcept;

    std::atomic<float>* trim = nullptr;
    std::atomic<float>* comp = nullptr;
    std::atomic<float>* drive = nullptr;
    std::atomic<float>* distType = nullptr;
    std::atomic<float>* distortionMode = nullptr;
    std::atomic<float>* crunch = nullptr;
    std::atomic<float>* damp = nullptr;
    std::atomic<float>* transients = nullptr;
    std::atomic<float>* boom = nullptr;
    std::atomic<float>* freq = nullptr;
    std::atomic<float>* decay = nullptr;
    std::atomic<float>* boomAudition = nullptr;
    std::atomic<float>* dryWet = nullptr;
    std::atomic<float>* output = nullptr;

    DrumBussCompressor compressor[2];
    StateVariableFilter dampLowPass[2], crunchHighPass[2], boomLowPass[2], transientHighPass[2];
    EnvelopeFollower transientFast[2], transientSlow[2], limiter[2];
    DcBlocker dcBlocker[2];

    // Values from the last refresh.
    float trimGain = 1.0f;
    bool compressorOn = false;
    float driveFraction = 0.0f;
    int distortionType = soft;
    int distortionModeValue = legacy;
    float crunchFraction = 0.0f;
    float dampHz = 18000.0f;
    float transientsFraction = 0.0f;
    float boomFraction = 0.0f;
    float boomHz = 80.0f;
    float decayFraction = 0.5f;
    bool auditionBoom = false;
    float mix = 1.0f;
    float outputGain = 1.0f;
    float driveGain = 1.0f;

    double sampleRate = 44100.0;
    OptionalOversampler oversampler;
    int numPreparedChannels = 2;
    int maxWorkingSamples = 0;
    std::vector<float> dryCopy; // each channel's untrimmed input at the working rate, for the blend
    std::vector<float> scratch; // each channel's filter band (crunch, transient or boom) of one pass
};
} // namespace qfn::dsp
