#pragma once

#include "chains/SideEq.h"
#include "dsp/ChorusEnsemble.h"
#include "dsp/Delay.h"
#include "dsp/EQEight.h"
#include "dsp/LinearRamp.h"
#include "dsp/PhaserFlanger.h"
#include "dsp/Shifter.h"
#include "dsp/Utility.h"
#include "processor/ParameterHandle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace qfn
{
/** What the WIDE macro sets for one block (see mapWideMacro). */
struct WideMacroValues
{
    float fadeTarget;       // 0..1, the main intensity I
    float trailingGainDb;   // "wd_tr_util0_gain", +1..-1 dB
    float trailingWidth;    // "wd_tr_util0_width", 100..150 %
    float dryEqGain;        // always 1
    float wetGain;          // linear, 10^(-1.25)..10^(-0.15)
    float sideEqFreq;       // Hz, 60..1000
    float sideEqShelfDb;    // -3.947..0
    float sideEqBassDb;     // -2.5..0
    float sideEqHighDb;     // 0..7
};

/** The WIDE macro's curves, wide in knob units 0..127 (limited to that range). With a = wide / 127:
    the intensity I = (min (a / 0.75, 1))^0.8 reaches 1 at three quarters of the knob, and the top
    quarter adds B = (a - 0.75) x 4 to the trailing width and the wet gain only. The side equaliser
    narrows the low side band while I rises (a 1 kHz corner falling to 60 Hz above I = 0.6) and lifts
    the side above 1200 Hz at low settings; at I = 1 it is idle. Pure. */
WideMacroValues mapWideMacro (float wide) noexcept;

/** The chain of hidden modules behind the WIDE macro. The input feeds a dry path through an equaliser
    and four parallel wet branches: four detuned pitch-shifter voices, an ensemble chorus, a short
    offset delay and a pair of flangers, each with its own equaliser and utility. The wet sum, scaled
    by wetGain, is added to the dry path, two trailing utilities set level and width, a side-signal
    equaliser reshapes the difference signal, and a 20 ms fade blends the result against the
    untouched input.

    While the fade stands at 0 the chain sleeps: the block passes bit for bit and no module runs. The
    first block after sleeping resets every module, the side equaliser and the work buffers first, so
    no old delay, modulation or filter state is heard.

    Calling order: construct; addWideChainParameters into the hidden layout; bindWideChain; the recipe;
    set the ensemble chorus's oversampling switch (getEnsembleChorus()); prepare (from prepareToPlay);
    then per block applyWide (wide) followed by process (buffer). */
class WideChain
{
public:
    WideChain();
    ~WideChain();

    /** Prepares every module with the processing settings (a rate that is not positive counts as 44100 Hz, a block
        size below 1 as 1024, a channel count below 1 as 2), the side equaliser at that rate with
        chunks of the block size, and the work buffers; sets the fade's ramp to floor (0.02 x rate)
        steps standing at its target; then reset(). The only member that allocates. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears every module's running state, the side equaliser and the work buffers. Parameters, the
        fade, the gains and the side settings stay. */
    void reset();

    /** The per-block WIDE mapping, wide in knob units 0..127: sets the fade's target, dryEqGain,
        wetGain and the four side-equaliser fields, and writes "wd_tr_util0_gain" and
        "wd_tr_util0_width" through handles looked up at bind time (no text IDs, no allocation).
        Audio thread, just before process(). */
    void applyWide (float wide);

    /** Processes the block in place (see the class note). Blocks longer than prepared run in slices;
        channels beyond the prepared count are left untouched. Before the first prepare() it does
        nothing. Allocates nothing. */
    void process (juce::AudioBuffer<float>& buffer);

    /** The ensemble chorus ("wd_ens_cho_"), for its oversampling switch: the owner sets it before
        prepare(). */
    qfn::dsp::ChorusEnsemble& getEnsembleChorus() noexcept { return ensembleChorus; }

    /** True from a block that found the chain asleep until the next block that wakes it. */
    bool isSleeping() const noexcept { return needsReset; }

    /** Blend position, 0 (the untouched input) to 1 (the processed signal), one step per sample
        frame; 0 at construction. A target of 0 puts the chain to sleep once the ramp has ended. */
    qfn::LinearRamp fade;

    float dryEqGain = 1.0f; // gain of the dry-EQ path in the sum
    float wetGain = 0.25f;  // gain of the summed wet branches

    // Side equaliser settings for the next block.
    float sideEqFreq = 1000.0f;  // Hz, corner of the two movable shelves
    float sideEqShelfDb = 0.0f;  // total gain of the two movable shelves
    float sideEqBassDb = 0.0f;   // the 110 Hz shelf
    float sideEqHighDb = 0.0f;   // the 1200 Hz shelf

    static constexpr int numModules = 21;

private:
    friend void bindWideChain (WideChain&, juce::AudioProcessorValueTreeState&);

    void processSlice (juce::AudioBuffer<float>& input);
    void fitWorkBuffers (int numChannels, int numSamples) noexcept;
    void addParallelVoice (qfn::dsp::Shifter& voice, const juce::AudioBuffer<float>& input);
    void runPhaserBranch (const juce::AudioBuffer<float>& input);
    void sumBranches (juce::AudioBuffer<float>& output) noexcept;
    void applyFade (juce::AudioBuffer<float>& output) noexcept;

    // The modules in member order, with their prefixes.
    qfn::dsp::EQEight dryEq;                 // "wd_dry_eq_"
    qfn::dsp::Shifter shifter0;              // "wd_sh0_"
    qfn::dsp::Shifter shifter1;              // "wd_sh1_", parallel voice
    qfn::dsp::Shifter shifter2;              // "wd_sh2_", parallel voice
    qfn::dsp::Shifter shifter3;              // "wd_sh3_", parallel voice
    qfn::dsp::EQEight shifterEq;             // "wd_sh_eq_"
    qfn::dsp::Utility shifterUtility;        // "wd_sh_util_"
    qfn::dsp::ChorusEnsemble ensembleChorus; // "wd_ens_cho_"
    qfn::dsp::EQEight ensembleEq;            // "wd_ens_eq_"
    qfn::dsp::Utility ensembleUtility;       // "wd_ens_util_"
    qfn::dsp::Utility delayUtility0;         // "wd_del_util0_"
    qfn::dsp::Delay delay;                   // "wd_del_dly_"
    qfn::dsp::EQEight delayEq;               // "wd_del_eq_"
    qfn::dsp::Utility delayUtility1;         // "wd_del_util1_", left polarity inverted by the recipe
    qfn::dsp::Utility delayUtility2;         // "wd_del_util2_"
    qfn::dsp::PhaserFlanger flanger0;        // "wd_pf0_"
    qfn::dsp::PhaserFlanger flanger1;        // "wd_pf1_"
    qfn::dsp::EQEight phaserEq;              // "wd_pf_eq_"
    qfn::dsp::Utility phaserUtility;         // "wd_pf_util_"
    qfn::dsp::Utility trailingUtility0;      // "wd_tr_util0_", level and width follow WIDE
    qfn::dsp::Utility trailingUtility1;      // "wd_tr_util1_"

    std::array<qfn::Processor*, numModules> modules {}; // member order

    SideEq sideEq;

    bool needsReset = false; // set while asleep, consumed on waking

    juce::AudioBuffer<float> dryBuffer;      // the untouched input
    juce::AudioBuffer<float> dryEqBuffer;    // dry-EQ path
    juce::AudioBuffer<float> shifterBuffer;  // the four branch sums
    juce::AudioBuffer<float> ensembleBuffer;
    juce::AudioBuffer<float> delayBuffer;
    juce::AudioBuffer<float> phaserBuffer;
    juce::AudioBuffer<float> voiceBuffer;    // one parallel shifter voice
    juce::AudioBuffer<float> phaser2Buffer;  // the second flanger

    double sampleRate = 44100.0;
    int blockSize = 1024;
    int preparedChannels = 0; // 0 until prepare()

    // The two hidden parameters WIDE moves every block, looked up once at bind time.
    ParameterHandle trailingGainHandle, trailingWidthHandle;

    JUCE_DECLARE_NON_COPYABLE (WideChain)
};

/** Appends the 21 parameter sets of the chain's hidden layout, each through its module's layout
    function, in member order: "wd_dry_eq_", "wd_sh0_" .. "wd_sh3_", "wd_sh_eq_", "wd_sh_util_",
    "wd_ens_cho_", "wd_ens_eq_", "wd_ens_util_", "wd_del_util0_", "wd_del_dly_", "wd_del_eq_",
    "wd_del_util1_", "wd_del_util2_", "wd_pf0_", "wd_pf1_", "wd_pf_eq_", "wd_pf_util_", "wd_tr_util0_",
    "wd_tr_util1_". */
void addWideChainParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

/** Binds the 21 modules to their sets in the tree and looks up the two parameters the WIDE mapping
    writes. IDs the tree lacks leave the modules on their fallbacks and the writes skipped. The chain
    keeps pointers into the tree: it must not outlive it. Message thread, before the recipe. */
void bindWideChain (WideChain& chain, juce::AudioProcessorValueTreeState& tree);
} // namespace qfn
