#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace qfn::dsp
{
class Utility;

/** Appends the utility's fourteen parameters under the prefix: "phaseL", "phaseR", "channelMode"
    (Stereo/Left/Right/Swap), "width" (%, 0..400), "midSideMode", "midSide" (%, -100..100), "mono",
    "bassMono", "bassMonoFreq" (Hz, 50..500), "bassMonoAudition", "gain" (dB, -100..35),
    "balance" (%, -100..100), "mute" and "dc". */
void addUtilityParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the utility at the raw values of prefix + ID; an ID the tree lacks leaves its fallback in force. */
void bindUtility (Utility& utility, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** Channel utility: polarity, a 5 Hz DC filter, channel routing, width or mid/side balance, mono fold,
    bass mono (a fourth-order Linkwitz-Riley split whose low band is folded to mono), balance, gain and mute.
    Gain, width, mid/side and balance glide over 20 ms, the bass-mono crossover over 50 ms. Works on the
    first two channels only and reports no latency. */
class Utility : public qfn::Processor
{
public:
    Utility();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    using qfn::Processor::process;
    void process (juce::AudioBuffer<float>& buffer) override;

private:
    friend void bindUtility (Utility&, juce::AudioProcessorValueTreeState&, const juce::String&);

    struct Switches
    {
        bool dc = false, phaseL = false, phaseR = false, midSideMode = false, mono = false, bassMono = false,
             bassMonoAudition = false;
        int channelMode = 0;
    };

    void updateRampTargets() noexcept;
    Switches readSwitches() const noexcept;
    void processSlice (juce::AudioBuffer<float>& buffer, const Switches& switches) noexcept;
    void applyImageAndGain (juce::AudioBuffer<float>& buffer, int numChannels, const Switches& switches) noexcept;
    void applyBassMono (juce::AudioBuffer<float>& buffer, bool audition) noexcept;
    void followBassFrequency (int numSamples) noexcept;

    std::atomic<float>* phaseL = nullptr;
    std::atomic<float>* phaseR = nullptr;
    std::atomic<float>* channelMode = nullptr;
    std::atomic<float>* width = nullptr;
    std::atomic<float>* midSideMode = nullptr;
    std::atomic<float>* midSide = nullptr;
    std::atomic<float>* mono = nullptr;
    std::atomic<float>* bassMono = nullptr;
    std::atomic<float>* bassMonoFreq = nullptr;
    std::atomic<float>* bassMonoAudition = nullptr;
    std::atomic<float>* gainDb = nullptr;
    std::atomic<float>* balance = nullptr;
    std::atomic<float>* mute = nullptr;
    std::atomic<float>* dc = nullptr;

    double sampleRate = 44100.0;
    int maxBlockSize = 1024;
    int numPreparedChannels = 0;

    juce::dsp::LinkwitzRileyFilter<float> bassLowPass, bassHighPass;
    juce::AudioBuffer<float> workBuffer; // low band of the bass-mono split

    float dcInputL = 0.0f, dcInputR = 0.0f, dcOutputL = 0.0f, dcOutputR = 0.0f;
    float dcCoefficient = 0.99935f; // 1 - 2 pi 5 Hz / rate once prepared

    LinearRamp outputGainRamp, widthRamp, midSideRamp, balanceRamp; // 20 ms each
    LinearRamp bassFreqRamp;                                        // Hz, 50 ms
    float appliedBassFreq = 120.0f;                                 // Hz, last cut-off given to the crossover
};
} // namespace qfn::dsp
