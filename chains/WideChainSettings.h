#pragma once

#include "chains/ChainModuleSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn
{
/** Settings records of the wide chain's utilities, pitch shifters and flangers, their setters, the
    fixed chorus and delay settings, and the equaliser setter that the wide and buzz chains share.

    Every write follows setParameterPlain: prefix + local ID, an ID the tree lacks is skipped and the
    remaining writes still happen, a value outside the parameter's range ends at the nearer end, on
    the parameter's step. Switches are written 1 or 0, choices as their index. Message thread (or the
    host's thread during a state restore). */

/** One qfn::dsp::Utility. */
struct UtilitySettings
{
    int channel;        // channel code of the design; not written ("channelMode" is always "Stereo")
    float width;        // fraction, 1 = 100 %
    bool mono;
    bool bassMono;
    float bassMonoFreq; // Hz
    float gain;         // linear
    bool phaseL;        // left polarity inverted
    bool phaseR;        // right polarity inverted
    bool mute;
    bool dc;
    float balance;
};

/** One qfn::dsp::Shifter. */
struct ShifterSettings
{
    float coarse; // semitones
    float spread; // cents
    float window; // ms
    float dryWet; // fraction
};

/** One qfn::dsp::PhaserFlanger. Fractions are 1 = 100 %. */
struct PhaserFlangerSettings
{
    int mode;          // 0 "Phaser", 1 "Flanger", 2 "Doubler"
    float amount;      // fraction
    float modFreq;     // Hz
    float modPhaseDeg; // degrees
    int notches;
    float flangerTime;
    float doublerTime;
    float centerFreq;  // Hz
    float spread;      // fraction
    float feedback;    // fraction
    bool invertWet;
    float warmth;      // fraction
    float dryWet;      // fraction
};

/** The quietest level a utility record's linear gain is written as, in dB: the utility's own floor. */
inline constexpr float utilityFloorDb = -100.0f;

/** 20 log10 (gain), but never below -100 dB; a gain of 0 or less (or NaN) gives -100 dB. */
float utilityGainToDecibels (float gain) noexcept;

/** The EQEight type choice written for a type code of the wide and buzz designs. Those designs number
    the two low cuts the other way round: code 0 is "LC 48" (index 1) and code 1 is "LC 12" (index 0).
    Codes 2..7, and codes outside 0..7, pass unchanged. */
int wideEqTypeIndex (int recordCode) noexcept;

/** The utility writes of applyUtilitySettings, with the record's linear gain turned into dB by
    gainToDb: the wide design floors it at -100 dB, the buzz design at -36 dB. */
void writeUtilitySettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix,
                           const UtilitySettings& settings, float (*gainToDb) (float) noexcept);

/** "gain" (dB from the linear gain, floored at -100), "balance", "mono", "bassMono", "bassMonoFreq",
    "width" (percent), "channelMode" 0 ("Stereo") whatever the record's channel, then "phaseL",
    "phaseR", "mute" and "dc". */
void applyUtilitySettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const UtilitySettings& settings);

/** "coarse", "spread", "window", and "dryWet" in percent. */
void applyShifterSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const ShifterSettings& settings);

/** Every field, fractions in percent; "safeBassFreq", "stageOrder" and "stageQ" keep their values. */
void applyPhaserFlangerSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix,
                                 const PhaserFlangerSettings& settings);

/** The wide chain's ensemble: mode "Ensemble" at 0.833 Hz, 66.7 % deep, high-passed at 187.8 Hz,
    +6.02 dB output (a linear 2), no warmth or feedback, fully wet, one tap at the shortest delay.
    "offsetDeg" and "shape" keep their values. */
void applyWideChorusSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

/** The wide chain's delay: unlinked 15 ms left and 20 ms right, no feedback, no ping-pong, filter off
    (1 kHz, width 9), "Repitch" smoothing, fully wet. The LFO parameters keep their values. */
void applyWideDelaySettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

/** As applyEqSettings (bands 1..8: "on", "type", "freq", "gain" = gainDb x gainScale, "q"; then
    "mode", "outGain", "adaptiveQ"), except that the band type goes through wideEqTypeIndex: the wide
    and buzz designs' records number the low cuts differently from the knub design's. */
void applyWideEqSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const EqSettings& settings);
} // namespace qfn
