#pragma once

#include "processor/BellEq.h"
#include "processor/BypassCrossfader.h"
#include "processor/FilterBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace qfn
{
/** The fifteen user-facing values of one equaliser path ("in", "out" or "dry"): the high-pass and
    low-pass edges with their slopes, resonances and shelf gains, the two bells and the on switch, as
    raw parameter values. A pointer the tree did not provide stays null and the path reads a fixed
    fallback instead. */
struct EqPathParameters
{
    /** Looks each value up by its own suffix behind the path prefix ("in" + "_eq1_freq"). The
        pointers must not outlive the tree. */
    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& pathPrefix);

    std::atomic<float>* highPassHz = nullptr;
    std::atomic<float>* lowPassHz = nullptr;
    std::atomic<float>* highPassSlope = nullptr;
    std::atomic<float>* lowPassSlope = nullptr;
    std::atomic<float>* highPassResonance = nullptr;
    std::atomic<float>* lowPassResonance = nullptr;
    std::atomic<float>* highPassShelfDb = nullptr;
    std::atomic<float>* lowPassShelfDb = nullptr;
    std::atomic<float>* bell1Hz = nullptr;
    std::atomic<float>* bell1GainDb = nullptr;
    std::atomic<float>* bell1Q = nullptr;
    std::atomic<float>* bell2Hz = nullptr;
    std::atomic<float>* bell2GainDb = nullptr;
    std::atomic<float>* bell2Q = nullptr;
    std::atomic<float>* eqOn = nullptr;
};

/** Runs one equaliser path on the buffer in place, behind its crossfader: the edges, then the bells.
    When the crossfader reports a fresh activation the filters start from cleared states. Values of
    absent parameters: high-pass 20 Hz, low-pass 20 kHz, slopes 12 dB/oct, resonances 0.70710677,
    shelves -6 dB, bells 1 kHz at 0 dB with Q 0.9; a missing switch counts as on. Allocates nothing. */
void processEqPath (juce::AudioBuffer<float>& buffer, const EqPathParameters& values, FilterBank& filters,
                    BellEq& bells, BypassCrossfader& fader) noexcept;
} // namespace qfn
