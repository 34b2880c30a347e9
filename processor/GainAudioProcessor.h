// The audio processor the plug-in formats host: the signal path and the parts it wires together.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "chains/BuzzChain.h"
#include "chains/KnubChain.h"
#include "chains/WideChain.h"
#include "dsp/EQEight.h"
#include "dsp/FreqShift.h"
#include "dsp/MultibandDynamics.h"
#include "dsp/TransientShaper.h"
#include "presets/PresetManager.h"
#include "processor/BellEq.h"
#include "processor/BypassCrossfader.h"
#include "processor/ChainParamHost.h"
#include "processor/DisperserStage.h"
#include "processor/DryPath.h"
#include "processor/EditorSettings.h"
#include "processor/EqPathParameters.h"
#include "processor/FilterBank.h"
#include "processor/HostBypassRing.h"
#include "processor/MacroChangeDetector.h"
#include "processor/ParameterHandle.h"
#include "processor/SavedState.h"
#include "processor/ScopeRing.h"
#include "processor/ShiftStash.h"
#include "processor/SilenceGate.h"
#include "processor/TightGate.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

/** The audio processor that both the VST3 plug-in and the standalone program host. It owns the
    user-facing parameter tree "Parameters", every stage of the signal path, the hidden parameter
    tree and the preset library of one instance, and the editor-facing settings (its EditorSettings base).

    Threads: the constructor, destructor and preset hooks run on the message thread; "shift_sync" may
    change on any thread, and the SHIFT stash follows on the message thread. Fields read on one
    thread and written on another without a lock are relaxed atomics: each reader accepts a value
    that is one update old. */
