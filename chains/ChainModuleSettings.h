#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace qfn
{
/** Plain settings records of the macro chains' fixed sound design, one record kind per module kind,
    and one setter per kind that turns a record into writes of the module's hidden parameters under
    the module's ID prefix (prefix + local ID).

    Every write follows setParameterPlain: an ID the tree lacks is skipped and the remaining writes
    still happen; a value outside the parameter's range ends at the nearer end, on the parameter's
    step. The setters keep no state and run on the message thread. */

/** One band of an eight-band equaliser. */
struct EqBandSettings
{
    bool on;
    int type;     // 0 "LC 12", 1 "LC 48", 2 "Low Shelf", 3 "Peak", 4 "Notch", 5 "High Shelf", 6 "HC 12", 7 "HC 48"
    float freq;   // Hz
    float gainDb; // before gainScale
    float q;
};

/** One qfn::dsp::EQEight. */
struct EqSettings
{
    std::array<EqBandSettings, 8> bands; // bands 1 to 8
    int mode;                            // 0 "Stereo", 1 "M/S"
    float outGain;                       // dB
    float gainScale;                     // factor applied to every band gain
    bool adaptiveQ;
};

/** One qfn::dsp::ChorusEnsemble. Fractions are 1 = 100 %. */
struct ChorusSettings
{
    int mode; // 0 "Chorus", 1 "Ensemble", 2 "Vibrato"
    float rate;   // Hz
    float amount; // fraction
    float feedback; // fraction
    bool fbInvert;
    float delayMs;
    int tapCount; // 1 or 2
    bool hpEnable;
    float hpFreq; // Hz
    float width;  // fraction
    float warmth; // fraction
    float outputGain; // linear
    float dryWet;     // fraction
};

/** One qfn::dsp::DrumBuss. Fractions are 1 = 100 %. */
struct DrumBussSettings
{
    bool comp;
    float drive; // fraction
    int distType; // 0 "Soft", 1 "Medium", 2 "Hard"
    float crunch; // fraction
    float dampHz; // damping corner
    float transients; // fraction, -1..1
    float boomFreq;   // Hz
    float boom;       // fraction
    float decay;      // fraction
    bool boomAudition;
    float trimGain;   // linear
    float outputGain; // linear
    float dryWet;     // fraction
    int distortionMode; // 0 "Legacy", 1 "SoftClip"
};

/** One band of a qfn::dsp::MultibandDynamics, written unchanged. */
struct MultibandBandSettings
{
    float belowThr;   // dB
    float belowRatio;
    float aboveThr;   // dB
    float aboveRatio;
    float attack;     // ms
    float release;    // ms
    float inputDb;
    float outputDb;
};

/** One qfn::dsp::MultibandDynamics. */
struct MultibandSettings
{
    float crossLow;  // Hz, low/mid split
    float crossHigh; // Hz, mid/high split
    float amount;    // the module's own amount, written unchanged
    float time;      // the module's time, 10..1000
    float output;    // dB
    bool detection;
    bool softKnee;
    MultibandBandSettings low, mid, high;
};

/** One qfn::dsp::Saturator. */
struct SaturatorSettings
{
    float driveDb;
    int curve; // record code 0..7, mapped to the module's curve choice by applySaturatorSettings
    bool colorOn;
    float colorFreq; // Hz
    float colorWidth;
    float outputDb;
    float dryWet; // fraction
};

/** The quietest level the settings write for a linear gain, in dB. */
inline constexpr float settingsFloorDb = -36.0f;

/** 20 log10 (gain), but never below -36 dB; a gain of 0 or less (or NaN) gives -36 dB. */
float gainToDecibelsFloored (float gain) noexcept;

/** A switch as the plain value a setter writes: 1 or 0. */
inline float onOff (bool on) noexcept { return on ? 1.0f : 0.0f; }

/** Writes the hidden parameters of one module: write ("gain", -3.0f) sets prefix + "gain" through
    setParameterPlain. Holds references to the tree and the prefix: a local of one setter. */
struct PrefixedWriter
{
    juce::AudioProcessorValueTreeState& tree;
    const juce::String& prefix;

    void operator() (const char* localId, float plainValue) const;
};

/** The equaliser writes of applyEqSettings, with each band's record type code turned into the
    module's type choice by typeIndex: the knub design's codes are the choice indices themselves, the
    wide and buzz designs number the two low cuts the other way round. */
void writeEqSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const EqSettings& settings,
                      int (*typeIndex) (int) noexcept);

/** Bands 1..8 ("bandN_on", "_type", "_freq", "_gain" = gainDb x gainScale, "_q"), then "mode",
    "outGain" and "adaptiveQ". */
void applyEqSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const EqSettings& settings);

/** Fractions become percent; the delay is at least 1 ms; the tap count becomes the choice index
    ("1 Tap" 0, "2 Taps" 1); the linear output gain becomes dB (floored at -36). */
void applyChorusSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const ChorusSettings& settings);

/** The overdrive's one fixed setting: drive 9.52 %, tone 50, no dynamics, a 9-octave band round
    1063 Hz and 7.87 % wet. */
void applyOverdriveSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

/** Fractions become percent (drive limited to 0..100), the damping corner becomes the "damp" position
    on a log scale from 18 kHz (0) to 250 Hz (100), linear trim and output gains become dB (floored at
    -36), and outputOffsetDb is added to the output. */
void applyDrumBussSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix,
                            const DrumBussSettings& settings, float outputOffsetDb);

/** The global fields ("time" limited to 10..1000, "scEnable" always 0), then the "low_", "mid_" and
    "high_" bands. */
void applyMultibandSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const MultibandSettings& settings);

/** The eight band fields, unchanged, under a band prefix such as "r1_mbd1_low_". */
void applyMultibandBandSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& bandPrefix,
                                 const MultibandBandSettings& settings);

/** Drive limited to 0..36 dB (and to at most 6 dB for the one instance "r1_sat1_"), the record's curve
    code mapped to the module's curve choice, the colour filter, output limited to -36..24 dB and the
    mix in percent. */
void applySaturatorSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const SaturatorSettings& settings);

/** The module's curve choice index for a record curve code (codes outside 0..7 are limited first):
    the record lists "Bass Shaper" third, the module last. */
int saturatorCurveIndex (int recordCode) noexcept;
} // namespace qfn
