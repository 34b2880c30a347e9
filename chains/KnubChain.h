#pragma once

#include "chains/ChainModuleSettings.h"
#include "dsp/ChorusEnsemble.h"
#include "dsp/DrumBuss.h"
#include "dsp/EQEight.h"
#include "dsp/LinearRamp.h"
#include "dsp/MultibandDynamics.h"
#include "dsp/Overdrive.h"
#include "dsp/Saturator.h"
#include "dsp/Utility.h"
#include "processor/MacroChangeDetector.h"
#include "processor/ParameterHandle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

namespace qfn
{
/** The chain of hidden modules behind the KNUB macro: a utility, two eight-band equalisers, four
    saturators, an overdrive, three drum busses, three multiband dynamics and a chorus in series, then
    a blend against the chain's own input delayed by the chain's latency. The blend position glides
    over 20 ms, so KNUB at 0 leaves the signal dry (and delayed, to keep the timing of the rest of the
    path).

    Once the blend has rested at exactly 0 for restBeforeSleepSeconds, the chain sleeps: the output is
    still the delayed input, bit for bit, but the modules run only what their detectors and memories
    need (each module's keepWarm(), or its whole process() where that is cheap or feeds the others),
    so that when KNUB moves again the envelopes, delay lines and DC blockers hold close to what they
    would have held had the chain never slept.

    Each module reads its settings from the hidden tree under its own prefix: the fixed recipe
    (loadKnubChainRecipe) writes them, and applyKnub rewrites the thirteen knob-driven ones and both
    equalisers' band gains whenever the knob has moved by half a knob unit.

    Calling order: construct; addKnubChainParameters into the hidden layout; bindKnubChain; the recipe;
    prepare (from prepareToPlay); then per block applyKnub (knub) followed by process (buffer). After
    every recipe reload the owner calls knubDetector.rearm(). */
class KnubChain
{
public:
    KnubChain();
    ~KnubChain();

    /** Prepares every module for the host rate, block size and channel count, with the given
        oversampling: the saturators by 2^order (order limited to 0..4), the multiband modules 2x when
        the order is above 0; the drum busses, the chorus and the overdrive always run at the host rate.
        A rate that is not positive counts as 44100 Hz, a block size below 1 as 1024 and a channel
        count below 1 as 2. The fade stands at its target with no ramp, the dry delay holds silence.
        The only member that allocates. */
    void prepare (const juce::dsp::ProcessSpec& spec, int oversamplingOrder);

    /** Recomputes the chain's latency, in samples at the host rate: the sum of its modules' delays,
        that is the three multiband look-aheads (with their oversampling filters' delay when they run
        oversampled) and the four saturators' oversampling delay, each with its fraction, rounded to
        the nearest whole sample once. */
    void updateLatency() noexcept;

    /** The per-block KNUB mapping, knub in knob units 0..127: recomputes the latency, sets the fade's
        target (1 above a = knub / 127 = 0.001, else 0) and, when the knob has moved by at least
        knubThreshold since the last rewrite, writes the knob-driven hidden parameters and both
        equalisers' band gains from a. Searches no text IDs and allocates nothing. Audio thread, just
        before process(). */
    void applyKnub (float knub);

    /** Runs the modules on the block in place and blends the result with the input delayed by the
        latency. Blocks longer than prepared are run in slices; channels beyond the prepared count are
        left untouched. Before the first prepare() it does nothing. Allocates nothing. */
    void process (juce::AudioBuffer<float>& buffer);

    /** Latency in samples at the host rate, from the last updateLatency(). */
    int getLatencySamples() const noexcept { return latencySamples; }

    /** Length of each dry-delay ring, a power of two. */
    int getDryDelayLength() const noexcept;

    /** True while the last processed block ran the modules' keep-warm paths only. */
    bool isAsleep() const noexcept { return asleep; }

    /** Lets the chain sleep while its blend rests at 0; false runs every module in full at any KNUB.
        Audio thread, or before prepare(). */
    bool sleepWhenResting = true;

    /** How long the blend rests at 0 before the chain sleeps: long enough for every glide of the
        modules (20 ms at most) to settle. */
    static constexpr double restBeforeSleepSeconds = 0.1;

    /** Smallest change of KNUB, in knob units, that rewrites the knob-driven parameters. */
    static constexpr float knubThreshold = 0.5f;

    /** Change detection on KNUB; rearm() after every recipe reload so the next block rewrites. */
    MacroChangeDetector knubDetector { knubThreshold };