class GainAudioProcessor : public juce::AudioProcessor,
                           public qfn::EditorSettings
{
public:
    GainAudioProcessor();
    ~GainAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    //==============================================================================
    /** The processor's action before a preset is applied: mutes the SHIFT stash for the load. */
    void handleBeforePresetLoad();

    /** The processor's action after a preset was applied: adopts the preset's SHIFT mode, drops a
        stash switch posted before the load, rewrites the hidden recipes and ends the load. */
    void handleAfterPresetLoad();

    /** Rewrites every hidden parameter from its fixed recipe and re-arms the macro change detectors,
        so the next block writes every macro-driven value again. Message thread or restoring thread. */
    void resetChainParameters();

    /** The gain that brings a MIX blend w x + (1 - w) d back to the energy (1 - w) |d|^2 + w |x|^2 of
        its parts, from the block energies |d|^2, |x|^2 and the cross term sum x d: sqrt of the ratio,
        limited to 1..2 (never quieter, at most +6 dB); 1 when either energy is 1e-12 or less. */
    static float energyMatchTarget (double dryEnergy, double wetEnergy, double crossEnergy, float wet) noexcept;

    /** The SHIFT stage's shifter, for inspection: the SHIFT mapping writes its control fields in every
        block in which the stage runs. */
    const qfn::dsp::FreqShift& getFrequencyShifter() const noexcept { return freqShift; }

    /** The SHIFT stash, for inspection. */
    const qfn::ShiftStash& getShiftStash() const noexcept { return shiftStash; }

    /** Sets the oversampling order, limited to 0..4 (order k runs the saturators at 2^k times the rate
        and the multiband stages at twice the rate when k > 0). The same order again does nothing. A
        change made after the first preparation re-prepares the processor for the same rate and block
        size on the calling thread with processing suspended (the wrapper outputs silence meanwhile),
        and leaves a suspension the caller made in place; before that, the order waits for the first
        preparation. Message thread or the host's state thread. */
    void setOversamplingOrder (int order);

    //==============================================================================
    // Members in declaration order; the constructor builds them in this order.

    juce::AudioProcessorValueTreeState parameters;

private:
    /** The SHIFT knob's position per mode. Declared before the preset library, whose loads it
        follows, and after the tree it listens to. */
    qfn::ShiftStash shiftStash { parameters };

public:
    /** The preset library of this instance. Declared after `parameters`, so that it is destroyed
        first and can detach itself from the parameter state. */
    std::unique_ptr<qfn::PresetManager> presetManager;

    /** The oversampling order, 0..4; changes only through setOversamplingOrder and takes effect at
        preparation. */
    std::atomic<int> oversamplingOrder { 0 };

private:
    // Raw parameter values, group 1: macros and the global blend controls.
    std::atomic<float>* wdWideValue = nullptr;
    std::atomic<float>* buzzValue = nullptr;
    std::atomic<float>* dispValue = nullptr;
    std::atomic<float>* dispFreqValue = nullptr;
    std::atomic<float>* shiftValue = nullptr;
    std::atomic<float>* shiftFreqValue = nullptr;
    std::atomic<float>* knubValue = nullptr;
    std::atomic<float>* dryWetValue = nullptr;
    std::atomic<float>* softClipValue = nullptr;
    std::atomic<float>* inGainValue = nullptr;
    std::atomic<float>* outGainValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* dryGainValue = nullptr;

    /** Linear gains of the MIX and DRY blend, smoothed per block. */
    float smoothedDryGain = 1.0f, smoothedMatchGain = 1.0f;

    // Raw parameter values, group 2: TIGHT and the stage switches.
    std::atomic<float>* tightValue = nullptr;
    std::atomic<float>* tightOnValue = nullptr;
    std::atomic<float>* shiftSyncValue = nullptr;
    std::atomic<float>* dispOnValue = nullptr;
    std::atomic<float>* shiftOnValue = nullptr;
    std::atomic<float>* tsOnValue = nullptr;

    juce::AudioParameterBool* bypassParameter = nullptr;

    /** Host bypass delayed by the reported latency, so that bypassing keeps the timing. */
    qfn::HostBypassRing hostBypass;

    // Raw parameter values, group 3: the input and output equaliser paths and the fuzz tone.
    qfn::EqPathParameters inputEqValues, outputEqValues;
    std::atomic<float>* fuzzToneOnValue = nullptr;
    std::atomic<float>* fuzzToneFreqValue = nullptr;
    std::atomic<float>* fuzzToneWidthValue = nullptr;

    // The signal-path stages, in processing order.

    qfn::SilenceGate silenceGate;                    // mutes the path after a quarter second of silence

    qfn::dsp::TransientShaper transientShaper;  // bound to "ts_amount" and "ts_speed"
    qfn::dsp::MultibandDynamics outerDynamics;  // "outer_mbd."

public:
    /** The three macro chains; their hidden parameters live in chainParams. */
    qfn::WideChain wideChain;
    qfn::BuzzChain buzzChain;

private:
    qfn::dsp::EQEight buzzEq;                   // "buzz_eq."
    qfn::DisperserStage disperserStage;              // both dispersers read "dispz_"
    qfn::dsp::FreqShift freqShift;

public:
    qfn::KnubChain knubChain;

private:
    qfn::dsp::EQEight outerEq;                  // "outer_eq."
    qfn::TightGate tightGate;
    qfn::FilterBank inputFilters, outputFilters;
    qfn::BellEq inputBells, outputBells;
    qfn::DryPath dryPath;                            // the user-facing "dry_" parameters

    /** One crossfader per switchable stage. */
    qfn::BypassCrossfader dynamicsFader, outerEqFader, disperserFader, buzzEqFader, shiftFader,
                     transientFader, inputEqFader, outputEqFader;

    /** Reported latency and the outer dynamics stage's share of it, in samples. */
    int totalLatencySamples = 0, outerDynamicsLatency = 0;

    /** What the last preparation sized everything for: 0 until the first one. Longer host blocks are
        processed in slices of preparedBlockSize; channels beyond preparedChannels reach no stage. */
    double preparedSampleRate = 44100.0;
    int preparedBlockSize = 0, preparedChannels = 0;

    /** The host's current rate at the last host preparation, which the silence gate follows. An
        oversampling change re-prepares with it instead of reading the framework's field, which the
        host may be rewriting on another thread. */
    double preparedGateSampleRate = 0.0;

    /** Serialises every preparation (the host's and setOversamplingOrder's). Never taken by the audio
        thread. */
    std::mutex preparationMutex;

public:
    /** Linear peak levels of the last block for the editor's meters (audio thread writes). */
    std::atomic<float> inputLevel { 0.0f }, outputLevel { 0.0f };

    /** The analyser feed the editor reads; its address stays valid for the processor's life. */
    qfn::ScopeRing scopeRing;

private:
    /** Change detectors of the macro mapping (knob units): the buzz EQ and outer EQ gains follow
        their macros by half a knob unit, the dry/wet mapping by 0.05. */
    qfn::MacroChangeDetector buzzEqDetector { 0.5f }, outerEqDetector { 0.5f }, dryWetDetector { 0.05f };

    /** The hidden parameters the processor's own macro mapping writes, looked up once in the
        constructor: "buzz_eq.band1_gain" .. "band4_gain" and "buzz_eq.outGain"; "outer_eq.band1_gain"
        .. "band8_gain"; "r1_mbd0_amount". */
    std::array<qfn::ParameterHandle, 5> buzzEqGainHandles;
    std::array<qfn::ParameterHandle, 8> outerEqGainHandles;
    qfn::ParameterHandle dryWetAmountHandle;

    /** The host's tempo and position at the start of the current block, for SHIFT in sync mode. */
    struct HostTimeline
    {
        double tempoBpm = 120.0;  // 120 when the host reports none
        double quarterNotes = 0.0;
        bool positionKnown = false; // only while the host plays and reports its position
    };
    HostTimeline hostTimeline;

    /** The TIGHT detector's input and the blend's dry copy. */
    juce::AudioBuffer<float> tightSidechain, dryBuffer;

    /** The state block a host saves and restores. */
    qfn::SavedState savedState { parameters, *this, shiftStash, oversamplingOrder, [this] (int order) { setOversamplingOrder (order); } };

    /** The never-played processor that owns the hidden parameter objects; declared before the
        tree that registers them with it. */
    qfn::ChainParamHost chainParamHost;

public:
    /** The hidden tree "ChainParams": every module setting the user does not see, written by the
        fixed recipes and the macro mapping. Never published to the host and never saved. */
    juce::AudioProcessorValueTreeState chainParams;

private:

    //==============================================================================
    bool isShiftSyncOn() const noexcept;
    void cacheParameterValues();
    void bindHiddenParameters();
    void createPresetLibrary();

    void rearmChangeDetectors() noexcept;

    // Preparation (callers hold preparationMutex).
    void prepareSignalPath (double sampleRate, int maximumBlockSize, double gateSampleRate);
    int preparationChannelCount() const noexcept;
    int outerDynamicsLatencySamples() const noexcept;
    int signalPathLatencySamples() const noexcept;

    // The block path (audio thread). A slice holds at most preparedBlockSize samples and at most
    // preparedChannels channels.
    std::pair<float, float> processSlice (juce::AudioBuffer<float>& buffer, int sliceOffset); // input and output peaks
    void blendWithDry (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& dry);

    // The processor's own macro mappings, each just before the stage it feeds.
    void bindMacroMapping();
    void readHostTimeline() noexcept;
    void applyBuzzEqMapping (float buzz);
    void applyShiftMapping (float shift, int sliceOffset);
    void applyDryWetMapping();
    void applyOuterEqMapping (float knub);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainAudioProcessor)
};
