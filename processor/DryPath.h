#pragma once

#include "processor/EqPathParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn
{
/** The equaliser on the dry signal of the MIX/DRY blend: its own high-pass and low-pass edges, two
    bells and a 10 ms crossfader on the "_eq_on" switch, all taken from the user-facing parameters
    under one prefix ("dry"). */
class DryPath
{
public:
    /** Keeps pointers to prefix + "_hp", "_lp", "_hp_slope", "_lp_slope", "_hp_res", "_lp_res",
        "_hp_shelf", "_lp_shelf", "_eq_on", "_eq1_freq", "_eq1_gain", "_eq1_q", "_eq2_freq", "_eq2_gain"
        and "_eq2_q"; an absent parameter leaves its pointer null (the fallback is used). The pointers
        must not outlive the tree. */
    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

    /** Prepares the edges and bells at the rate, and the crossfader for the block size and channel
        count with no latency and a 10 ms fade. Allocates. */
    void prepare (double sampleRate, int maximumBlock, int numChannels);

    /** Runs the dry EQ in place, behind its crossfader. Filters are reset when the EQ switches on. */
    void process (juce::AudioBuffer<float>& dry) noexcept;

    static constexpr float fadeMs = 10.0f;

    FilterBank filters;
    BellEq bells;
    BypassCrossfader fade;

private:
    EqPathParameters parameters;
};

/** The dry level in dB (-4 .. 14) for the four macro values on their 0 .. 127 scale: a fitted
    polynomial in the normalised macros (degree 6 in knub and buzz, 2 in wide and disp). Values
    outside the scale count as its nearest end; non-finite values count as 0. Pure and thread-safe. */
float autoDryGainDb (float knub, float buzz, float wide, float disp) noexcept;
} // namespace qfn
