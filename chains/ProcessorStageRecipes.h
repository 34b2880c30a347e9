// The fixed recipes of the processor's own hidden stages, beside the macro chains' recipes.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn
{
/** The fixed sound design of the three hidden stages the processor runs outside the macro chains:
    the outer multiband dynamics ("outer_mbd."), the outer equaliser ("outer_eq.") and the buzz
    equaliser ("buzz_eq."). Every write follows setParameterPlain: prefix + local ID, an ID the tree
    lacks is skipped and the remaining writes still happen. Message thread, or the host's thread
    during a state restore. */

/** Three bands split at 98.34 Hz and 1661.19 Hz, RMS detection with a soft knee, each band compressing
    downwards above its own threshold and leaving the signal below it alone. */
void loadOuterDynamicsRecipe (juce::AudioProcessorValueTreeState& tree);

/** Eight bands on with adaptive Q: the first four carry the tone-shaping gains, the last four start
    flat. The KNUB mapping rewrites all eight gains from the macro at the next block. */
void loadOuterEqRecipe (juce::AudioProcessorValueTreeState& tree);

/** Four flat bands on (shelf, two peaks, shelf), the upper four off, no adaptive Q. */
void loadBuzzEqRecipe (juce::AudioProcessorValueTreeState& tree);
} // namespace qfn
