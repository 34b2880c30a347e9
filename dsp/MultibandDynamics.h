#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/FastMaths.h"
#include "dsp/FloatLanes.h"
#include "dsp/MultibandGainKernel.h"
#include "dsp/OptionalOversampler.h"
#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace qfn::dsp
{
class MultibandDynamics;

/** Adds the 40 parameters (10 global, then 10 each for the low, mid and high band) under prefix. */
void addMultibandDynamicsParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Stores the raw value pointers of prefix + local ID; an ID the tree lacks leaves its pointer null.
    The pointers must not outlive the tree. */
void bindMultibandDynamics (MultibandDynamics& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** Three-band upward/downward dynamics with look-ahead.

    The signal is split by two phase-matched fourth-order Linkwitz-Riley crossovers into low, mid and
    high bands that sum to an all-pass of the input. Each band has a gain computer with two
    thresholds (above the upper one it compresses down or expands up, below the lower one it
    compresses up or expands down), a detector that sees the band 1.5 ms ahead of the audio it
    controls, and a fixed soft clipper. "amount" blends the processed bands against the delayed,
    unprocessed ones.

    Latency: getLatencySamples() is the look-ahead at the processing rate, which is twice the host
    rate when oversamplingEnabled was set at the last prepare(). It does not include the delay of
    the oversampling filters; getExactHostLatencySamples() is the whole delay of the output in host
    samples, both together with their fractions, and getHostLatencySamples() that rounded. */
class MultibandDynamics : public qfn::Processor
{
public:
    MultibandDynamics();
    ~MultibandDynamics() override;

    /** Rate (not positive -> 44100 Hz), block size (below 1 -> 1024) and channel count (below 1 -> 2)
        of the host side. Allocates the oversampler and every buffer. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;

    /** The side-chain buffer takes no part in the processing. */
    void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* sidechain) override;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** The cheap stand-in for process() while the owner discards this module's wet output: the
        crossovers, look-ahead delays and detectors run as in process(), so they hold what they would
        after it; the gain computers, clip and band gains are skipped, and the buffer gets what
        process() gives at an amount of 0 (the delayed bands summed, times the output gain). */
    void keepWarm (juce::AudioBuffer<float>& buffer) noexcept;

    /** The look-ahead in samples at the processing rate. Changes only at prepare(). */
    int getLatencySamples() const override { return latencySamples; }

    /** The delay of the whole output in host samples, with its fraction: the look-ahead in
        processing-rate samples over the oversampling factor, plus the oversampling filters' delay.
        Changes only at prepare(). */
    double getExactHostLatencySamples() const noexcept
    {
        return (double) latencySamples / (double) oversampler.getFactor() + oversampler.getExactLatencySamples();
    }

    /** getExactHostLatencySamples() rounded to the nearest whole sample. */
    int getHostLatencySamples() const noexcept { return juce::roundToInt (getExactHostLatencySamples()); }

    /** The per-block refresh: reads every parameter once and redesigns the crossovers, gain
        computers and detectors. process() calls it first on every call. */
    void updateParameters() noexcept;

    /** Runs numSamples (at most the work length) of the left path, and of the right path unless it
        is null, through the splitters, detectors and gain computers, in place. */
    void processChunk (float* left, float* right, int numSamples) noexcept;

    /** qfn::dsp::fastLog2: the detectors' level in dB is 6.0206 x this. */
    static float fastLog2 (float x) noexcept { return qfn::dsp::fastLog2 (x); }

    /** qfn::dsp::fastExp2: the gain for a change in octaves (e clamped to -126..126). */
    static float fastExp2 (float e) noexcept { return qfn::dsp::fastExp2 (e); }

    /** Written by the owner before prepare(): run the bands at twice the host rate. */
    bool oversamplingEnabled = false;

private:
    friend void bindMultibandDynamics (MultibandDynamics&, juce::AudioProcessorValueTreeState&, const juce::String&);

    static constexpr int numBands = 3;
    static constexpr int numPaths = 2;

    /** One fourth-order Linkwitz-Riley crossover point: two cascaded TPT state-variable stages with
        Butterworth damping k = sqrt 2 (s1, s2 the first stage's states, t1, t2 the second's). It
        splits x into a low band (the LR4 low-pass, the second stage run on the first one's
        low-pass) and a high band (the first stage's all-pass lp - k bp + hp minus the low band), so
        that low + high is an all-pass of x. processLanes() runs the stages. */
    struct CrossoverSection
    {
        void setCutoff (double rate, float cutoffHz) noexcept;
        void clear() noexcept { s1 = s2 = t1 = t2 = 0.0f; }

        float g = 0.0f, k = 1.4142135f, h = 1.0f;
        float s1 = 0.0f, s2 = 0.0f, t1 = 0.0f, t2 = 0.0f;
        double sampleRate = 44100.0;
        float cutoff = 1000.0f;
    };

    /** One channel's two crossovers plus the all-pass (the first stage of phaseMatch) that gives the
        low band the phase shift the high crossover gives the other two bands: the low split's low
        band through that all-pass is the low band, its high band is split again into mid and high. */
    struct ThreeBandSplitter
    {
        void prepare (double rate) noexcept;
        void design() noexcept;
        void clear() noexcept;

        CrossoverSection lowSplit, highSplit, phaseMatch;
        double sampleRate = 44100.0;
        float lowFrequency = 250.0f, highFrequency = 2500.0f;
    };

    /** Static curve of one threshold: gain change in dB for a level in dB, with a quadratic knee.
        processLanes() evaluates it for the three bands at once. */
    struct BandGainComputer
    {
        void set (float thresholdDb, float ratioParameter, float kneeDb, bool above) noexcept;

        float threshold = 0.0f, ratio = 1.0f, slope = 0.0f, knee = 0.0f, halfKnee = 0.0f, inverseTwiceKnee = 0.0f;
        float sign = 1.0f;
        bool measuresAbove = true;
    };

    /** Fixed integer delay of one channel's three bands on a power-of-two ring of band frames
        (lanes low, mid, high and an unused fourth). */
    struct LookAheadDelay
    {
        void prepare (int delayInSamples);
        void clear() noexcept;
        Float4 push (Float4 frame) noexcept;

        std::vector<Float4> ring;
        int mask = 0, writeIndex = 0, delaySamples = 0;
    };

    struct BandParameters
    {
        std::atomic<float>* enable = nullptr;
        std::atomic<float>* solo = nullptr;
        std::atomic<float>* inputDb = nullptr;
        std::atomic<float>* outputDb = nullptr;
        std::atomic<float>* belowThr = nullptr;
        std::atomic<float>* belowRatio = nullptr;
        std::atomic<float>* aboveThr = nullptr;
        std::atomic<float>* aboveRatio = nullptr;
        std::atomic<float>* attack = nullptr;
        std::atomic<float>* release = nullptr;
    };

    std::atomic<float>* outputParameter = nullptr;
    std::atomic<float>* timeParameter = nullptr;
    std::atomic<float>* amountParameter = nullptr;
    std::atomic<float>* detectionParameter = nullptr;
    std::atomic<float>* softKneeParameter = nullptr;
    std::atomic<float>* crossLowParameter = nullptr;
    std::atomic<float>* crossHighParameter = nullptr;
    std::atomic<float>* scEnableParameter = nullptr;
    std::atomic<float>* scMixParameter = nullptr;
    std::atomic<float>* scGainParameter = nullptr;
    std::array<BandParameters, numBands> bandParameters;

    std::array<ThreeBandSplitter, numPaths> splitters;
    std::array<std::array<EnvelopeFollower, numBands>, numPaths> followers;
    std::array<BandGainComputer, numBands> aboveComputers, belowComputers;
    bool rmsDetection = true;
    std::array<LookAheadDelay, numPaths> lookAheads;

    int latencySamples = 0;
    const float lookAheadMs = 1.5f;
    const float softClipDrive = 2.3f;
    int workLength = 0;

    /** Per channel, band frames (lanes low, mid, high, the fourth 0) of up to laneBlockLength samples:
        the split's output, the same delayed by the look-ahead, and the detected levels in dB (then the
        bands with their gain applied). */
    static constexpr int laneBlockLength = 128;
    using FrameBlock = std::array<std::array<Float4, laneBlockLength>, numPaths>;
    FrameBlock frames {}, delayedFrames {}, levels {};

    std::array<float, numBands> bandInputGain { { 1.0f, 1.0f, 1.0f } };
    std::array<float, numBands> bandOutputGain { { 1.0f, 1.0f, 1.0f } };
    std::array<float, numBands> bandActive { { 1.0f, 1.0f, 1.0f } };
    float outputGain = 1.0f;
    float amount = 1.0f;

    double sampleRate = 44100.0;
    OptionalOversampler oversampler;

    /** process() or, with warmOnly, keepWarm() after the parameter refresh. */
    void run (juce::AudioBuffer<float>& buffer, bool warmOnly) noexcept;

    /** processChunk(), or its keep-warm part only. */
    void runChunk (float* left, float* right, int numSamples, bool warmOnly) noexcept;

    /** The chunk loop for one combination of the per-block switches, so the loop has no branch on
        them. warmOnly stops after the detectors and writes the unprocessed bands' sum. */
    template <bool meanSquare, bool blend, bool stereo, bool warmOnly = false>
    void processLanes (float* left, float* right, int numSamples) noexcept;

    /** The gain computers, input gains and constants of processLanes() for the wide kernel. */
    void fillWideSettings (multibandGain::Settings& settings, bool aboveCurveFlat, bool belowCurveFlat) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (MultibandDynamics)
};
} // namespace qfn::dsp
