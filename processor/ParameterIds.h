#pragma once

/** The string IDs of the 70 user-facing parameters of the "Parameters" tree. The layout, the
    processor's cached pointers, the saved-ID list, the editor and the tests all take their IDs from
    here, so a typo cannot split one parameter into two. */
namespace qfn::ids
{
// Macros and global controls, in the order the host sees them.
inline constexpr auto wdWide = "wd_wide";
inline constexpr auto buzz = "buzz";
inline constexpr auto disp = "disp";
inline constexpr auto dispFreq = "disp_freq";
inline constexpr auto knub = "knub";
inline constexpr auto dryWet = "dry_wet";
inline constexpr auto shift = "shift";
inline constexpr auto shiftFreq = "shift_freq";
inline constexpr auto softClip = "softClip";
inline constexpr auto tsAmount = "ts_amount";
inline constexpr auto tsSpeed = "ts_speed";
inline constexpr auto inGain = "in_gain";
inline constexpr auto outGain = "out_gain";
inline constexpr auto mix = "mix";
inline constexpr auto dryGain = "dry_gain";
inline constexpr auto tight = "tight";
inline constexpr auto tightOn = "tight_on";
inline constexpr auto bypass = "bypass";
inline constexpr auto shiftSync = "shift_sync";
inline constexpr auto fuzzToneOn = "fuzz_tone_on";
inline constexpr auto fuzzToneFreq = "fuzz_tone_freq";
inline constexpr auto fuzzToneWidth = "fuzz_tone_width";
inline constexpr auto dispOn = "disp_on";
inline constexpr auto shiftOn = "shift_on";
inline constexpr auto tsOn = "ts_on";

/** The three equaliser paths: an ID is the path prefix followed by one of the suffixes below
    ("in" + "_eq1_freq" is "in_eq1_freq"). */
namespace eq
{
inline constexpr auto inPath = "in";
inline constexpr auto outPath = "out";
inline constexpr auto dryPath = "dry";

inline constexpr auto hp = "_hp";
inline constexpr auto lp = "_lp";
inline constexpr auto hpSlope = "_hp_slope";
inline constexpr auto lpSlope = "_lp_slope";
inline constexpr auto bell1Freq = "_eq1_freq";
inline constexpr auto bell1Gain = "_eq1_gain";
inline constexpr auto bell1Q = "_eq1_q";
inline constexpr auto bell2Freq = "_eq2_freq";
inline constexpr auto bell2Gain = "_eq2_gain";
inline constexpr auto bell2Q = "_eq2_q";
inline constexpr auto on = "_eq_on";
inline constexpr auto hpRes = "_hp_res";
inline constexpr auto lpRes = "_lp_res";
inline constexpr auto hpShelf = "_hp_shelf";
inline constexpr auto lpShelf = "_lp_shelf";
} // namespace eq

// The input path (before the effects).
inline constexpr auto inHp = "in_hp";
inline constexpr auto inLp = "in_lp";
inline constexpr auto inHpSlope = "in_hp_slope";
inline constexpr auto inLpSlope = "in_lp_slope";
inline constexpr auto inEq1Freq = "in_eq1_freq";
inline constexpr auto inEq1Gain = "in_eq1_gain";
inline constexpr auto inEq1Q = "in_eq1_q";
inline constexpr auto inEq2Freq = "in_eq2_freq";
inline constexpr auto inEq2Gain = "in_eq2_gain";
inline constexpr auto inEq2Q = "in_eq2_q";
inline constexpr auto inEqOn = "in_eq_on";
inline constexpr auto inHpRes = "in_hp_res";
inline constexpr auto inLpRes = "in_lp_res";
inline constexpr auto inHpShelf = "in_hp_shelf";
inline constexpr auto inLpShelf = "in_lp_shelf";

// The output path (after the effects).
inline constexpr auto outHp = "out_hp";
inline constexpr auto outLp = "out_lp";
inline constexpr auto outHpSlope = "out_hp_slope";
inline constexpr auto outLpSlope = "out_lp_slope";
inline constexpr auto outEq1Freq = "out_eq1_freq";
inline constexpr auto outEq1Gain = "out_eq1_gain";
inline constexpr auto outEq1Q = "out_eq1_q";
inline constexpr auto outEq2Freq = "out_eq2_freq";
inline constexpr auto outEq2Gain = "out_eq2_gain";
inline constexpr auto outEq2Q = "out_eq2_q";
inline constexpr auto outEqOn = "out_eq_on";
inline constexpr auto outHpRes = "out_hp_res";
inline constexpr auto outLpRes = "out_lp_res";
inline constexpr auto outHpShelf = "out_hp_shelf";
inline constexpr auto outLpShelf = "out_lp_shelf";

// The dry path (the unprocessed signal blended back by MIX and DRY).
inline constexpr auto dryHp = "dry_hp";
inline constexpr auto dryLp = "dry_lp";
inline constexpr auto dryHpSlope = "dry_hp_slope";
inline constexpr auto dryLpSlope = "dry_lp_slope";
inline constexpr auto dryEq1Freq = "dry_eq1_freq";
inline constexpr auto dryEq1Gain = "dry_eq1_gain";
inline constexpr auto dryEq1Q = "dry_eq1_q";
inline constexpr auto dryEq2Freq = "dry_eq2_freq";
inline constexpr auto dryEq2Gain = "dry_eq2_gain";
inline constexpr auto dryEq2Q = "dry_eq2_q";
inline constexpr auto dryEqOn = "dry_eq_on";
inline constexpr auto dryHpRes = "dry_hp_res";
inline constexpr auto dryLpRes = "dry_lp_res";
inline constexpr auto dryHpShelf = "dry_hp_shelf";
inline constexpr auto dryLpShelf = "dry_lp_shelf";
} // namespace qfn::ids
