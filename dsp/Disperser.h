#pragma once

#include "dsp/AllPassCascade.h"
#include "dsp/LinearRamp.h"
#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace qfn::dsp
{
class Disperser;

/** Adds "notches" (1..42), "center" (Hz), "spread" (%), "dryWet" (%) and "output" (dB) under prefix. */
void addDisperserParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Stores the five raw value pointers; an ID the tree lacks leaves its pointer null. The pointers must
    not outlive the tree. Several dispersers may be bound to one prefix. */
void bindDisperser (Disperser& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

/** Phase smearing: a cascade of up to 72 second-order all-pass stages, blended with the dry signal.

    Two ways to place the stages:
    - centred (the default): the stages sit symmetrically around the centre in log frequency, their
      spacing and Q read from the spread through two fitted tables;
    - range (rangeLowHz and rangeQ above 0): the stages run geometrically from rangeLowHz up to the
      centre, which is then the top of the range; an optional Q tilt above tiltFrequencyHz and extra
      stages between tiltFrequencyHz and the top.
    A fractional stage count slides the extra stage in from one ratio step above the top (or from
    the Nyquist end), so the count can be automated without clicks. An envelope of the input can
    raise the centre by up to envelopeDepthOctaves: it steps once per 32 samples on the chunk's peak
    (so its times are 32 x the set ones), on a grid that runs on across blocks, and the stages follow
    it at the next chunk. The output is therefore the same whatever block sizes it is given.

    The owner may write any of the public settings before each process() call; an override takes the
    place of its bound parameter when given (>= 0, or > -999 for the output). */
class Disperser : public qfn::Processor
{
public:
    static constexpr int maxStages = AllPassCascade::maxStages;
    static constexpr int maxNotches = 42;

    Disperser();

    /** Takes the rate as given: the owner passes a positive rate. Stage states survive a new
        preparation; reset() clears them. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    using qfn::Processor::process;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Recomputes the stage count and spacing when one of their inputs changed. */
    void updateLayout() noexcept;

    /** Sets every active stage's frequency and Q for the given top (or centre) frequency in Hz,
        unless it moved by less than 0.01 Hz since the last design. */
    void designStages (float topHz) noexcept;

    //==============================================================================
    float notchesOverride = -1.0f;     // stage count, given when >= 0
    float centerOverride = -1.0f;      // centre or range top in Hz, given when >= 0
    float spreadOverride = -1.0f;      // percent, given when >= 0
    float dryWetOverride = -1.0f;      // percent, given when >= 0
    float outputDbOverride = -1000.0f; // dB, given when > -999
    float spreadScale = 1.0f;          // factor on the centred stage spacing
    float qScale = 1.0f;               // factor on the centred stage Q
    float envelopeDepthOctaves = 0.0f; // how far a full envelope raises the centre
    float envelopeAttackMs = 6.0f;
    float envelopeReleaseMs = 200.0f;
    float rangeLowHz = 0.0f;           // bottom of the range distribution (0 = centred)
    float rangeQ = 0.0f;               // stage Q of the range distribution
    float tiltQ = 0.0f;                // Q reached at the top of the range; 0 = no tilt
    float tiltFrequencyHz = 500.0f;    // where the Q tilt and the extra stages begin
    float tiltPower = 2.0f;            // curve of the Q tilt (at least 0.1)
    float extraStages = 0.0f;          // 0..71 extra stages from tiltFrequencyHz to the top, fractional allowed

    //==============================================================================
    int getActiveStages() const noexcept { return activeStages; }
    int getMainStageCount() const noexcept { return mainStageCount; }
    int getMainFractionIndex() const noexcept { return mainFractionIndex; }
    int getExtraFractionIndex() const noexcept { return extraFractionIndex; }
    float getStageQ() const noexcept { return stageQ; }
    float getEnvelope() const noexcept { return envelope; }
    AllPassCascade::StageView getStage (int index) const noexcept { return stages.getStage (index); }

private:
    friend void bindDisperser (Disperser&, juce::AudioProcessorValueTreeState&, const juce::String&);

    float currentNotches() const noexcept;
    float currentCenter() const noexcept;
    float currentSpreadFraction() const noexcept;

    std::atomic<float>* notchesParameter = nullptr;
    std::atomic<float>* centerParameter = nullptr;
    std::atomic<float>* spreadParameter = nullptr;
    std::atomic<float>* dryWetParameter = nullptr;
    std::atomic<float>* outputParameter = nullptr;

    double sampleRate = 48000.0;
    AllPassCascade stages;

    int activeStages = 0;
    int mainStageCount = 0, wholeExtraStages = 0;
    float mainFraction = 0.0f;
    int mainFractionIndex = -1;
    float extraCount = 0.0f, extraFraction = 0.0f;
    int extraFractionIndex = -1;
    float spreadOctaves = 0.0f;
    float stageQ = 0.7f;

    float envelope = 0.0f;
    float chunkPeak = 0.0f;  // largest level so far in the current envelope chunk
    int chunkPosition = 0;   // samples of the current envelope chunk already processed, across blocks
    float envelopeAttackCoefficient = 0.0f, envelopeReleaseCoefficient = 0.0f;
    float lastAttackMs = -1.0f, lastReleaseMs = -1.0f;

    float lastDesignTop = -1.0f;
    float lastNotches = -1.0f, lastCenter = -1.0f, lastSpread = -1.0f, lastSpreadScale = -1.0f, lastQScale = -1.0f;
    float lastRangeLowHz = -1.0f, lastRangeQ = -1.0f, lastTiltQ = -1.0f, lastTiltFrequencyHz = -1.0f;
    float lastTiltPower = -1.0f, lastExtraStages = -1.0f;

    qfn::LinearRamp mixSmoother, outputSmoother;
};
} // namespace qfn::dsp
