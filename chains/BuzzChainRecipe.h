#pragma once

#include "chains/ChainModuleSettings.h"
#include "chains/WideChainSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn
{
/** The buzz chain's fixed sound design and the setters only it uses. Every write follows
    setParameterPlain: prefix + local ID, an ID the tree lacks is skipped and the remaining writes
    still happen, a value outside the parameter's range ends at the nearer end, on its step. Switches
    are written 1 or 0, choices as their index. Message thread, or the host's thread during a state
    restore. */

/** One qfn::dsp::Erosion. */
struct ErosionSettings
{
    int noise;         // non-zero: pure noise modulation ("noiseBlend" 100), zero: pure sine (0)
    float freq;        // Hz
    float amount;      // 0..200
    float filterWidth; // design units; the module's "filterWidth" receives 40 times this
};

/** Writes the twelve modules of the buzz chain, in chain order: noise modulator, c0 equaliser and
    utility, reducer, c2 erosion, saturator, c2 utility and equaliser, tube, c3 equalisers and inner
    erosion. The chain's own switches, trim and sub-bass shelf keep their values. "bz_c2_eros_amount"
    goes back to its FUZZ-at-rest value 36.44; the owner re-arms the chain's FUZZ detector afterwards so
    the next block writes the FUZZ-driven value again. */
void loadBuzzChainRecipe (juce::AudioProcessorValueTreeState& tree);

/** As applyUtilitySettings ("gain", "balance", "mono", "bassMono", "bassMonoFreq", "width" in percent,
    "channelMode" 0, "phaseL", "phaseR", "mute", "dc"), except that the gain in dB is floored at -36
    (and is -36 for a gain of 0 or less). */
void applyBuzzUtilitySettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const UtilitySettings& settings);

/** "freq", "amount", "filterWidth" = 40 x the record's width, "noiseBlend" 100 or 0, then "stereoWidth"
    100 and "dryWet" 100 (skipped where the layout has no dry/wet). "amDepth" keeps its value. */
void applyErosionSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const ErosionSettings& settings);

/** The noise modulator's fixed setting: three bands over 20 Hz..18 kHz, full width, 1 ms attack,
    10 ms release, +7 dB output, fully wet. */
void applyNoiseModulatorSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

/** The reducer's fixed setting: the highest hold rate, no jitter, 5 bits with full companding, no
    offset, no filters, fully wet. */
void applyReduxSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

/** The tube's fixed setting: model "B" at full drive and bias, the tone tilt near its top (0.968), no
    envelope, 5 ms / 35 ms, 0 dB, fully wet. */
void applyDynamicTubeSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

/** The c2 saturator's fixed setting: 36 dB into "Digital Clip" (choice index 5, written as is), a hard
    post clip, the colour filter at 67 Hz full width with the lows flat and the highs raised, -9.14 dB
    output, fully wet, the waveshaper at its neutral values. */
void applyBuzzSaturatorSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);
} // namespace qfn
