/*
 * Builds, once per process, the fixed list of persisted parameter IDs. It holds a literal base
 * list followed by a "dry" twin of each base ID that starts with "in_", and returns it by
 * reference from a function-local static.
 */
#include "processor/SavedParameterIds.h"

namespace
{
juce::StringArray buildSavedParameterIds()
{
    const juce::StringArray base {
        "wd_wide", "buzz", "disp", "disp_freq", "shift", "shift_freq", "knub", "dry_wet", "ts_amount", "ts_speed",
        "in_gain", "out_gain", "in_hp", "in_lp", "out_hp", "out_lp", "bypass", "softClip", "in_hp_slope", "in_lp_slope",
        "out_hp_slope", "out_lp_slope", "mix", "dry_gain", "shift_sync", "in_eq1_freq", "in_eq1_gain", "in_eq1_q",
        "in_eq2_freq", "in_eq2_gain", "in_eq2_q", "out_eq1_freq", "out_eq1_gain", "out_eq1_q", "out_eq2_freq",
        "out_eq2_gain", "out_eq2_q", "in_eq_on", "out_eq_on", "fuzz_tone_on", "fuzz_tone_freq", "fuzz_tone_width",
        "in_hp_res", "in_lp_res", "out_hp_res", "out_lp_res", "in_hp_shelf", "in_lp_shelf", "out_hp_shelf",
        "out_lp_shelf", "disp_on", "shift_on", "ts_on", "tight", "tight_on"
    };

    auto ids = base;
    // Walks base rather than ids, so the appended mirrors are never scanned again; "in_gain"
    // yields "dry_gain", which base already holds, so that ID appears twice.
    for (const auto& id : base)
        if (id.startsWith ("in_"))
            ids.add ("dry" + id.substring (2)); // "in_hp" -> "dry_hp"
    return ids;
}
} // namespace

const juce::StringArray& getSavedParameterIds()
{
    // A function-local static is initialised exactly once, thread-safely since C++11, and every
    // call returns that same list.
    static const juce::StringArray ids = buildSavedParameterIds();
    return ids;
}
