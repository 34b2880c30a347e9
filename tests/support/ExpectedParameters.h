/*
 * The constant table of the 70 parameters a host should find, one row each, listed in the order
 * the host must see them. Each row gives the ID, the display name, the default in plain units, the
 * text shown at that default, the unit label and whether a host may automate it. The defaults are
 * the layout's own, not the at-rest values of transparentSettings: here KNUB, FUZZ and WIDE sit
 * above 0 and soft clip is on. The first 25 rows are the macros, switches and gains. Then come
 * three blocks of 15 rows, one per equaliser (wet in, wet out, dry), with the same members in the
 * same order.
 */
#pragma once

#include <array>

/** What a host must see of the 70 user-facing parameters, in order. Shared by the processor tests
    and the host-side test of the built VST3, which may not include the plug-in's own headers. */
namespace qfn::test
{
// Every member is a string literal pointer, a float or a bool, so the whole table is a constant
// expression and needs no construction at start-up.
struct ExpectedParameter
{
    // The key the host looks the parameter up by, spelt as in EndToEndSettings ("buzz" is the
    // parameter named FUZZ).
    const char* id;
    // The name the host displays, which need not match the ID.
    const char* name;
    // For the slope choices, index 2 is the one whose text reads "Shelf".
    float defaultValue; // plain units; a switch 0 or 1, a choice its index
    // For the macros the text is the plain value as a share of 0..127, rounded to a whole percent:
    // KNUB's 44 gives 44 / 127 ≈ 34.6, shown as "35 %", and WIDE's 22 gives about 17.3, shown as
    // "17 %". Frequencies from 1 kHz up switch to kHz with two decimals (1500 shows as "1.50
    // kHz"). The resonance default 1/√2 ≈ 0.70710677 shows as "0.71".
    const char* defaultText;
    // Empty for the switches, the choices, SHIFT and the unitless widths, Q and resonance values.
    const char* label;
    // Only the unused dry macro row has false; every other row is true.
    bool automatable;
};

// The element count is part of the type, so a 71st row fails to compile, and every row below must
// keep the order the host reports.
inline constexpr std::array<ExpectedParameter, 70> expectedParameters { {
    // id                   name                                   default       text          label automatable
    { "wd_wide",             "WIDE",                                22.0f,        "17 %",       "%",  true },
    { "buzz",                "FUZZ",                                25.0f,        "20 %",       "%",  true },
    { "disp",                "DISP",                                0.0f,         "0 %",        "%",  true },
    { "disp_freq",           "DISP FREQ",                           1500.0f,      "1.50 kHz",   "Hz", true },
    { "knub",                "KNUB",                                44.0f,        "35 %",       "%",  true },
    { "dry_wet",             "dry macro (unused)",                  3.9f,         "4 %",        "%",  false },
    { "shift",               "SHIFT",                               64.0f,        "OFF",        "",   true },
    { "shift_freq",          "SHIFT X-FREQ",                        250.0f,       "250 Hz",     "Hz", true },
    { "softClip",            "soft clip",                           1.0f,         "On",         "",   true },
    { "ts_amount",           "TRANSIENT AMOUNT",                    0.0f,         "0.0 %",      "%",  true },
    { "ts_speed",            "TRANSIENT SPEED",                     100.0f,       "100 %",      "%",  true },
    { "in_gain",             "INPUT",                               0.0f,         "0.0 dB",     "dB", true },
    { "out_gain",            "OUTPUT",                              0.0f,         "0.0 dB",     "dB", true },
    { "mix",                 "MIX",                                 100.0f,       "100.0 %",    "%",  true },
    { "dry_gain",            "DRY",                                 0.0f,         "0.0 dB",     "dB", true },
    { "tight",               "TIGHT",                               0.0f,         "0 %",        "%",  true },
    { "tight_on",            "TIGHT ON",                            1.0f,         "On",         "",   true },
    { "bypass",              "bypass",                              0.0f,         "Off",        "",   true },
    { "shift_sync",          "shift sync",                          0.0f,         "Off",        "",   true },
    { "fuzz_tone_on",        "fuzz tone",                           0.0f,         "Off",        "",   true },
    { "fuzz_tone_freq",      "fuzz tone - freq",                    4000.0f,      "4.00 kHz",   "Hz", true },
    { "fuzz_tone_width",     "fuzz tone - width",                   1.0f,         "1.000",      "",   true },
    { "disp_on",             "disperser on",                        1.0f,         "On",         "",   true },
    { "shift_on",            "freq shift on",                       1.0f,         "On",         "",   true },
    { "ts_on",               "transient on",                        1.0f,         "On",         "",   true },
    { "in_hp",               "eq wet in - highpass",                80.0f,        "80 Hz",      "Hz", true },
    { "in_lp",               "eq wet in - lowpass",                 5000.0f,      "5.00 kHz",   "Hz", true },
    { "in_hp_slope",         "eq wet in - highpass slope",          2.0f,         "Shelf",      "",   true },
    { "in_lp_slope",         "eq wet in - lowpass slope",           2.0f,         "Shelf",      "",   true },
    { "in_eq1_freq",         "eq wet in - bell 1 freq",             320.0f,       "320 Hz",     "Hz", true },
    { "in_eq1_gain",         "eq wet in - bell 1 gain",             0.0f,         "0.0 dB",     "dB", true },
    { "in_eq1_q",            "eq wet in - bell 1 q",                0.9f,         "0.90",       "",   true },
    { "in_eq2_freq",         "eq wet in - bell 2 freq",             1250.0f,      "1.25 kHz",   "Hz", true },
    { "in_eq2_gain",         "eq wet in - bell 2 gain",             0.0f,         "0.0 dB",     "dB", true },
    { "in_eq2_q",            "eq wet in - bell 2 q",                0.9f,         "0.90",       "",   true },
    { "in_eq_on",            "eq wet in - on",                      1.0f,         "On",         "",   true },
    { "in_hp_res",           "eq wet in - highpass res",            0.70710677f,  "0.71",       "",   true },
    { "in_lp_res",           "eq wet in - lowpass res",             0.70710677f,  "0.71",       "",   true },
    { "in_hp_shelf",         "eq wet in - highpass shelf",          0.0f,         "0.0 dB",     "dB", true },
    { "in_lp_shelf",         "eq wet in - lowpass shelf",           0.0f,         "0.0 dB",     "dB", true },
    { "out_hp",              "eq wet out - highpass",               80.0f,        "80 Hz",      "Hz", true },
    { "out_lp",              "eq wet out - lowpass",                5000.0f,      "5.00 kHz",   "Hz", true },
    { "out_hp_slope",        "eq wet out - highpass slope",         2.0f,         "Shelf",      "",   true },
    { "out_lp_slope",        "eq wet out - lowpass slope",          2.0f,         "Shelf",      "",   true },
    { "out_eq1_freq",        "eq wet out - bell 1 freq",            320.0f,       "320 Hz",     "Hz", true },
    { "out_eq1_gain",        "eq wet out - bell 1 gain",            0.0f,         "0.0 dB",     "dB", true },
    { "out_eq1_q",           "eq wet out - bell 1 q",               0.9f,         "0.90",       "",   true },
    { "out_eq2_freq",        "eq wet out - bell 2 freq",            1250.0f,      "1.25 kHz",   "Hz", true },
    { "out_eq2_gain",        "eq wet out - bell 2 gain",            0.0f,         "0.0 dB",     "dB", true },
    { "out_eq2_q",           "eq wet out - bell 2 q",               0.9f,         "0.90",       "",   true },
    { "out_eq_on",           "eq wet out - on",                     1.0f,         "On",         "",   true },
    { "out_hp_res",          "eq wet out - highpass res",           0.70710677f,  "0.71",       "",   true },
    { "out_lp_res",          "eq wet out - lowpass res",            0.70710677f,  "0.71",       "",   true },
    { "out_hp_shelf",        "eq wet out - highpass shelf",         0.0f,         "0.0 dB",     "dB", true },
    { "out_lp_shelf",        "eq wet out - lowpass shelf",          0.0f,         "0.0 dB",     "dB", true },
    { "dry_hp",              "eq dry - highpass",                   80.0f,        "80 Hz",      "Hz", true },
    { "dry_lp",              "eq dry - lowpass",                    5000.0f,      "5.00 kHz",   "Hz", true },
    { "dry_hp_slope",        "eq dry - highpass slope",             2.0f,         "Shelf",      "",   true },
    { "dry_lp_slope",        "eq dry - lowpass slope",              2.0f,         "Shelf",      "",   true },
    { "dry_eq1_freq",        "eq dry - bell 1 freq",                320.0f,       "320 Hz",     "Hz", true },
    { "dry_eq1_gain",        "eq dry - bell 1 gain",                0.0f,         "0.0 dB",     "dB", true },
    { "dry_eq1_q",           "eq dry - bell 1 q",                   0.9f,         "0.90",       "",   true },
    { "dry_eq2_freq",        "eq dry - bell 2 freq",                1250.0f,      "1.25 kHz",   "Hz", true },
    { "dry_eq2_gain",        "eq dry - bell 2 gain",                0.0f,         "0.0 dB",     "dB", true },
    { "dry_eq2_q",           "eq dry - bell 2 q",                   0.9f,         "0.90",       "",   true },
    { "dry_eq_on",           "eq dry - on",                         1.0f,         "On",         "",   true },
    { "dry_hp_res",          "eq dry - highpass res",               0.70710677f,  "0.71",       "",   true },
    { "dry_lp_res",          "eq dry - lowpass res",                0.70710677f,  "0.71",       "",   true },
    { "dry_hp_shelf",        "eq dry - highpass shelf",             0.0f,         "0.0 dB",     "dB", true },
    { "dry_lp_shelf",        "eq dry - lowpass shelf",              0.0f,         "0.0 dB",     "dB", true },
} };
} // namespace qfn::test
