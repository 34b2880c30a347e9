#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/LinearRamp.h"
#include "dsp/OptionalOversampler.h"
#include "dsp/Processor.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace qfn::dsp
{
class Overdrive;

/** Appends the overdrive's six parameters under the prefix: "bpFreq" (Hz, 60..18000), "bpBw" (octaves,
    0.5..9), "drive", "tone", "dynamics" and "dryWet" (%, 0..100). */
void addOverdriveParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the overdrive at the raw values of prefix + ID; an ID the tree lacks leaves its fallback in force. */
void bindOverdrive (Overdrive& overdrive, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** Band-passed tanh overdrive: band-pass (unit peak gain), tanh with a drive of 1..13, a two-shelf tone tilt
    (250 Hz / 1500 Hz, +-6 dB), a hard-knee peak compressor whose ratio and threshold follow the drive, make-up
    gain and a dry/wet blend. Mix and make-up glide over 20 ms. Runs at twice the rate when `oversample` is
    set at prepare(); dry and wet then pass the same oversampler, so no latency is reported. Works on the
    first two channels only. */
class Overdrive : public qfn::Processor
{
public:
    Overdrive();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    using qfn::Processor::process;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Per-block refresh of the parameters; process() calls it first. */
    void updateParameters() noexcept;

    /** The cheap stand-in for process() while the owner discards this module's wet output: refreshes
        the parameters and moves the glides on, leaving in the buffer what process() gives at a mix
        of 0 (the input, through the oversampler when it is on). The filters and the compressor's
        follower, all short of memory, stand still. */
    void keepWarm (juce::AudioBuffer<float>& buffer) noexcept;

    /** Run at twice the sample rate. Set by the owner before prepare(); takes effect at the next prepare(). */
    bool oversample = true;

private:
    friend void bindOverdrive (Overdrive&, juce::AudioProcessorValueTreeState&, const juce::String&);

    void processWorkingBlock (juce::dsp::AudioBlock<float> block) noexcept;

    std::atomic<float>* bpFreq = nullptr;
    std::atomic<float>* bpBw = nullptr;
    std::atomic<float>* drive = nullptr;
    std::atomic<float>* tone = nullptr;
    std::atomic<float>* dynamics = nullptr;
    std::atomic<float>* dryWet = nullptr;

    double sampleRate = 44100.0;

    // Per channel: band-pass, low shelf, high shelf.
    StateVariableFilter bandPass[2], lowShelf[2], highShelf[2];
    EnvelopeFollower follower[2];

    LinearRamp mixRamp, makeupRamp; // wet fraction and linear make-up gain

    float driveFraction = 0.0f;
    float driveGain = 1.0f;
    float dynamicsFraction = 0.5f;
    float ratio = 1.0f;
    float threshold = 1.0f; // linear amplitude
    float makeupTarget = 1.0f;

    OptionalOversampler oversampler;

    // Per frame of a working block, sized in prepare(): each channel's driven and tilted band, and the
    // two ramps' values.
    std::vector<float> driven, drivenRight, wetFractions, makeupGains;
    int numPreparedChannels = 2;
};
} // namespace qfn::dsp
