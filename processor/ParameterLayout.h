#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn
{
/** The 70 user-facing parameters in the order the host sees them: 25 global controls, then the
    fifteen parameters of each equaliser path "in", "out" and "dry". Pure: builds new objects on
    every call. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The persisted user-facing parameter IDs in their fixed order: 55 base IDs, then a "dry" mirror of
    every base ID that starts with "in_", then any parameter of the layout that these do not name,
    in layout order (none today). The mirror of "in_gain" is "dry_gain", which the base list already
    holds, so the list has 71 entries naming all 70 parameters. Built once per process (thread-safe)
    and constant afterwards. */
const juce::StringArray& getSavedParameterIds();
} // namespace qfn
