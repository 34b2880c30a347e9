#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/DynamicTube.h"
#include "dsp/EQEight.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/Erosion.h"
#include "dsp/LinearRamp.h"
#include "dsp/NoiseModulator.h"
#include "dsp/Redux.h"
#include "dsp/Saturator.h"
#include "dsp/Utility.h"
#include "processor/MacroChangeDetector.h"
#include "processor/ParameterHandle.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

/** ID prefixes of the buzz chain's twelve hidden modules, shared by the layout, the binding and the
    recipe. */
namespace qfn::buzzPrefix
{
inline constexpr auto noiseModulator = "bz_c0_voc_";
inline constexpr auto c0Eq = "bz_c0_eq_";
inline constexpr auto c0Util = "bz_c0_util_";
inline constexpr auto redux = "bz_c2_redux_";
inline constexpr auto c2Erosion = "bz_c2_eros_";
inline constexpr auto c2Saturator = "bz_c2_sat_";
inline constexpr auto c2Util = "bz_c2_util_";
inline constexpr auto c2Eq = "bz_c2_eq_";
inline constexpr auto tube = "bz_c3_tube_";
inline constexpr auto c3FirstEq = "bz_c3_eq0_";
inline constexpr auto innerErosion = "bz_c3_ineros_";
inline constexpr auto c3LastEq = "bz_c3_eq1_";
} // namespace qfn::buzzPrefix

namespace qfn
{
/** The chain of hidden modules behind the FUZZ macro. It only ever adds to the signal:
    output = input + fade x (gated, tone-filtered sum of three branches), each branch started from a
    copy of the (trimmed) input:
    - c0, noise: a noise modulator (switched off by default), an equaliser and a polarity-inverting
      utility;
    - c2, crush and erode: a sample-rate and bit reducer with a 5 Hz DC blocker, an erosion, an
      optional 67 Hz sub-bass shelf, a saturator, a utility and an equaliser;
    - c3, tube: a dynamic tube, an equaliser, a 5 Hz DC blocker, an inner erosion whose amount follows
      the branch's own rectified level sample by sample (added on top of the branch), and an equaliser.

    The sum is silenced over 50 ms after 0.15 s of input below 0.001 (about -60 dBFS) and reopened by
    the first louder block. The fade glides over 20 ms; while its target is 0 and the glide has ended
    the chain sleeps (only the input trim runs) and resets its modules on the first block it wakes.

    Calling order: construct; addBuzzChainParameters into the hidden layout; bindBuzzChain; the recipe;
    set getSaturator().oversamplingOrder, then prepare (from prepareToPlay); then per block applyFuzz
    followed by process. After every recipe reload the owner calls erosAmountDetector.rearm(). */
class BuzzChain
{
public:
    BuzzChain();
    ~BuzzChain();

    /** Prepares every module, filter and work buffer. A rate that is not positive counts as 44100 Hz,
        a block size below 1 as 1024 and a channel count below 1 as 2. The fade and the silence gate
        stand at their targets with no glide; the silence count is kept. Ends with reset(). The only
        member that allocates. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the running state of the modules, filters, followers and DC blockers and the work
        buffers. Keeps the fade, the gate and its count, the detector and the sub-bass shelf's gain. */
    void reset();

    /** The per-block FUZZ mapping, fuzz in knob units 0..127 (a = fuzz / 127, limited to 0..1; a value
        that is not finite counts as 0): the fade target becomes a^2; when FUZZ has moved by at least
        erosAmountThreshold since the last rewrite, the c2 erosion's amount ("bz_c2_eros_amount")
        becomes 36.44 + 63.56 a^2 (36.44 at 0, 100 at full). The tone settings are stored for the next
        process(): on/off, centre in Hz and width (0.1..3; sets both Q and blend). Searches no text IDs
        and allocates nothing. Audio thread, just before process(). */
    void applyFuzz (float fuzz, bool newToneOn, float newToneFreqHz, float newToneWidth);

    /** One block in place. The input trim ("bz_input_trim") applies to every channel of the buffer,
        also while the chain sleeps. Blocks longer than prepared run in slices; channels beyond the
        prepared count get only the trim. Before the first prepare() only the trim runs. Allocates
        nothing. */
    void process (juce::AudioBuffer<float>& buffer);

    /** The c2 saturator ("bz_c2_sat_"): the owner sets its oversamplingOrder before prepare(). */
    qfn::dsp::Saturator& getSaturator() noexcept { return c2Saturator; }

    /** The branch the chain is isolated to, 0 for none: isolateOverride when it is 0 or more, else
        the rounded value of the hidden "bz_debug_isolate" when the tree holds it (no layout does),
        else 0. The owner's buzz equaliser runs only while this is 0. */
    int getIsolateSelection() const noexcept;

    /** Silence gate over the branch sum: 1 open, 0 closed, gliding over 50 ms. */
    const qfn::LinearRamp& getSilenceGate() const noexcept { return gate; }

    /** Input samples in a row counted as silent (saturates instead of wrapping). */
    int getSilentSampleCount() const noexcept { return silentSamples; }

    /** True while the tone filter ran in the last awake block. */
    bool isToneActive() const noexcept { return toneActive; }

    /** Smallest change of FUZZ, in knob units, that rewrites "bz_c2_eros_amount". */
    static constexpr float erosAmountThreshold = 0.5f;

    /** Change detection on FUZZ for the erosion amount; rearm() after every recipe reload so the next
        block rewrites. */
    MacroChangeDetector erosAmountDetector { erosAmountThreshold };

    /** Share of the branch sum added to the input, 0..1, one step per sample; 0 at construction. */
    qfn::LinearRamp fade;

