#pragma once

/** Whole-effect settings shared by the processor's end-to-end tests, the benchmarks and the host-side
    test of the built VST3 (which may not include the plug-in's headers). Values are normalised
    (0..1), the form in which a host sets a parameter; the comments give the plain values. */
namespace qfn::test
{
struct NormalisedSetting
{
    const char* id;
    float value;
};

/** The effect at rest: every macro at 0, SHIFT at its centre, every switch off, every gain at 0 dB
    and MIX at 100 %. The output is then the input delayed by the reported latency. The defaults of
    the layout are not: KNUB, FUZZ and WIDE start above 0, soft clip is on, and the "Default" preset
    sets the macros. */
inline constexpr NormalisedSetting transparentSettings[] {
    { "knub", 0.0f }, { "buzz", 0.0f }, { "wd_wide", 0.0f }, { "disp", 0.0f },
    { "shift", 64.0f / 127.0f },     // 64 of 0..127: "OFF"
    { "dry_wet", 0.0f }, { "tight", 0.0f }, { "ts_amount", 0.5f }, // TRANSIENT AMOUNT 0 of -100..100 %
    { "in_gain", 0.5f }, { "out_gain", 0.5f }, { "dry_gain", 0.5f }, // 0 dB of -24..24 / -18..18 dB
    { "mix", 1.0f },                // 100 %
    { "softClip", 0.0f }, { "tight_on", 0.0f }, { "bypass", 0.0f }, { "shift_sync", 0.0f },
    { "fuzz_tone_on", 0.0f }, { "disp_on", 0.0f }, { "shift_on", 0.0f }, { "ts_on", 0.0f },
    { "in_eq_on", 0.0f }, { "out_eq_on", 0.0f }, { "dry_eq_on", 0.0f },
};

/** Every stage of the path running: the four macros, SHIFT, TIGHT, the transient amount and the
    legacy dry macro at their maximum, every switch but bypass on (SHIFT synchronised to the host's
    tempo, the fuzz tone filter in), and MIX at 50 % so the dry path and its equaliser run too. */
inline constexpr NormalisedSetting everyStageOnSettings[] {
    { "knub", 1.0f }, { "buzz", 1.0f }, { "wd_wide", 1.0f }, { "disp", 1.0f }, { "shift", 1.0f },
    { "dry_wet", 1.0f }, { "tight", 1.0f }, { "ts_amount", 1.0f },
    { "mix", 0.5f },
    { "softClip", 1.0f }, { "tight_on", 1.0f }, { "bypass", 0.0f }, { "shift_sync", 1.0f },
    { "fuzz_tone_on", 1.0f }, { "disp_on", 1.0f }, { "shift_on", 1.0f }, { "ts_on", 1.0f },
    { "in_eq_on", 1.0f }, { "out_eq_on", 1.0f }, { "dry_eq_on", 1.0f },
};

/** The rates and block sizes every factory preset is rendered at; the processor is prepared for
    renderPreparedBlockSize whatever the block size. */
inline constexpr double renderSampleRates[] { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
inline constexpr int renderBlockSizes[] { 1, 17, 64, 512, 4096 };
inline constexpr int renderPreparedBlockSize = 512;
inline constexpr double renderSeconds = 2.0;
} // namespace qfn::test
