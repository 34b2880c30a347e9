#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace qfn
{
/** One equaliser stage of the "Parameters" tree as the EQ display sees it: which stage is shown
    (IN "in_", OUT "out_" or DRY "dry_"), its 14 parameters, and the magnitude response they give,
    computed with the section designs the audio path runs (SectionResponse over the Butterworth
    tables). It also knows the DRY stage's level offset for the analyser.

    A stage has two edges (the high-pass and the low-pass: 12, 24 or 48 dB/oct Butterworth cascades
    whose sharpest section carries the resonance, or a shelf) and two bells. A parameter absent from
    the tree reads as a fixed fallback value. Message thread only; the tree must outlive the model. */
class EqResponseModel
{
public:
    /** The display's four handles. */
    enum Handle
    {
        highPassHandle = 0,
        bell1Handle = 1,
        bell2Handle = 2,
        lowPassHandle = 3,
        numHandles = 4
    };

    /** The values of a slope parameter. */
    enum SlopeIndex
    {
        slope12 = 0,
        slope24 = 1,
        slopeShelf = 2,
        slope48 = 3
    };

    /** The slope indices in the order editing steps through them: Shelf, 12, 24, 48 dB/oct. */
    static constexpr std::array<int, 4> slopeCycleOrder { slopeShelf, slope12, slope24, slope48 };

    /** The place of a slope index in slopeCycleOrder (that of 12 dB/oct for an unknown index). */
    static int slopeCyclePosition (int slopeIndex) noexcept;

    /** The parameters of one edge; any may be null. */
    struct EdgeParameters
    {
        juce::RangedAudioParameter* frequency = nullptr;
        juce::RangedAudioParameter* slope = nullptr;
        juce::RangedAudioParameter* resonance = nullptr;
        juce::RangedAudioParameter* shelf = nullptr;
    };

    /** The parameters of one bell; any may be null. */
    struct BellParameters
    {
        juce::RangedAudioParameter* frequency = nullptr;
        juce::RangedAudioParameter* gain = nullptr;
        juce::RangedAudioParameter* q = nullptr;
    };

    static constexpr float defaultSampleRate = 48000.0f;

    //==============================================================================
    // Plain values

    /** The plain value of a parameter: its normalised value clamped to 0..1, converted and snapped by
        its own range; `fallback` for a null parameter. */
    static float plainValue (const juce::RangedAudioParameter* p, float fallback);

    /** A slope parameter as a slope index 0..3 (rounded, halves away from zero, then clamped); 0 for
        a null parameter or a value that is not finite. */
    static int slopeIndexOf (const juce::RangedAudioParameter* p);

    /** Writes a plain value: snapped and normalised by the parameter's range, clamped to 0..1, sent
        with setValueNotifyingHost. No gesture; nothing for a null parameter or a value that is not
        finite. */
    static void setPlainValue (juce::RangedAudioParameter* p, float x);

    //==============================================================================
    /** Looks up the stage switches and the DRY-level parameters and binds the OUT stage. */
    explicit EqResponseModel (juce::AudioProcessorValueTreeState& parameters);

    /** Binds DRY when `dry`, else OUT when `out`, else IN, and forgets the polled values. */
    void setStage (bool dry, bool out);

    bool isDryStage() const noexcept { return stageIsDry; }

    /** True for OUT, and for DRY reached from OUT (the wet stage DRY returns to). */
    bool isOutStage() const noexcept { return stageIsOut; }

    /** The shown stage's on switch (null when absent). */
    juce::RangedAudioParameter* stageSwitch() const noexcept;

    /** The shown stage's on switch: true when absent or on. */
    bool isStageOn() const;

    /** Per-frame poll: true when one of the stage's 14 parameters moved by more than 1e-5
        (normalised) since the last poll, or its on switch changed. */
    bool poll();

    /** Forgets the polled values, so that the next poll() reports a change. */
    void forgetPolledValues() noexcept;

    /** Sets the rate (Hz) the response is computed at; false (and nothing changes) for a rate not
        above 0 or the current rate. */
    bool setSampleRate (double rate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    //==============================================================================
    // The stage's parameters and values

    const EdgeParameters& edge (bool lowPass) const noexcept { return lowPass ? lowPassEdge : highPassEdge; }
    const BellParameters& bell (int index) const noexcept { return bells[(size_t) juce::jlimit (0, 1, index)]; }

    static bool isEdgeHandle (int handle) noexcept { return handle == highPassHandle || handle == lowPassHandle; }
    static bool isBellHandle (int handle) noexcept { return handle == bell1Handle || handle == bell2Handle; }

    /** The bell (0 or 1) of a bell handle. */
    static int bellOf (int handle) noexcept { return handle == bell2Handle ? 1 : 0; }

    /** The frequency parameter of a handle (null when absent or out of range). */
    juce::RangedAudioParameter* frequencyParameterOf (int handle) const noexcept;

    /** The corner of the low-pass (true) or high-pass edge in Hz; 20000 or 20 when absent. */
    float edgeFrequency (bool lowPass) const;

    /** The slope index of an edge. */
    int edgeSlope (bool lowPass) const;

    /** The low-pass (true) or high-pass resonance; the Butterworth Q when absent. */
    float edgeResonance (bool lowPass) const;

    /** The low-pass (true) or high-pass shelf gain in dB; -6 when absent. */
    float edgeShelfDb (bool lowPass) const;

    /** Bell 0 or 1: centre (1000 Hz when absent), gain (0 dB) and Q (0.9). */
    float bellFrequency (int index) const;
    float bellGainDb (int index) const;
    float bellQ (int index) const;

    //==============================================================================
    // Response (dB)

    /** The level of the low-pass (true) or high-pass edge at f Hz: off (0 dB) at 20 kHz and up
        (low-pass) or 20 Hz and down (high-pass); a high or low shelf at the Butterworth Q for the
        Shelf slope; else a cascade of 1, 2 or 4 sections whose sharpest one carries the resonance. */
    float edgeResponseDb (bool lowPass, float f) const;

    /** The level of bell 0 or 1 at f Hz: 0 dB for a gain within 0.0001 dB of 0; a full notch at the
        bottom of the gain range (-17.95 dB and below), as the audio path does. */
    float bellResponseDb (int index, float f) const;

    /** The level of the whole stage at f Hz: both edges and both bells (the on switch aside). */
    float totalResponseDb (float f) const;

    /** Keeps the low-pass at least an octave above the high-pass when both exist: the moved filter
        keeps its value unless the other would leave the high-pass range, in which case the pair is
        pushed to that end of the range, one octave apart. */
    void enforceFilterGap (float& hp, float& lp, bool lowPassMoved) const;

    /** The readout line for a handle ("1.5 kHz - 24 dB/oct  Q 0.71"), or empty for another value. */
    juce::String readoutText (int handle) const;

    /** The analyser level offset of the DRY stage in dB (0 for IN and OUT): the DRY knob, the
        automatic dry compensation and the dry share of MIX (floored at -100 dB). */
    float dryLevelOffsetDb() const;

private:
    static constexpr int numStageParameters = 14;

    /** The 14 stage parameters in poll order. */
    std::array<const juce::RangedAudioParameter*, numStageParameters> stageParameters() const noexcept;

    juce::AudioProcessorValueTreeState& parameters;
    bool stageIsOut = true;
    bool stageIsDry = false;
    double sampleRate = defaultSampleRate;
    EdgeParameters highPassEdge, lowPassEdge;
    std::array<BellParameters, 2> bells {};
    std::array<juce::RangedAudioParameter*, 3> stageSwitches {}; // IN, OUT, DRY
    juce::RangedAudioParameter* mixParam = nullptr;
    juce::RangedAudioParameter* knubParam = nullptr;
    juce::RangedAudioParameter* buzzParam = nullptr;
    juce::RangedAudioParameter* wideParam = nullptr;
    juce::RangedAudioParameter* dispParam = nullptr;
    juce::RangedAudioParameter* dryGainParam = nullptr;
    std::array<float, numStageParameters> polledValues {};
    bool polledStageOn = true;

    JUCE_DECLARE_NON_COPYABLE (EqResponseModel)
};
} // namespace qfn
