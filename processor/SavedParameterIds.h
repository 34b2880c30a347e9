#pragma once

#include <juce_core/juce_core.h>

/** The IDs of the user-facing parameters that are persisted (state block, preset modified mark,
    the editor's preset glides): 55 base IDs, then for each base ID that starts with "in_" the
    matching "dry" path ID. The mirror of "in_gain" is "dry_gain", which the base list already holds,
    so the list has 71 entries naming all 70 parameters. Built once (thread-safe), then constant. */
const juce::StringArray& getSavedParameterIds();
