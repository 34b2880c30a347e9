/*
 * Loads one fixed sound into the wide chain's parameter tree. Constant records at namespace scope
 * describe five equalisers, four pitch-shifter voices, two flangers and eight utilities.
 * loadWideChainRecipe hands each record, with its module's parameter prefix, to the matching
 * setter in WideChainSettings, in the chain's member order. The chorus and delay have no record
 * here, because their setters carry their own values. The function keeps no state, so calling it
 * again writes the same values, and it ends with two direct writes to the last utility.
 */
#include "chains/WideChainRecipe.h"

#include "processor/ParameterHandle.h"

namespace qfn
{
namespace
{
// Equaliser records: every one is stereo, 0 dB out, unscaled band gains, adaptive Q on. Type codes
// are the wide design's own (0 = "LC 48", 1 = "LC 12"; see wideEqTypeIndex).
constexpr int stereo = 0;
// Every equaliser's "outGain" is written as this value, so no record changes the equaliser's
// overall level.
constexpr float noOutputGainDb = 0.0f;
// The gainScale that multiplies each band's dB, so a band gain is written as listed: 2.381 dB
// stays 2.381.
constexpr float unscaled = 1.0f;
// Adaptive Q is on in all five equaliser records.
constexpr bool adaptiveQ = true;

//                                   on    type  freq (Hz)  gain (dB)  Q
const EqSettings dryEq { { { { false, 1, 121.1374f, 0.0f, 0.784609f },
                             { true, 3, 200.0f, 0.0f, 0.707107f },
                             { true, 3, 999.9998f, 0.0f, 0.707107f },
                             { true, 5, 7260.485f, 2.381f, 1.341641f },
                             { false, 3, 100.0f, 0.0f, 0.707107f },
                             { false, 3, 10000.0f, 0.0f, 0.707107f },
                             { false, 3, 5000.0f, 0.0f, 0.707107f },
                             { false, 6, 18000.0f, 0.0f, 0.707107f } } },
                         stereo, noOutputGainDb, unscaled, adaptiveQ };

// Band 1's code 0 reaches the equaliser as type index 1 ("LC 48") through wideEqTypeIndex. Codes
// 3, 5 and 6 pass unchanged. Bands 5 to 7 are off here, as in every record.
const EqSettings shifterEq { { { { true, 0, 123.7477f, 0.0f, 0.606488f },
                                 { true, 3, 146.7599f, -8.5537f, 1.28747f },
                                 { true, 3, 3592.739f, -7.0661f, 1.28747f },
                                 { true, 5, 16674.71f, -0.3719f, 0.707107f },
                                 { false, 3, 100.0f, 0.0f, 0.707107f },
                                 { false, 3, 10000.0f, 0.0f, 0.707107f },
                                 { false, 3, 5000.0f, 0.0f, 0.707107f },
                                 { true, 6, 5503.025f, 0.0f, 0.268342f } } },
                             stereo, noOutputGainDb, unscaled, adaptiveQ };

// Same layout as shifterEq: a code-0 low cut in band 1, cuts in bands 2 and 3, band 4 and band 8
// on, but with other corners and Qs.
const EqSettings ensembleEq { { { { true, 0, 121.1374f, 0.0f, 0.378266f },
                                  { true, 3, 156.4529f, -4.3388f, 2.389033f },
                                  { true, 3, 3996.865f, -9.0496f, 0.707107f },
                                  { true, 5, 18478.26f, -0.3297f, 0.707107f },
                                  { false, 3, 100.0f, 0.0f, 0.707107f },
                                  { false, 3, 10000.0f, 0.0f, 0.707107f },
                                  { false, 3, 5000.0f, 0.0f, 0.707107f },
                                  { true, 6, 16322.99f, 0.0f, 0.104385f } } },
                              stereo, noOutputGainDb, unscaled, adaptiveQ };

// Unlike the other filtered modules, the delay's equaliser leaves band 8 off and lifts band 4 by
// 4.09 dB near 6 kHz.
const EqSettings delayEq { { { { true, 0, 149.9223f, 0.0f, 0.660844f },
                               { true, 3, 200.0f, 0.0f, 0.707107f },
                               { true, 3, 3996.865f, -2.1074f, 0.707107f },
                               { true, 5, 5992.895f, 4.0909f, 0.707107f },
                               { false, 3, 100.0f, 0.0f, 0.707107f },
                               { false, 3, 10000.0f, 0.0f, 0.707107f },
                               { false, 3, 5000.0f, 0.0f, 0.707107f },
                               { false, 6, 18000.0f, 0.0f, 0.707107f } } },
                           stereo, noOutputGainDb, unscaled, adaptiveQ };

// Band 8 is on with the lowest Q of all five records, 0.1.
const EqSettings phaserEq { { { { true, 0, 137.6674f, 0.0f, 0.182365f },
                                { true, 3, 200.0f, 0.0f, 0.707107f },
                                { true, 3, 3094.668f, -10.0413f, 0.707107f },
                                { true, 5, 18478.26f, -0.3297f, 0.707107f },
                                { false, 3, 100.0f, 0.0f, 0.707107f },
                                { false, 3, 10000.0f, 0.0f, 0.707107f },
                                { false, 3, 5000.0f, 0.0f, 0.707107f },
                                { true, 6, 19358.42f, 0.0f, 0.1f } } },
                            stereo, noOutputGainDb, unscaled, adaptiveQ };

// Four detune voices at unison pitch: only their spread (cents) and window (ms) differ.
//                                    coarse  spread     window     dryWet
const ShifterSettings shifterVoice0 { 0.0f, 10.79999f, 2.305464f, 1.0f };
// Coarse 0 keeps every voice at unison pitch, and dryWet 1 is written as 100 (percent) by
// applyShifterSettings.
const ShifterSettings shifterVoice1 { 0.0f, 10.0f, 2.448242f, 1.0f };
const ShifterSettings shifterVoice2 { 0.0f, 9.111118f, 2.699659f, 1.0f };
const ShifterSettings shifterVoice3 { 0.0f, 12.0f, 2.0f, 1.0f };

// Two flangers that differ in depth, rate and time; the second inverts its wet signal.
constexpr int flangerMode = 1;
//                                          mode         amount     modFreq    phase notches flangerTime doublerTime centerFreq spread feedback invertWet warmth dryWet
const PhaserFlangerSettings firstFlanger { flangerMode, 0.055556f, 1.143721f, 0.0f, 4, 4.506769f, 80.0f, 899.9998f, 0.45f, 0.0f, false, 0.0f, 1.0f };
// Its amount of 0.079365 is written as 7.9365 percent. Its invertWet true is written as 1 through
// onOff.
const PhaserFlangerSettings secondFlanger { flangerMode, 0.079365f, 2.068283f, 0.0f, 4, 4.751991f, 80.0f, 899.9998f, 0.45f, 0.0f, true, 0.0f, 1.0f };

/** A utility record of the design: stereo, no mono folding, 120 Hz bass-mono corner, no mute, no DC
    filter, centred. */
constexpr UtilitySettings utility (float gain, float width, bool phaseL)
{
    // Aggregate order follows UtilitySettings: channel 1 (never written, since channelMode is
    // always "Stereo"), width, mono, bassMono, bassMonoFreq 120, gain, phaseL, then phaseR, mute
    // and dc all false, and balance 0.
    return { 1, width, false, false, 120.0f, gain, phaseL, false, false, false, 0.0f };
}

constexpr float unity = 1.0f;
// writeUtilitySettings turns this linear gain into dB: 20 log10 (0.891251) is about -1.0 dB.
constexpr float trailingGain = 0.891251f; // -1 dB
// Written as 1.2 x 100 = 120 (percent) on "width".
constexpr float trailingWidth = 1.2f;     // 120 %

// A unity gain is written as 20 log10 (1) = 0 dB, and a width of 1.0 as 100 %.
const UtilitySettings shifterUtility = utility (unity, 1.0f, false);
const UtilitySettings ensembleUtility = utility (unity, 1.0f, false);
const UtilitySettings delayInputUtility = utility (unity, 1.0f, false);
// The only record with a polarity inversion: "phaseL" receives 1, and "phaseR" receives 0.
const UtilitySettings delayPolarityUtility = utility (unity, 1.0f, true); // left channel inverted
const UtilitySettings delayOutputUtility = utility (unity, 1.0f, false);
const UtilitySettings phaserUtility = utility (unity, 1.0f, false);
// This utility gets the -1 dB trim, while the next one gets the 120 % width, so the two trailing
// stages split gain and width between them.
const UtilitySettings firstTrailingUtility = utility (trailingGain, 1.0f, false);
const UtilitySettings secondTrailingUtility = utility (unity, trailingWidth, false);
} // namespace

void loadWideChainRecipe (juce::AudioProcessorValueTreeState& tree)
{
    // Each call writes prefix + local ID, so the prefix alone decides which module a record lands
    // in. A misspelt prefix is skipped silently rather than failing.
    applyWideEqSettings (tree, "wd_dry_eq_", dryEq);
    applyShifterSettings (tree, "wd_sh0_", shifterVoice0);
    applyShifterSettings (tree, "wd_sh1_", shifterVoice1);
    applyShifterSettings (tree, "wd_sh2_", shifterVoice2);
    applyShifterSettings (tree, "wd_sh3_", shifterVoice3);
    applyWideEqSettings (tree, "wd_sh_eq_", shifterEq);
    applyUtilitySettings (tree, "wd_sh_util_", shifterUtility);
    // The chorus and delay setters take no record: their values are fixed inside
    // applyWideChorusSettings and applyWideDelaySettings.
    applyWideChorusSettings (tree, "wd_ens_cho_");
    applyWideEqSettings (tree, "wd_ens_eq_", ensembleEq);
    applyUtilitySettings (tree, "wd_ens_util_", ensembleUtility);
    applyUtilitySettings (tree, "wd_del_util0_", delayInputUtility);
    applyWideDelaySettings (tree, "wd_del_dly_");
    applyWideEqSettings (tree, "wd_del_eq_", delayEq);
    applyUtilitySettings (tree, "wd_del_util1_", delayPolarityUtility);
    applyUtilitySettings (tree, "wd_del_util2_", delayOutputUtility);
    applyPhaserFlangerSettings (tree, "wd_pf0_", firstFlanger);
    applyPhaserFlangerSettings (tree, "wd_pf1_", secondFlanger);
    applyWideEqSettings (tree, "wd_pf_eq_", phaserEq);
    applyUtilitySettings (tree, "wd_pf_util_", phaserUtility);
    // The two trailing utilities come last, after the phaser's utility.
    applyUtilitySettings (tree, "wd_tr_util0_", firstTrailingUtility);
    applyUtilitySettings (tree, "wd_tr_util1_", secondTrailingUtility);

    // The last utility's bass mono and width once more, as the design states them explicitly.
    setParameterPlain (tree, "wd_tr_util1_bassMono", 0.0f);
    // 1.2 x 100 = 120 is the same percent that secondTrailingUtility already produced, just as
    // bassMono 0 matches its false, so both writes leave the values unchanged.
    setParameterPlain (tree, "wd_tr_util1_width", trailingWidth * 100.0f);
}
} // namespace qfn