    /** Blend position, 0 (delayed dry) to 1 (processed), one step per sample; 0 at construction. */
    qfn::LinearRamp fade;

    // The modules in member order. Processing order differs in one place: "r1_mbd1_" runs right
    // after "r1_eq0_".
    qfn::dsp::Utility util;                // "util_"
    qfn::dsp::EQEight r1Eq0;               // "r1_eq0_", band gains follow the knob
    qfn::dsp::Saturator r1Sat0;            // "r1_sat0_"
    qfn::dsp::Overdrive r1Od0;             // "r1_od0_"
    qfn::dsp::DrumBuss r1Drum0;            // "r1_drum0_"
    qfn::dsp::MultibandDynamics r1Mbd1;    // "r1_mbd1_"
    qfn::dsp::MultibandDynamics r1Mbd2;    // "r1_mbd2_"
    qfn::dsp::Saturator r1Sat1;            // "r1_sat1_", drive at most 6 dB
    qfn::dsp::DrumBuss r1Drum1;            // "r1_drum1_"
    qfn::dsp::EQEight r2Eq0;               // "r2_eq0_", band gains follow the knob
    qfn::dsp::ChorusEnsemble r2Chr0;       // "r2_chr0_"
    qfn::dsp::Saturator r2Sat0;            // "r2_sat0_"
    qfn::dsp::DrumBuss r2Drum0;            // "r2_drum0_"
    qfn::dsp::MultibandDynamics r2Mbd0;    // "r2_mbd0_"
    qfn::dsp::Saturator r2Sat1;            // "r2_sat1_"

    static constexpr int numModules = 15;
    static constexpr int numKnobDrivenParameters = 13;

private:
    friend void bindKnubChain (KnubChain&, juce::AudioProcessorValueTreeState&);

    /** A delay line for one channel's dry copy: a power-of-two ring read at a whole-sample delay. */
    struct DryDelayRing
    {
        std::vector<float> samples;
        int writeIndex = 0;
        int mask = 0;     // length - 1
        int maxDelay = 0; // length - 1
    };

    /** A module's delay in samples at the host rate, with its fraction. */
    double hostRateLatency (const qfn::Processor& module) const noexcept;
    void processSlice (juce::AudioBuffer<float>& slice);
    void keepModulesWarm (juce::AudioBuffer<float>& slice) noexcept;
    void delayDry (int numChannels, int numSamples) noexcept;
    void blend (juce::AudioBuffer<float>& slice) noexcept;
    void writeKnobDrivenParameters (float a);

    std::array<qfn::Processor*, numModules> memberOrder {};
    std::array<qfn::Processor*, numModules> processingOrder {};

    // Hidden parameters the knob drives, looked up once at bind time.
    std::array<ParameterHandle, numKnobDrivenParameters> knobDriven;
    std::array<ParameterHandle, 8> firstEqBandGains, secondEqBandGains;

    juce::AudioBuffer<float> dryBuffer, delayedDryBuffer;
    std::vector<DryDelayRing> dryDelay; // one per prepared channel
    int latencySamples = 0;
    int preparedChannels = 0, maxBlockSize = 0;
    int restedSamples = 0, samplesBeforeSleep = 0; // at the host rate
    bool asleep = false;

    JUCE_DECLARE_NON_COPYABLE (KnubChain)
};

/** Appends the seventeen parameter sets of the chain's hidden layout, each through its module's layout
    function: "util_", "r1_mbd0_", "r1_eq0_", "r1_mbd1_", "r1_chr0_", "r1_sat0_", "r1_od0_", "r1_drum0_",
    "r1_mbd2_", "r1_sat1_", "r1_drum1_", "r2_eq0_", "r2_chr0_", "r2_sat0_", "r2_drum0_", "r2_mbd0_",
    "r2_sat1_". No module reads "r1_mbd0_" (a multiband set) or "r1_chr0_" (a chorus set): values
    written there are inaudible. */
void addKnubChainParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

/** Binds the fifteen modules to their sets in the tree and looks up the knob-driven parameters once.
    IDs the tree lacks leave the modules on their fallbacks and the knob writes skipped. The chain
    keeps pointers into the tree: it must not outlive it. Message thread, before the recipe. */
void bindKnubChain (KnubChain& chain, juce::AudioProcessorValueTreeState& tree);

/** Sets prefix + "bandN_gain" (N = 1..8) to k x gainScale x the record's band gain in dB, through
    setParameterPlain: k = 1 gives the record's written gains, k = 0 flat bands. */
void scaleEqBandGains (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const EqSettings& record, float k);
} // namespace qfn