    // Tone filter settings, read by the next process().
    bool toneOn = false;
    float toneFreq = 4000.0f; // Hz; designed at most 0.49 x the rate
    float toneWidth = 1.0f;        // 0.1..3: full filter up to 1.9, blended out by 3

    /** Isolation forced by the owner (-1: none, the hidden parameter decides). */
    int isolateOverride = -1;

private:
    friend void bindBuzzChain (BuzzChain&, juce::AudioProcessorValueTreeState&);

    /** The chain's own switches and levels ("bz_c0_bypass_voc" .. "bz_c2_presat_sub"). */
    enum OwnParameter
    {
        bypassVoc,
        bypassRedux,
        bypassErosion,
        bypassSaturator,
        bypassTube,
        bypassInnerErosion,
        inputTrim,
        presatSub,
        numOwnParameters
    };

    void applyInputTrim (juce::AudioBuffer<float>& buffer) noexcept;
    void processSlice (juce::AudioBuffer<float>& slice);
    void runNoiseBranch (juce::AudioBuffer<float>& c0);
    void runCrushBranch (juce::AudioBuffer<float>& c2);
    void runTubeBranch (juce::AudioBuffer<float>& c3);
    void applySubShelf (juce::AudioBuffer<float>& c2) noexcept;
    void followEnvelope (const juce::AudioBuffer<float>& c3) noexcept;
    void updateSilenceGate (const juce::AudioBuffer<float>& dry) noexcept;
    void sumBranches (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& c0,
                      const juce::AudioBuffer<float>& c2, const juce::AudioBuffer<float>& c3) noexcept;
    void applyToneFilter (juce::AudioBuffer<float>& out) noexcept;
    void addToDry (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& dry) noexcept;
    bool isSwitchedOn (OwnParameter which) const noexcept;

    static void runDcBlockers (std::array<qfn::dsp::DcBlocker, 2>& blockers, juce::AudioBuffer<float>& buffer) noexcept;

    // c0, noise
    qfn::dsp::NoiseModulator noiseModulator; // "bz_c0_voc_"
    qfn::dsp::EQEight c0Eq;                  // "bz_c0_eq_"
    qfn::dsp::Utility c0Util;                // "bz_c0_util_"

    // c2, crush and erode
    qfn::dsp::Redux redux;                   // "bz_c2_redux_"
    std::array<qfn::dsp::DcBlocker, 2> c2DcBlockers;
    qfn::dsp::Erosion c2Erosion;             // "bz_c2_eros_"
    qfn::dsp::Saturator c2Saturator;         // "bz_c2_sat_"
    qfn::dsp::Utility c2Util;                // "bz_c2_util_"
    qfn::dsp::EQEight c2Eq;                  // "bz_c2_eq_"

    // c3, tube
    qfn::dsp::DynamicTube tube;              // "bz_c3_tube_"
    qfn::dsp::EQEight c3FirstEq;             // "bz_c3_eq0_"
    qfn::dsp::Erosion innerErosion;          // "bz_c3_ineros_"
    qfn::dsp::EQEight c3LastEq;              // "bz_c3_eq1_"
    std::array<qfn::dsp::EnvelopeFollower, 2> envFollowers; // rectifiers once prepared (0 ms both ways)
    std::array<qfn::dsp::DcBlocker, 2> c3DcBlockers;

    bool needsReset = false;
    qfn::LinearRamp gate;   // silence gate, 1 at construction
    int silentSamples = 0;
    int silenceLimitSamples = 6615; // floor (0.15 x rate)

    std::array<StateVariableFilter, 2> toneFilters;  // band-pass, unity peak gain
    bool toneActive = false;

    std::array<StateVariableFilter, 2> presatShelves; // 67 Hz low shelf before the saturator
    float presatLastDb = -1.0e9f;

    juce::AudioBuffer<float> dryBuffer, c0Buffer, c2Buffer, c3Buffer, innerBuffer;
    std::vector<float> envelope; // per-sample inner erosion amount, 0..100
    double sampleRate = 44100.0;
    int blockSize = 1024;
    int preparedChannels = 0; // 0 until prepared

    std::array<std::atomic<float>*, numOwnParameters> ownParameters {};
    std::atomic<float>* isolateParameter = nullptr; // "bz_debug_isolate": in no layout
    ParameterHandle erosAmount;                     // "bz_c2_eros_amount", written from FUZZ

    JUCE_DECLARE_NON_COPYABLE (BuzzChain)
};

/** Appends the chain's hidden layout: the twelve module sets "bz_c0_voc_", "bz_c0_eq_", "bz_c0_util_",
    "bz_c2_redux_", "bz_c2_eros_", "bz_c2_sat_", "bz_c2_util_", "bz_c2_eq_", "bz_c3_tube_", "bz_c3_eq0_",
    "bz_c3_ineros_", "bz_c3_eq1_" through their modules' layout functions, then the six switches
    "bz_c0_bypass_voc" (on), "bz_c2_bypass_redux", "bz_c2_bypass_eros", "bz_c2_bypass_sat",
    "bz_c3_bypass_dt", "bz_c3_bypass_innerEros" (off) and the two levels "bz_input_trim" (dB, -36..12)
    and "bz_c2_presat_sub" (dB, 0..24), both 0. */
void addBuzzChainParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

/** Binds the twelve modules to their sets, the chain's own switches and levels, the isolate parameter
    and the FUZZ-driven erosion amount. IDs the tree lacks leave the modules on their fallbacks, a
    switch off, a level skipped and the FUZZ write skipped. The chain keeps pointers into the tree: it
    must not outlive it. Message thread, before the recipe. */
void bindBuzzChain (BuzzChain& chain, juce::AudioProcessorValueTreeState& tree);
} // namespace qfn
