#pragma once

#include "chains/WideChainSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn
{
/** The wide chain's fixed sound design: writes every hidden parameter of its 21 modules that the
    design sets, in the chain's member order, then sets the last utility's bass mono off and its width
    to 120 % once more. Every write follows setParameterPlain. Message thread, or the host's thread
    during a state restore. "wd_tr_util0_gain" and "wd_tr_util0_width" receive the design's values
    here and the WIDE mapping's at the next block. */
void loadWideChainRecipe (juce::AudioProcessorValueTreeState& tree);
} // namespace qfn
